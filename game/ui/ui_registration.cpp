/*
 * One call hands the framework's base view and manager, then the screens and the demo, to the
 * engine's static component registry, and last adds the demo scene under index 100. The reward
 * screens come in through their own function, so a new component outside that group needs its own
 * Register line here.
 */
#include "game/ui/ui_registration.h"

#include "engine/assets/component_registry.h"
#include "engine/core/scene.h"
#include "game/ui/demo/hud_demo.h"
#include "game/ui/framework/base_view.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_main_view.h"
#include "game/ui/screens/game_over_view.h"
#include "game/ui/screens/game_string.h"
#include "game/ui/screens/policy_page_view.h"
#include "game/ui/screens/rewards/rewards_registration.h"

void RegisterUIModule() {
  engine::ComponentRegistry::Register<BaseView>();
  engine::ComponentRegistry::Register<UIManager>();
  engine::ComponentRegistry::Register<GameString>();
  engine::ComponentRegistry::Register<GameMainView>();
  engine::ComponentRegistry::Register<GameOverView>();
  engine::ComponentRegistry::Register<PolicyPageView>();
  engine::ComponentRegistry::Register<HudDemo>();
  RegisterRewardScreens();
  // Far from the game's own scene indices.
  engine::SceneManager::RegisterScene(100, "HudDemo", "Scenes/HudDemo");
}
