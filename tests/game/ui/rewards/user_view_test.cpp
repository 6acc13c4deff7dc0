// The settings screen and the withdrawal history, from their packed templates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/platform/application.h"
#include "game/resources/audio_manager.h"
#include "game/resources/global_data.h"
#include "game/ui/screens/game_main_view.h"
#include "game/ui/screens/rewards/user_view.h"
#include "game/ui/screens/rewards/withdraw_record_panel.h"
#include "tests/game/ui/rewards/rewards_fixture.h"

namespace {

using engine::LogType;
using engine::PreferenceStore;
using testsupport::LogRecorder;

// Starts from 1234, a level no test expects, so if GetFloat leaves db unwritten the comparison
// fails instead of passing by chance.
float Mixer(const char* parameter) {
  float db = 1234.f;
  AudioManager::instance()->audioMixer->GetFloat(parameter, db);
  return db;
}

// Opens the settings screen through the shared fixture. Tests reach into the view's own fields, so
// they check both what the player sees and the state behind it.
class UserViewTest : public RewardsTest {
protected:
  UserView* OpenUser() { return Open<UserView>(UIType::Game_User_View); }
  // Compares the sprite objects themselves rather than their pictures, so the button must hold the
  // very entry of settingBtnImgs that the test names.
  static bool ShowsSprite(engine::Button* button, const std::shared_ptr<engine::Sprite>& sprite) {
    return button->GetComponent<engine::Image>()->sprite == sprite;
  }
};

TEST_F(UserViewTest, EachSwitchStoresItsStateBeforeThePress) {
  // One row per sound switch. The member pointers let a single loop drive both switches, so a new
  // switch needs only a new row.
  struct Switch {
    const char* key;
    const char* parameter;
    // The mixer level when the switch is on. It differs per group: 0 dB for the music and -13 dB
    // for the game sounds, while off is -80 dB for both.
    float onDb;
    void (UserView::*press)();
    engine::Ref<engine::Button> UserView::*button;
  };
  const std::vector<Switch> switches{
      {"BGSound", "BGSoundGroup", 0.f, &UserView::OnClickBGSound, &UserView::bgSoundBtn},
      {"GameSound", "GameSoundGroup", -13.f, &UserView::OnClickGameSound, &UserView::gameSoundBtn},
  };
  UserView* view = OpenUser();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->settingBtnImgs.size(), 2u);
  ASSERT_TRUE(view->settingBtnImgs[0] && view->settingBtnImgs[1]);
  ASSERT_TRUE(AudioManager::instance()->audioMixer);
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.key);
    engine::Button* button = (view->*s.button).get();
    // The first turn goes through the button, which also proves that the button is wired to its
    // handler. The second turn calls the handler directly.
    button->Press();  // on -> off
    // The stored number is the opposite of the switch: 1 means off and 0 means on. The fallback of
    // -1 tells a key that was never written from either state.
    EXPECT_EQ(PreferenceStore::GetInt(s.key, -1), 1);
    EXPECT_TRUE(ShowsSprite(button, view->settingBtnImgs[0]));
    EXPECT_EQ(Mixer(s.parameter), -80.f);
    (view->*s.press)();  // off -> on
    EXPECT_EQ(PreferenceStore::GetInt(s.key, -1), 0);
    EXPECT_TRUE(ShowsSprite(button, view->settingBtnImgs[1]));
    EXPECT_EQ(Mixer(s.parameter), s.onDb);
  }
}

TEST_F(UserViewTest, RestoringTheSwitchesGivesTheStateAfterTheLastPress) {
  // Both keys are written before the screen opens, since opening is what reads them. One is off
  // and one is on, so mixing up the two keys would show.
  PreferenceStore::SetInt("BGSound", 1);   // the last press turned music off
  PreferenceStore::SetInt("GameSound", 0);  // ... and game sounds on
  UserView* view = OpenUser();
  ASSERT_NE(view, nullptr);
  // A new screen shows what was stored, and the mixer has it already.
  EXPECT_FALSE(view->isBGSound);
  EXPECT_TRUE(view->isGameSound);
  EXPECT_TRUE(ShowsSprite(view->bgSoundBtn.get(), view->settingBtnImgs[0]));
  EXPECT_TRUE(ShowsSprite(view->gameSoundBtn.get(), view->settingBtnImgs[1]));
  // Applying the settings again must restore and not toggle: the flags, the stored numbers and the
  // mixer levels all have to be the same as before the call.
  view->SettingSound();
  EXPECT_FALSE(view->isBGSound);
  EXPECT_TRUE(view->isGameSound);
  EXPECT_EQ(PreferenceStore::GetInt("BGSound", -1), 1);
  EXPECT_EQ(PreferenceStore::GetInt("GameSound", -1), 0);
  EXPECT_EQ(Mixer("BGSoundGroup"), -80.f);
  EXPECT_EQ(Mixer("GameSoundGroup"), -13.f);
}

