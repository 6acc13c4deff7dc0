// The cash withdrawal screen from its packed template and the packed task
// table: the tips, the rows shown, a row's state and a claim.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/resources.h"
#include "game/ui/screens/rewards/new_task_item.h"
#include "game/ui/screens/rewards/task_reward_view.h"
#include "game/ui/screens/rewards/withdraw_cash_view.h"
#include "tests/game/ui/rewards/rewards_fixture.h"

namespace {

using testsupport::LogRecorder;

class CashViewTest : public RewardsTest {
protected:
  WithdrawCashView* OpenCash() { return Open<WithdrawCashView>(UIType::Game_Cash_View); }
  // Lists the ids in the order of the view's own row list, so callers check the order as well as
  // the content. Destroyed rows and rows without data are skipped rather than reported.
  static std::vector<int32_t> ShownIds(const WithdrawCashView& v) {
    std::vector<int32_t> ids;
    for (auto& go : v.challengeTaskDatas)
      if (go)
        if (auto* item = go->GetComponent<NewTaskITem>(); item && item->_data) ids.push_back(item->_data->ID);
    return ids;
  }
};

// The reference server's options, as "/account/withdraw/options" gives them.
void ServerOptions() {
  // The last field is the price in coins at 10000 to the yuan, so 0.3 yuan costs 3000. The order
  // matters: option i belongs to toggle i on the screen.
  UserData::inst()->WithdrawOptions = {{"cash03", "0.3元", "3000"}, {"cash05", "0.5元", "5000"}, {"cash1", "1元", "10000"}};
}

// One state of the player and the result of pressing withdraw. An empty tip stands for a request
// being sent, so each case checks one outcome and the absence of the other.
struct TipCase {
  std::string name;
  float coins;      // 1/10000 yuan
  int amount;       // the toggle turned on: 0 (0.3), 1 (0.5), 2 (1 yuan)
  // The count of days that the tip reports: 7 is enough and 6 is not.
  int eightieth;
  // Level 40 passes the check and 39 does not.
  int level;
  std::string tip;  // "" = no tip: the withdrawal is sent
};
// GoogleTest finds this by the argument's type and prints the case name instead of the raw bytes
// of the struct.
void PrintTo(const TipCase& c, std::ostream* os) { *os << c.name; }

class CashTipTest : public CashViewTest, public ::testing::WithParamInterface<TipCase> {};

TEST_P(CashTipTest, TheFirstFailingCheckGivesTheTipAndPassingSendsTheWithdrawal) {
  const TipCase& c = GetParam();
  UserData* user = UserData::inst();
  // The options and the player's numbers are set before the screen opens, as its labels and
  // selection are filled on activation.
  ServerOptions();
  user->userCoinsNum = c.coins;
  user->EightiethNum = c.eightieth;
  user->UserLevel = c.level;
  WithdrawCashView* view = OpenCash();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->withDrawBtnList.size(), 3u);
  view->withDrawBtnList[size_t(c.amount)]->SetIsOn(true);
  // Starts after the screen is open, so a request line found later can only come from the press.
  LogRecorder log;
  view->withDrawBtn->Press();
  EXPECT_EQ(Shown(view->tipObj), !c.tip.empty());
  if (!c.tip.empty()) {
    EXPECT_EQ(view->tipText->text(), c.tip);
  }
  const std::string code = user->WithdrawOptions[size_t(c.amount)].withdrawCode;
  // No server is involved: the request is recognised by its address in the log. A refused
  // withdrawal must show the tip and leave no such line.
  EXPECT_EQ(log.Contains("/account/withdraw/create?"), c.tip.empty());
  if (c.tip.empty()) {
    EXPECT_TRUE(log.Contains("withdrawCode=" + code + "&captchaValue=no")) << "the chosen option's code";
  }
}

const char* kShort = "余额不足，继续合成赚钱吧";

