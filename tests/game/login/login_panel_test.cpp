// The login screen played through the pointer: the agreement and its prompt,
// the age-rating notice, the policy pages, the progress bar and where it
// leads for a new and a returning player.
#include "tests/game/login/login_fixture.h"

#include <cmath>

#include "engine/platform/application.h"
#include "game/server/web_data_manager.h"

namespace logintest {
namespace {

// Plays the login screen by pointer, from the agreement to the place the progress bar leads to. A
// frame counts as 1/60 s, so the tests check timing by stepping just short of a moment and then
// just past it. The progress starts in three ways, an accepted agreement, a stored token or an
// anti-addiction status reply, and each ends two seconds later by the "RealName" mark: the
// verification panel without it, the Game scene with it. Anything stored must be in place before
// LoadLogin, because the panel acts on it as the scene starts.
class LoginPanelTest : public LoginTest {};

TEST_F(LoginPanelTest, FirstLaunchWithoutTheTickOnlyShowsThePrompt) {
  LoadLogin();
  EXPECT_EQ(login->BeginSlide->value(), 0.f);
  EXPECT_FALSE(Shown(login->BeginSlide.get()));
  EXPECT_FALSE(login->BeginToggle->isOn());
  EXPECT_TRUE(Shown(login->BeginCanvasGroup.get()));
  Shot("login_first_launch");

  Tap(login->BeginBtn.get());
  EXPECT_TRUE(Shown(login->AgreeObj));
  Shot("login_agreement_prompt");
  // Three seconds, longer than the half-second wait and the two-second progress together, so a
  // start by mistake would show.
  Frames(180);
  EXPECT_FALSE(login->IsShowBegin);
  EXPECT_TRUE(Shown(login->loginPanel));
  EXPECT_FALSE(Shown(login->CertifictionPanel));
  EXPECT_FALSE(login->BeginToggle->isOn());
  EXPECT_EQ(SceneName(), "Login");

  Tap(login->AgreePanelCloseBtn.get());
  EXPECT_FALSE(Shown(login->AgreeObj));
  EXPECT_FALSE(login->BeginToggle->isOn()) << "closing the prompt accepts nothing";
}

TEST_F(LoginPanelTest, AcceptingThePromptStartsTheProgressHalfASecondLaterAndTheBarFillsIn08s) {
  LoadLogin();
  Tap(login->BeginBtn.get());
  Tap(login->AgreePanelBtn.get());
  EXPECT_TRUE(login->BeginToggle->isOn());
  EXPECT_FALSE(Shown(login->BeginCanvasGroup.get()));
  EXPECT_EQ(login->BeginCanvasGroup->alpha, 0.f);

  Frames(28);  // 0.47 s after the accept
  EXPECT_FALSE(login->IsShowBegin);
  EXPECT_TRUE(Shown(login->loginPanel));
  // The loop absorbs rounding but is bounded: if the progress hasn't begun after four more frames,
  // the assertion fails.
  for (int i = 0; i < 4 && !login->IsShowBegin; ++i) Frames(1);  // 0.5 s, give or take the rounding of a frame
  ASSERT_TRUE(login->IsShowBegin);
  EXPECT_FALSE(Shown(login->loginPanel));
  EXPECT_FALSE(Shown(login->AgreeObj)) << "the prompt goes with the block";
  EXPECT_TRUE(Shown(login->BeginSlide.get()));
  // The bar begins at 0.2 and gains 1 per second, so it needs 0.8 s to fill; 24 frames bring it to
  // 0.2 + 0.4 = 0.6.
  EXPECT_FLOAT_EQ(login->BeginSlide->value(), 0.2f);

  Frames(24);  // 0.4 s of filling: half way
  EXPECT_NEAR(login->BeginSlide->value(), 0.6f, 1e-4f);
  Shot("login_progress");
  // 47 frames in all: 0.2 + 47/60 is about 0.98, still short of full.
  Frames(23);
  EXPECT_LT(login->BeginSlide->value(), 1.f);
  EXPECT_TRUE(login->IsShowBegin);
  Frames(1);  // 0.8 s: full, give or take the rounding of the frame times
  EXPECT_NEAR(login->BeginSlide->value(), 1.f, 1e-4f);
  // Summed frame times can end a hair under 1, and then one more frame is needed to stop the bar.
  if (login->IsShowBegin) Frames(1);
  EXPECT_EQ(login->BeginSlide->value(), 1.f);
  EXPECT_FALSE(login->IsShowBegin) << "full: the bar stops";
  Frames(69);  // 1.97 s
  EXPECT_FALSE(Shown(login->CertifictionPanel)) << "the routine still runs its 2 s";
  // Takes the count past 120 frames, the two seconds of the routine. The full bar alone leads
  // nowhere.
  Frames(4);
  EXPECT_TRUE(Shown(login->CertifictionPanel)) << "no \"RealName\" yet: the verification panel";
  EXPECT_EQ(login->BeginSlide->value(), 1.f);
  EXPECT_EQ(SceneName(), "Login");
}

class ReturningPlayerTest : public LoginPanelTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReturningPlayerTest, AStoredTokenSkipsTheStartButtonAndRealNameDecidesWhereTheBarLeads) {
  const int realName = GetParam();
  engine::PreferenceStore::SetProtectedString("WXToken", "token-from-an-earlier-start");
  // For 0 nothing is written, so that run covers a missing key rather than a stored zero.
  if (realName) engine::PreferenceStore::SetInt("RealName", 1);
  testsupport::LogRecorder log;
  LoadLogin();
  EXPECT_TRUE(login->IsShowBegin) << "the progress starts at once";
  EXPECT_FALSE(Shown(login->loginPanel));
  login->BeginBtn->Press();  // the start button has no action then
  EXPECT_FALSE(Shown(login->AgreeObj));
  // 1.97 s, and the next step makes it 2.03 s: the mark is read at the end of the progress, not at
  // its start.
  Frames(118);
  EXPECT_FALSE(log.Contains("RealName==="));
  Frames(4);
  EXPECT_TRUE(log.Contains("RealName===" + std::to_string(realName)));
  Frames(1);  // a scene load takes effect at the end of the frame
  if (realName == 0) {
    EXPECT_TRUE(Shown(login->CertifictionPanel));
    EXPECT_EQ(SceneName(), "Login");
    Shot("verify_panel");
  } else {
    EXPECT_EQ(SceneName(), "Game");
  }
}

INSTANTIATE_TEST_SUITE_P(RealName, ReturningPlayerTest, ::testing::Values(0, 1));

TEST_F(LoginPanelTest, AnAntiAddictionStatusReplyStartsTheProgress) {
  LoadLogin();
  // The loaded panel has to be known to WebDataManager, since the reply reaches the login screen
  // through this reference.
  ASSERT_EQ(WebDataManager::inst()->loginPanel.get(), login);
  // Calls the reply's handler directly, so no server is needed; 6000 is the success code.
  WebDataManager::inst()->ReadIndulgeStatus(6000, "", nlohmann::json{{"status", 1}}, {});
  EXPECT_TRUE(login->IsShowBegin);
  EXPECT_FALSE(Shown(login->loginPanel));
  Frames(122);
  // The reply only starts the progress. "RealName" is still missing, so verification follows as
  // usual.
  EXPECT_TRUE(Shown(login->CertifictionPanel));
}

TEST_F(LoginPanelTest, UntickingDoesNotBringTheReminderBack) {
  LoadLogin();
  Tap(login->ToggleBtn.get());  // the label flips the toggle too
  EXPECT_TRUE(login->BeginToggle->isOn());
  EXPECT_FALSE(Shown(login->BeginCanvasGroup.get()));
  // Off again, but the reminder stays hidden: only the first tick changes it.
  Tap(login->BeginToggle.get());
  EXPECT_FALSE(login->BeginToggle->isOn());
  EXPECT_FALSE(Shown(login->BeginCanvasGroup.get()));
  EXPECT_EQ(login->BeginCanvasGroup->alpha, 0.f);
  Tap(login->BeginBtn.get());
  EXPECT_TRUE(Shown(login->AgreeObj)) << "unticked again: the prompt comes back";
}

TEST_F(LoginPanelTest, AgeNoticeAndPolicyLinks) {
  LoadLogin();
  Tap(login->AgeOpenBtn.get());
  EXPECT_TRUE(Shown(login->AgeObj));
  Shot("login_age_notice");
  Tap(login->AgeCloseBtn.get());
  EXPECT_FALSE(Shown(login->AgeObj));

  std::vector<std::string> opened;
  // Collects the addresses instead of opening a browser. The lambda refers to the local vector, so
  // the previous opener is put back before the test ends.
  auto previous = engine::Application::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  Tap(login->UsedataBtn.get());
  Tap(login->ProxyBtn.get());
  Tap(login->BeginBtn.get());  // the prompt carries the other pair
  Tap(login->UsedataBtn1.get());
  Tap(login->ProxyBtn1.get());
  engine::Application::SetUrlOpener(previous);
  const std::vector<std::string> expected = {globalData::Termurl(), globalData::Policyurl(), globalData::Termurl(),
                                             globalData::Policyurl()};
  // Compares order and number as well, so a swapped pair or a button that opens its page twice
  // fails.
  EXPECT_EQ(opened, expected);
  EXPECT_NE(globalData::Termurl().find("/pages/terms.html"), std::string::npos);
}

}  // namespace
}  // namespace logintest
