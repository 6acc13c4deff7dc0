// The newbie guide from its packed template: its stored progress, the
// withdrawal type choice, the step panels and the envelopes of step 4.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "game/server/web_request.h"
#include "game/ui/screens/rewards/newbie_guide_view.h"
#include "tests/game/ui/rewards/rewards_fixture.h"

namespace {

using engine::LogType;
using engine::PreferenceStore;
using testsupport::LogRecorder;

class GuideTest : public RewardsTest {
protected:
  // The envelope's gift request goes nowhere here: its failures must not use up the request
  // layer's retry budget, shared by the whole process, for the tests after these.
  void TearDown() override {
    RewardsTest::TearDown();
    WebRequest::Reset();
    *UserData::inst() = UserData();
  }
  NewbieGuideView* OpenGuide() { return Open<NewbieGuideView>(UIType::Game_Newbie_Guide_View); }
  static int Steps() { return PreferenceStore::GetInt("GuidanceSteps", -1); }
  static std::vector<bool> Panels(const NewbieGuideView& g) {
    std::vector<bool> out;
    for (auto& s : g.step) out.push_back(s && s->activeSelf());
    return out;
  }
  // The choice is written to the log as an ordinary line (drovik.log), not as an error.
  static bool InfoLine(const LogRecorder& log, const std::string& line) {
    for (auto& [type, text] : log.lines)
      if (type == LogType::Log && text == line) return true;
    return false;
  }
};

TEST_F(GuideTest, TheFirstCreationStoresStepOneAndShowsIt) {
  NewbieGuideView* guide = OpenGuide();
  ASSERT_NE(guide, nullptr);
  // _step keeps the value found at opening, 0 for a new player, while the store has already moved
  // on to 1.
  EXPECT_EQ(guide->_step, 0);
  EXPECT_EQ(Steps(), 1);
  ASSERT_EQ(guide->step.size(), 4u);
  EXPECT_EQ(Panels(*guide), (std::vector<bool>{true, false, false, false}));
}

TEST_F(GuideTest, OnlyTheWorryFreeChoiceClosesStepOne) {
  NewbieGuideView* guide = OpenGuide();
  ASSERT_NE(guide, nullptr);
  LogRecorder log;
  guide->toggle1->SetIsOn(true);
  EXPECT_TRUE(InfoLine(log, "选择普通提"));
  EXPECT_EQ(PreferenceStore::GetInt("dayRewardType", -1), 0);
  Seconds(1.f);
  EXPECT_EQ(Panels(*guide), (std::vector<bool>{true, false, false, false}));
  guide->toggle2->SetIsOn(true);
  EXPECT_TRUE(InfoLine(log, "选择放心提"));
  EXPECT_EQ(PreferenceStore::GetInt("dayRewardType", -1), 1);
  EXPECT_EQ(Steps(), 1);  // step 2 begins when the panel has closed
  Seconds(1.f);
  EXPECT_EQ(Panels(*guide), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(Steps(), 2);
  // Turning the normal choice off again still stores its value.
  guide->toggle1->SetIsOn(false);
  EXPECT_EQ(PreferenceStore::GetInt("dayRewardType", -1), 0);
}

TEST_F(GuideTest, StepThreeIsStoredOnlyOnceStepTwosPanelHasClosed) {
  PreferenceStore::SetInt("GuidanceSteps", 2);
  NewbieGuideView* guide = OpenGuide();
  ASSERT_NE(guide, nullptr);
  EXPECT_EQ(Panels(*guide), (std::vector<bool>{false, true, false, false}));
  guide->step2Btn->Press();
  // A single frame leaves the panel in the middle of its closing.
  Frames(1);
  EXPECT_EQ(Steps(), 2);  // leaving now keeps step 2
  EXPECT_TRUE(guide->step[1]->activeSelf());
  Seconds(1.f);
  EXPECT_EQ(Steps(), 3);
  EXPECT_EQ(Panels(*guide), (std::vector<bool>{false, false, true, false}));
}

TEST_F(GuideTest, AStoredStepIsEnteredAgain) {
  struct Case {
    int stored;
    std::vector<bool> panels;
  };
  const std::vector<Case> cases{
      {3, {false, false, false, false}},  // nothing new
      {4, {false, false, false, true}},   // the envelopes
      {5, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    PreferenceStore::SetInt("GuidanceSteps", c.stored);
    NewbieGuideView* guide = OpenGuide();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->_step, c.stored);
    EXPECT_EQ(Panels(*guide), c.panels);
    EXPECT_EQ(Steps(), c.stored);
    // Without the reset the next case would not start from a newly created guide that reads its
    // own stored step.
    engine::Engine::Reset();
  }
}

TEST_F(GuideTest, StepFourCountsUpOpensTheGreenEnvelopeThenTheRedOne) {
  PreferenceStore::SetInt("GuidanceSteps", 2);
  NewbieGuideView* guide = OpenGuide();
  ASSERT_NE(guide, nullptr);
  guide->step2Btn->Press();
  Seconds(1.f);
  ASSERT_TRUE(guide->step[2]->activeSelf());
  guide->step3Btn->Press();
  EXPECT_EQ(Steps(), 4);
  EXPECT_EQ(Panels(*guide), (std::vector<bool>{false, false, false, true}));
  EXPECT_FALSE(guide->step4GreenBtn->interactable());
  // The envelope asks for the new player's gift: no amount until the server pays one, then a
  // count-up to it in yuan, 100 ticks of 0.02 s.
  EXPECT_EQ(guide->step4GreenText->text(), "");
  Frames(1, 0.02f);
  EXPECT_EQ(guide->step4GreenText->text(), "");
  WebDataManager::inst()->ReadNewPlayerGift(6000, "", nlohmann::json{{"amount", "500"}}, {});
  std::vector<std::string> counts;
  for (int i = 0; i < 120; ++i) {
    Frames(1, 0.02f);
    counts.push_back(guide->step4GreenText->text());
  }
  EXPECT_EQ(counts.front(), "0元");
  EXPECT_EQ(counts[9], "0元") << "0.005 yuan, rounded down to the fen";
  EXPECT_EQ(counts[19], "0.01元");
  EXPECT_EQ(counts.back(), "0.05元");
  EXPECT_TRUE(guide->step4GreenBtn->interactable());  // after the clip "GreenAni"
  EXPECT_FALSE(guide->step4Red->activeSelf());
  guide->step4GreenBtn->Press();
  Seconds(1.f);
  EXPECT_FALSE(guide->step4Green->activeSelf());
  EXPECT_TRUE(guide->step4Red->activeSelf());
  guide->step4RedBtn->Press();
  EXPECT_FALSE(guide->step[3]->activeSelf());
  EXPECT_EQ(Steps(), 4);
}

TEST_F(GuideTest, TheEnvelopeShowsNoAmountWhenTheServerPaysNoGift) {
  for (int code : {7112, 7114, 404}) {
    SCOPED_TRACE(code);
    PreferenceStore::SetInt("GuidanceSteps", 2);
    NewbieGuideView* guide = OpenGuide();
    ASSERT_NE(guide, nullptr);
    guide->step2Btn->Press();
    Seconds(1.f);
    guide->step3Btn->Press();
    WebDataManager::inst()->ReadNewPlayerGift(code, "", nullptr, {});
    Seconds(3.f);
    EXPECT_EQ(guide->step4GreenText->text(), "");
    EXPECT_FALSE(UserData::inst()->NewPlayerGiftAmount);
    engine::Engine::Reset();
  }
}

TEST_F(GuideTest, TheGuideOpensWhenTheBoardFirstLoadsForANewPlayer) {
  NewbieGuideView::InstallOpenOnGameStart(true);
  for (int stored : {0, 1}) {
    SCOPED_TRACE(stored);
    PreferenceStore::SetInt("GuidanceSteps", stored);
    ASSERT_TRUE(engine::SceneManager::LoadScene("Game"));
    Frames(2);
    // A stored 1 means step 1 was shown before, so loading the board opens the guide by itself
    // only for 0.
    EXPECT_EQ(OpenView<NewbieGuideView>(UIType::Game_Newbie_Guide_View) != nullptr, stored == 0);
    engine::Engine::Reset();
  }
  // Switched off so that later tests can load "Game" without the guide opening.
  NewbieGuideView::InstallOpenOnGameStart(false);
}

}  // namespace