TEST_F(UserViewTest, TheWithdrawalTypeChosenInTheGuideIsShown) {
  // An empty stored value means the key is left unwritten, which must show the same choice as a
  // stored 0.
  struct Case {
    std::optional<int> stored;
    bool worryFree;
  };
  // The unset case has to run first, because the later rounds write the key. Only a stored 1 turns
  // version1Toggle on; exactly one of the two toggles is on in each case.
  for (const Case& c : std::vector<Case>{{std::nullopt, false}, {0, false}, {1, true}}) {
    SCOPED_TRACE(c.stored.value_or(-1));
    if (c.stored) PreferenceStore::SetInt("dayRewardType", *c.stored);
    UserView* view = OpenUser();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->version1Toggle->isOn(), c.worryFree);
    EXPECT_EQ(view->versionToggle->isOn(), !c.worryFree);
    // The reset ends the life of this round's view, so the pointer must not be used past this
    // line.
    engine::Engine::Reset();  // a new screen object reads the key again
  }
}

TEST_F(UserViewTest, PagesPictureAndLogOut) {
  // The main view is opened first because its player picture is what the settings screen is
  // compared with.
  auto* hud = Open<GameMainView>(UIType::Game_Main_View);
  ASSERT_NE(hud, nullptr);
  UserView* view = OpenUser();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->userImage->sprite, hud->userImage->sprite);
  // Emptied so that entries 0 and 1 can only come from the two presses below, in the order of the
  // presses.
  engine::Application::ClearOpenedUrls();
  view->userAgreementBtn->Press();
  view->privacyPolicyBtn->Press();
  ASSERT_EQ(engine::Application::OpenedUrls().size(), 2u);
  EXPECT_EQ(engine::Application::OpenedUrls()[0].url, globalData::Termurl());
  EXPECT_EQ(engine::Application::OpenedUrls()[1].url, globalData::Policyurl());
}

TEST_F(UserViewTest, ThePlayersNameAndIdFromTheServerAreShown) {
  UserView* view = OpenUser();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->userName->text(), "游客") << "before the player record comes";
  // The player record is set while the screen is closed, so the new name and id have to come from
  // the second opening.
  view->CloseView();
  UserData::inst()->userName = "糖果达人";
  UserData::inst()->UserUniqueID = "100042";
  view = OpenUser();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->userName->text(), "糖果达人");
  EXPECT_EQ(view->userID->text(), "ID：100042");
}

TEST_F(UserViewTest, LogOutAsksThenForgetsTheSessionAndReturnsToTheLoginScene) {
  // The test must start in the game scene; otherwise ending in the login scene would prove
  // nothing. The load needs frames to take effect, hence the two frames before the name is
  // checked.
  ASSERT_TRUE(engine::SceneManager::LoadScene(1));
  Frames(2);
  ASSERT_EQ(engine::SceneManager::GetActiveScene().name, "Game");
  // The two protected strings belong to the session and must be gone after logging out. The two
  // numbers below are progress and must survive it.
  PreferenceStore::SetProtectedString("WXToken", "token-of-the-session");
  PreferenceStore::SetProtectedString("tttk", "a2V5");
  PreferenceStore::SetInt("RealName", 1);
  PreferenceStore::SetInt("GuidanceSteps", 4);
  UserView* view = OpenUser();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->exitConfirm);
  // Created after the setup, so it holds only lines written while the buttons are pressed.
  LogRecorder log;

  // Asked, and the player changes their mind.
  view->exitBtn->Press();
  EXPECT_TRUE(Shown(view->exitConfirm));
  view->exitCancelBtn->Press();
  EXPECT_FALSE(Shown(view->exitConfirm));
  // Gives a scene change time to happen, so that one started by mistake on cancelling would be
  // seen by the next check.
  Frames(2);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "Game");
  EXPECT_EQ(PreferenceStore::GetProtectedString("WXToken"), "token-of-the-session");

  // Asked again, and confirmed.
  view->exitBtn->Press();
  view->exitConfirmBtn->Press();
  ASSERT_TRUE(log.Contains("退出登录"));
  // Each matching line is checked, not just the first, so a second copy of the message logged as
  // an error would fail too.
  for (const auto& [type, line] : log.lines)
    if (line.find("退出登录") != std::string::npos) EXPECT_EQ(type, LogType::Log) << "logging out is no error";
  EXPECT_EQ(OpenView<UserView>(UIType::Game_User_View), nullptr);
  EXPECT_EQ(PreferenceStore::GetProtectedString("WXToken"), "");
  EXPECT_EQ(PreferenceStore::GetProtectedString("tttk"), "");
  EXPECT_EQ(PreferenceStore::GetInt("RealName", 0), 1) << "the progress marks stay";
  EXPECT_EQ(PreferenceStore::GetInt("GuidanceSteps", 0), 4);
  // The confirm press closes the screen and clears the session at once, but the login scene
  // becomes active only after the load has had its frames.
  Frames(2);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "Login");
}

// ---- the withdrawal history ----

