#include "game/setup/board_wiring.h"

#include "engine/core/debug.h"
#include "game/server/pass_calls.h"
#include "game/server/user_data.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_main_view.h"
#include "game/ui/screens/game_over_view.h"
#include "game/util/funnel.h"
#include "sim/board/board_events.h"

namespace game {

void InstallBoardWiring() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  BoardEvents& events = BoardEvents::Instance();
  events.built.AddListener(
      [] { UIManager::Instance()->ShowView<GameMainView>(UIType::Game_Main_View, UIViewAniType::None, false); });
  events.firstDrop.AddListener([] { Funnel::Reached(Funnel::FIRST_DROP); });
  events.passCounted.AddListener([] {
    // The eightieth call reads the count from before this pass: the pass's own reply comes later.
    if (PassCalls* calls = PassCalls::Get()) {
      calls->GetPassAddNum();
      if (UserData::inst()->PassNumToday > 4) calls->GetTimesAddEightieth();
    } else {
      engine::Debug::LogWarning("Quorbex.FruitManager/ScaleAndResetFruit()/ no server facade, the pass is not counted");
    }
  });
  // Listening from before any HUD exists, the funnel hears of the pass before the HUD's flight starts.
  events.bigCandyFlight.AddListener([](const BoardFlight&) { Funnel::Reached(Funnel::PASS); });
  events.gameOver.AddListener([](int32_t score) {
    if (auto* view = UIManager::Instance()->ShowView<GameOverView>(UIType::Game_Over_View, UIViewAniType::None, false))
      view->ShowScore(score);
  });
}

}  // namespace game
