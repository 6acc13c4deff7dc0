/*
 * Makes the reward screens' component types known to the engine's registry and adds their demo
 * scene to the scene list. It only registers: no view is created or shown here. Call it before
 * loading a template that names one of these components.
 */
#include "game/ui/screens/rewards/rewards_registration.h"

#include "engine/assets/component_registry.h"
#include "engine/core/scene.h"
#include "game/ui/framework/view_ani.h"
#include "game/ui/screens/rewards/new_task_item.h"
#include "game/ui/screens/rewards/newbie_guide_view.h"
#include "game/ui/screens/rewards/red_envelope_view.h"
#include "game/ui/screens/rewards/screens_demo.h"
#include "game/ui/screens/rewards/task_reward_view.h"
#include "game/ui/screens/rewards/user_view.h"
#include "game/ui/screens/rewards/withdraw_cash_view.h"
#include "game/ui/screens/rewards/withdraw_record_panel.h"

void RegisterRewardScreens() {
  engine::ComponentRegistry::Register<ViewAni>();
  engine::ComponentRegistry::Register<WithdrawCashView>();
  // The task row is copied from a template and not opened as a view, yet it needs registering like
  // the screens do.
  engine::ComponentRegistry::Register<NewTaskITem>();
  engine::ComponentRegistry::Register<TaskRewardView>();
  engine::ComponentRegistry::Register<RedEnvelopeView>();
  engine::ComponentRegistry::Register<WithdrawRedEnvelopeView>();
  engine::ComponentRegistry::Register<UserView>();
  engine::ComponentRegistry::Register<WithdrawRecordPanel>();
  engine::ComponentRegistry::Register<WothDorwRecordItem>();
  engine::ComponentRegistry::Register<NewbieGuideView>();
  engine::ComponentRegistry::Register<ScreensDemo>();
  // The name is the one passed to --scene on the demo's command line.
  engine::SceneManager::RegisterScene(101, "ScreensDemo", "Scenes/ScreensDemo");
}