// The cases sit on both sides of each limit: 2999 and 3000 coins, 6 and 7 days, level 39 and 40.
// BalanceCheckedFirst fails all three checks at once and must still give the balance tip, which
// pins that check to the front.
INSTANTIATE_TEST_SUITE_P(
    Cases, CashTipTest,
    ::testing::Values(TipCase{"OneCoinShortOfTheFirst", 2999.f, 0, 7, 40, kShort},
                      TipCase{"ExactlyTheFirstIsSent", 3000.f, 0, 7, 40, ""},
                      TipCase{"SixDays", 3000.f, 0, 6, 40, "每日合成5个西瓜共7天即可提现，目前累计6天"},
                      TipCase{"SevenDaysLevel39", 3000.f, 0, 7, 39, "到达40级即可提现，目前为39级"},
                      TipCase{"BalanceCheckedFirst", 100.f, 0, 0, 1, kShort},
                      TipCase{"EnoughForTheFirstButNotTheSecond", 4999.f, 1, 7, 40, kShort},
                      TipCase{"EnoughForTheLast", 10000.f, 2, 7, 40, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(CashViewTest, ActivationShowsTheBalanceInYuanAndTheServersOptions) {
  ServerOptions();
  // 12345678 coins are 1234.5678 yuan. The label cuts this to 1234.56, where rounding would give
  // 1234.57, while nowMoneyNum keeps the full amount.
  UserData::inst()->userCoinsNum = 12345678.f;
  WithdrawCashView* view = OpenCash();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->cashNum->text(), "1234.56<size=80>元</size>");
  EXPECT_FLOAT_EQ(view->nowMoneyNum, 1234.5678f);
  // Nothing has been pressed yet: activation itself selects toggle 0 and with it the first
  // option's amount and code.
  EXPECT_FLOAT_EQ(view->nowSelectedNum, 0.3f);
  EXPECT_EQ(view->nowSelectedCode, "cash03");
  const std::vector<std::string> labels{"0.3<size=44>元</size>", "0.5<size=44>元</size>", "1<size=44>元</size>"};
  for (size_t i = 0; i < labels.size(); ++i)
    EXPECT_EQ(view->withDrawBtnList[i]->gameObject()->GetComponentInChildren<engine::Text>(true)->text(), labels[i]);
  EXPECT_FALSE(Shown(view->tipObj));
  // Another amount; leaving and coming back turns toggle 0 on again.
  view->withDrawBtnList[2]->SetIsOn(true);
  EXPECT_FLOAT_EQ(view->nowSelectedNum, 1.f);
  EXPECT_EQ(view->nowSelectedCode, "cash1");
  view->closeViewBtn->Press();
  view = OpenCash();
  EXPECT_FLOAT_EQ(view->nowSelectedNum, 0.3f);
}

TEST_F(CashViewTest, TheServersAnswerToAWithdrawalShowsInTheTip) {
  ServerOptions();
  WithdrawCashView* view = OpenCash();
  ASSERT_NE(view, nullptr);
  // The answer handler is called directly, so the test needs no server. For a refusal the server's
  // own text is shown.
  view->OnWithdrawAnswered(7113, "到达40级即可提现");
  EXPECT_EQ(view->tipText->text(), "到达40级即可提现") << "the server's refusal text";
  // Waits past the two seconds a tip stays up, so the tip seen next has to come from the second
  // answer and not from the first.
  Seconds(2.1f);
  // Code 6000 is the accepted case: the tip is then the screen's own SENT_TIP and not the server's
  // word.
  view->OnWithdrawAnswered(6000, "success");
  EXPECT_TRUE(Shown(view->tipObj));
  EXPECT_EQ(view->tipText->text(), WithdrawCashView::SENT_TIP);
}

TEST_F(CashViewTest, ARowWhoseStageTheServerPaidStaysClaimed) {
  // The two lists count differently: TaskCollection holds row ids and PaidStages holds stages.
  // Stage 5 belongs to row 4, so rows 1, 2 and 4 drop out, and the ten rows shown run on to 13 to
  // fill the gaps.
  UserData::inst()->TaskCollection = {1};
  UserData::inst()->PaidStages = {2, 5};  // rows 2 and 4: claimed on another install
  WithdrawCashView* view = OpenCash();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(ShownIds(*view), (std::vector<int32_t>{3, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

// A row shows what its claim pays as the server last quoted it (its stage's band at the balance
// then), never the table's own reward; nothing before the server has said or past its quote.
TEST_F(CashViewTest, ARowShowsTheAmountTheServerPaysForItsStage) {
  // One quote from the server and the texts expected in the first four rows. An empty optional
  // means that no quote has arrived.
  struct AmountCase {
    const char* why;
    std::optional<std::vector<PassRewardBand>> quote;
    std::vector<std::string> amounts;  // rows 1, 2, 3 and 4 (stages 1, 2, 3 and 5); the table says 0.3, 0.5, 0.5, 0.8
  };
  // A band holds from its first stage up to the next band. With bands at 1, 3 and 5, stages 1 and
  // 2 pay 25 coins, stage 3 pays 15 and stage 5 pays 5; 25 / 10000 gives 0.0025 yuan. A stage
  // before the first band has no amount, so its text is empty.
  const std::vector<AmountCase> cases{
      {"no quote yet", std::nullopt, {"", "", "", ""}},
      {"one band at a fresh balance", std::vector<PassRewardBand>{{1, 500}}, {"0.05元", "0.05元", "0.05元", "0.05元"}},
      {"bands, near the withdrawal", std::vector<PassRewardBand>{{1, 25}, {3, 15}, {5, 5}}, {"0.0025元", "0.0025元", "0.0015元", "0.0005元"}},
      {"a quote that starts past the stage", std::vector<PassRewardBand>{{2, 300}}, {"", "0.03元", "0.03元", "0.03元"}},
  };
  WithdrawCashView* view = OpenCash();
  ASSERT_NE(view, nullptr);
  for (const AmountCase& c : cases) {
    SCOPED_TRACE(c.why);
    UserData::inst()->PassRewards = c.quote;
    view->RefreshRows();  // as a pass count read does on the open screen
    for (size_t i = 0; i < c.amounts.size(); ++i) {
      // The row is looked up again for each case, so the test does not rely on RefreshRows keeping
      // the same row objects. No row is claimed here, so index i is the row with id i + 1.
      NewTaskITem* item = view->challengeTaskDatas.at(i)->GetComponent<NewTaskITem>();
      EXPECT_EQ(item->moneyNum->text(), c.amounts[i]) << "row " << item->_data->ID;
    }
  }
}

TEST_F(CashViewTest, EachPressHidesTheTipTwoSecondsAfterItself) {
  WithdrawCashView* view = OpenCash();
  ASSERT_NE(view, nullptr);
  view->withDrawBtn->Press();  // t = 0
  Seconds(1.0f);
  view->withDrawBtn->Press();  // t = 1
  // The clock is now at 1.9 s, still inside the first press's two seconds.
  Seconds(0.9f);
  EXPECT_TRUE(Shown(view->tipObj));
  // At 2.1 s the first press's timer hides the tip, although the second press is only 1.1 s old. A
  // new press does not restart or cancel the timer that is already running.
  Seconds(0.2f);  // past the first press's 2 s
  EXPECT_FALSE(Shown(view->tipObj));
  Seconds(1.0f);  // past the second's as well: still hidden
  EXPECT_FALSE(Shown(view->tipObj));
}

TEST_F(CashViewTest, TheFirstTenUnclaimedRowsAreShownInIdOrder) {
  UserData::inst()->TaskCollection = {2, 5, 7};
  WithdrawCashView* view = OpenCash();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Dic_CashRewardDatas.size(), 25u);
  // With 2, 5 and 7 taken out, the first ten ids left of the 25 in the table end at 13.
  EXPECT_EQ(ShownIds(*view), (std::vector<int32_t>{1, 3, 4, 6, 8, 9, 10, 11, 12, 13}));
  // Ten rows plus the hidden template give 11 children.
  EXPECT_EQ(view->RootTransForm->childCount(), 11);  // the template stays first
  EXPECT_FALSE(view->RootTransForm->GetChild(0)->gameObject()->activeSelf());
  // Leaving deletes the rows; the next activation builds them again.
  view->closeViewBtn->Press();
  EXPECT_EQ(view->RootTransForm->childCount(), 1);
  // The row list has to be emptied together with the objects, or it would keep references to
  // deleted rows.
  EXPECT_TRUE(view->challengeTaskDatas.empty());
  UserData::inst()->TaskCollection = {};
  view = OpenCash();
  EXPECT_EQ(ShownIds(*view), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// A current level with the state it must give to the row of stage 5.
struct RowCase {
  int curLevel;
  bool claimable;
  std::string desc;
  float sliderValue;
};

TEST_F(CashViewTest, AStageFiveRowIsClaimableFromLevelSix) {
  // The row is claimable once the current level is past its stage, so level 5 is not enough and 6
  // is. The slider shows the levels passed, the current level minus one: 3 gives 2 and 6 gives 5.
  // The number in the text is the stage and does not count down.
  const std::vector<RowCase> cases{
      {3, false, "再合<color=#E54B22>5</color>个", 2.f},
      {5, false, "再合<color=#E54B22>5</color>个", 4.f},
      {6, true, "可领取", 5.f},
  };
  WithdrawCashView* view = OpenCash();
  ASSERT_NE(view, nullptr);
  const CashRewardData& row = view->Dic_CashRewardDatas.at(4);
  ASSERT_EQ(row.stage, 5);
  // The first row object is only borrowed: it is filled with row 4's data for each case, so one
  // open screen serves all the levels.
  NewTaskITem* item = view->challengeTaskDatas.at(0)->GetComponent<NewTaskITem>();
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.curLevel);
    UserData::inst()->CurLevel = c.curLevel;
    item->GetItemDatas(row);
    EXPECT_EQ(item->DescText->text(), c.desc);
    EXPECT_EQ(Shown(item->GetRewardBtn), c.claimable);
    EXPECT_EQ(Shown(item->TaskRewardBtn), !c.claimable);
    EXPECT_FALSE(Shown(item->CarryOn));
    EXPECT_TRUE(Shown(item->NormalBg));
    EXPECT_EQ(item->levelSlider->maxValue(), 5.f);
    EXPECT_EQ(item->levelSlider->value(), c.sliderValue);
  }
}

TEST_F(CashViewTest, AClaimRecordsTheRowOnceAndOpensThePassReward) {
  UserData::inst()->CurLevel = 3;  // rows 1 (stage 1) and 2 (stage 2) are claimable
  UserData::inst()->TaskCollection = {1};
  // Stage 2 lies in the band that starts at stage 1, since the next band begins at 10. It
  // therefore pays 500 coins, shown as 0.05 yuan.
  UserData::inst()->PassRewards = std::vector<PassRewardBand>{{1, 500}, {10, 300}};
  WithdrawCashView* view = OpenCash();
  ASSERT_NE(view, nullptr);
  // Without this frame the press below would not reach the handlers that a row adds when it
  // starts.
  Frames(1);  // the rows start: their own handlers are added
  NewTaskITem* item = view->challengeTaskDatas.at(0)->GetComponent<NewTaskITem>();
  ASSERT_EQ(item->_data->ID, 2);
  EXPECT_EQ(item->moneyNum->text(), "0.05元") << "what the server pays for stage 2, not the table's 0.5";
  EXPECT_TRUE(Shown(item->GetRewardBtn));
  LogRecorder log;
  // One press does the whole chain: it records the id, deletes the rows, closes this screen and
  // opens the reward screen. The row goes with it, so item must not be used afterwards.
  item->GetRewardBtn->Press();
  EXPECT_TRUE(log.Contains("上报服务器领取任务奖励"));
  EXPECT_EQ(UserData::inst()->TaskCollection, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(UserData::inst()->TaskLevelNum, 2);
  EXPECT_EQ(view->RootTransForm->childCount(), 1);
  EXPECT_EQ(OpenView<WithdrawCashView>(UIType::Game_Cash_View), nullptr);
  EXPECT_NE(OpenView<TaskRewardView>(UIType::Game_Task_Reward_View), nullptr);
  EXPECT_GE(WebDataManager::inst()->RequestsInFlight(), 1);  // the claim and the progress went out
}

TEST_F(CashViewTest, ARowsTaskButtonLeavesTheScreen) {
  WithdrawCashView* view = OpenCash();
  ASSERT_NE(view, nullptr);
  // The last row shown has the highest id and is not claimable yet, so it offers the task button
  // in place of the claim button.
  NewTaskITem* item = view->challengeTaskDatas.back()->GetComponent<NewTaskITem>();
  ASSERT_TRUE(Shown(item->TaskRewardBtn));
  item->TaskRewardBtn->Press();
  EXPECT_EQ(OpenView<WithdrawCashView>(UIType::Game_Cash_View), nullptr);
  // Reading the view after it closed works because closing parks the object and does not destroy
  // it. Its rows are gone all the same.
  EXPECT_EQ(view->RootTransForm->childCount(), 1);
  EXPECT_TRUE(UserData::inst()->TaskCollection.empty());
}

TEST_F(CashViewTest, TheRecordButtonOpensTheHistoryOverTheScreen) {
  WithdrawCashView* view = OpenCash();
  ASSERT_NE(view, nullptr);
  view->RecordBtn->Press();
  EXPECT_NE(OpenView<BaseView>(UIType::Game_Withdraw_Record_View), nullptr);
  EXPECT_NE(OpenView<WithdrawCashView>(UIType::Game_Cash_View), nullptr);
}

// ---- the table reader and its packing mistakes ----

TEST(CashRewardTableTest, ReadsRowsAndRefusesWrongKinds) {
  struct Case {
    const char* json;
    bool ok;
    size_t rows;
  };
  // Unknown keys are ignored and a missing list counts as an empty table, but one value of the
  // wrong kind refuses the whole table. Numbers are not converted: neither the text "1" nor 1.5 is
  // accepted as an id.
  const std::vector<Case> cases{
      {R"({"Datas": [{"ID": 1, "stage": 5, "reward": 0.3, "extra": "x"}, {"ID": 2}]})", true, 2},
      {R"({})", true, 0},
      {R"([])", false, 0},
      {R"({"Datas": {}})", false, 0},
      {R"({"Datas": [3]})", false, 0},
      {R"({"Datas": [{"ID": "1"}]})", false, 0},
      {R"({"Datas": [{"ID": 1.5}]})", false, 0},
      {R"({"Datas": [{"ID": 1, "reward": "0.3"}]})", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto table = CashRewardDatas::FromJson(nlohmann::json::parse(c.json));
    ASSERT_EQ(table.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(table->Datas.size(), c.rows);
    }
  }
  // Read once more because the tables made in the loop end with each round.
  auto table = CashRewardDatas::FromJson(nlohmann::json::parse(cases[0].json));
  const CashRewardData& first = table->Datas[0];
  EXPECT_EQ(first.GetExperienceRewardId(), 1);
  EXPECT_EQ(first.GetExperienceRewardStage(), 5);
  EXPECT_FLOAT_EQ(first.GetExperienceReward(), 0.3f);
  EXPECT_EQ(table->Datas[1].GetExperienceRewardStage(), 0);  // missing keys stay 0
}

TEST_F(CashViewTest, ARepeatedIdOrAGapIsAPackingMistake) {
  auto* view = engine::GameObject::Create("Cash")->AddComponent<WithdrawCashView>();
  // Emptied so that the load below starts from nothing, whatever the component read when it was
  // added; otherwise that first load could already meet a repeated id.
  view->Dic_CashRewardDatas.clear();
  view->CashRewardTable("Json/CashRewardTable");
  EXPECT_THROW(view->CashRewardTable("Json/CashRewardTable"), std::runtime_error);  // every id again
  // Taking out one id leaves a hole in the sequence. The call must notice it even though no row is
  // listed as completed.
  view->Dic_CashRewardDatas.erase(3);
  EXPECT_THROW(view->DeleteCompleted({}), std::runtime_error);
}

}  // namespace