class RecordPanelTest : public RewardsTest {
protected:
  // Builds n records with growing dates and amounts: Page(3) gives the 20th, 21st and 22nd with
  // 0.5, 1.5 and 2.5. The day is one appended digit, so n must stay at 10 or below for the dates
  // to be well formed.
  static Withdrawals Page(int n) {
    Withdrawals page;
    for (int i = 0; i < n; ++i) page.records.push_back({"2026-12-2" + std::to_string(i), 0.5f + float(i), "已到账", "", ""});
    return page;
  }
  // A history page arriving as the facade tells it to the shown panel.
  static void Arrive(const Withdrawals& page) {
    // The page is stored before the event is raised. Raise carries no data, so a listener can only
    // read the page from the manager and would find the old one if the two lines were swapped.
    WebDataManager::inst()->withdrawalsRecords = page;
    WebDataManager::inst()->WithdrawalsRead.Raise();
  }
};

TEST_F(RecordPanelTest, EachPageThatComesReplacesTheRows) {
  auto* panel = Open<WithdrawRecordPanel>(UIType::Game_Withdraw_Record_View);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Tipstext->text(), "暂无提现记录");  // the request has just gone out
  // The single child is the row template. It stays in the list, so n records give n + 1 children
  // and the first record is child 1.
  ASSERT_EQ(panel->RootTransForm->childCount(), 1);
  // Three records twice tell replacing from adding: rows that piled up would give 7 children and
  // not 4. The later steps grow the list to four records and shrink it to one.
  const std::vector<std::pair<int, int>> steps{{3, 4}, {3, 4}, {4, 5}, {1, 2}};  // records -> children after
  for (auto [records, children] : steps) {
    SCOPED_TRACE(records);
    Arrive(Page(records));
    EXPECT_EQ(panel->Tipstext->text(), "");
    EXPECT_EQ(panel->RootTransForm->childCount(), children);
  }
  // A state that changed (the operator paid a withdrawal) shows in place of the old one.
  Withdrawals paid = Page(1);
  // The same record arrives twice with only its status changed, so the row count alone cannot show
  // whether the row was redrawn; the text has to be read.
  paid.records[0].transferStatusDesc = "审核中";
  Arrive(paid);
  paid.records[0].transferStatusDesc = "已到账";
  Arrive(paid);
  ASSERT_EQ(panel->RootTransForm->childCount(), 2);
  EXPECT_EQ(panel->RootTransForm->GetChild(1)->gameObject()->GetComponent<WothDorwRecordItem>()->transferStatusDesc->text(),
            "已到账");
  // Closing (the button works from the panel's first frame) and reopening keeps the rows while
  // the page is asked for again; an empty page empties the list.
  Frames(1);
  panel->CloseBtn->Press();
  EXPECT_EQ(OpenView<WithdrawRecordPanel>(UIType::Game_Withdraw_Record_View), nullptr);
  EXPECT_EQ(WebDataManager::inst()->WithdrawalsRead.listenerCount(), 0) << "a closed panel is not redrawn";
  panel = Open<WithdrawRecordPanel>(UIType::Game_Withdraw_Record_View);
  EXPECT_EQ(panel->RootTransForm->childCount(), 2);
  // Reopening drops the stored page while the old rows are still on screen, so the rows seen here
  // come from the panel and not from the manager.
  EXPECT_FALSE(WebDataManager::inst()->withdrawalsRecords.has_value());
  // A page without records is an answer, unlike the empty optional above, so it clears the rows
  // and brings the tip back.
  Arrive(Withdrawals{});
  EXPECT_EQ(panel->Tipstext->text(), "暂无提现记录");
  EXPECT_EQ(panel->RootTransForm->childCount(), 1);
}

TEST_F(RecordPanelTest, ARowShowsTheDateTheAmountAndTheStatus) {
  auto* panel = Open<WithdrawRecordPanel>(UIType::Game_Withdraw_Record_View);
  ASSERT_NE(panel, nullptr);
  Withdrawals page;
  // The pair covers an amount with a fraction and a whole one, which must show as 1288 without
  // decimals, and a date with and without a time, which is shown as it came.
  page.records = {{"2026-12-24 09:30", 0.5f, "已到账", "r", "d"}, {"2026-12-24", 1288.f, "审核中", "", ""}};
  Arrive(page);
  ASSERT_EQ(panel->RootTransForm->childCount(), 3);
  struct Row {
    std::string date, amount, status;
  };
  const std::vector<Row> rows{{"提现时间：2026-12-24 09:30", "红包提现：0.5元", "已到账"},
                              {"提现时间：2026-12-24", "红包提现：1288元", "审核中"}};
  // Expected row i is child i + 1, because the template is child 0.
  for (size_t i = 0; i < rows.size(); ++i) {
    auto* item = panel->RootTransForm->GetChild(int(i) + 1)->gameObject()->GetComponent<WothDorwRecordItem>();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->gameObject()->activeSelf());
    EXPECT_EQ(item->bizDate->text(), rows[i].date);
    EXPECT_EQ(item->cashAmount->text(), rows[i].amount);
    EXPECT_EQ(item->transferStatusDesc->text(), rows[i].status);
    EXPECT_EQ(item->remark->text(), "提现至微信零钱");  // the template's text
  }
}

}  // namespace
