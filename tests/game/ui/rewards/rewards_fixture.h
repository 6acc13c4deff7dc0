// Shared set-up of the reward screen tests: a fresh engine, a fresh player
// state and none of the screens' preference keys stored.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/storage/preference_store.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "game/ui/framework/ui_manager.h"
#include "tests/support/fixtures.h"

// Gives each reward test a running engine with a new UserData and without the four preference keys
// these screens use. Clearing happens on both sides of a test, so neither earlier state nor this
// test's own state leaks. The helpers open and look up views through the UIManager and advance
// time in fixed frames.
class RewardsTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    testsupport::EngineTest::SetUp();
    Forget();
  }
  void TearDown() override {
    // The engine goes down first, so whatever is written during its teardown is forgotten too.
    testsupport::EngineTest::TearDown();
    Forget();
  }
  static void Forget() {
    *UserData::inst() = UserData{};
    for (const char* key : {"GuidanceSteps", "dayRewardType", "BGSound", "GameSound"})
      engine::PreferenceStore::DeleteKey(key);
  }
  template <class T>
  static T* Open(UIType type) {
    return UIManager::Instance()->ShowView<T>(type, UIViewAniType::None, false);
  }
  template <class T>
  static T* OpenView(UIType type) {
    return UIManager::Instance()->GetView<T>(type);
  }
  template <class T>
  static bool Shown(const engine::Ref<T>& part) {
    // An unset reference counts as not shown.
    if (!part) return false;
    if constexpr (std::is_same_v<T, engine::GameObject>) {
      return part->activeSelf();
    } else {
      return part->gameObject()->activeSelf();
    }
  }
  // Adding a half before the cut rounds to the nearest frame: 0.9 s at 0.02 s gives 45 frames even
  // if the float quotient falls just below 45.
  static void Seconds(float s, float dt = 0.02f) { Frames(int(s / dt + 0.5f), dt); }
};
