/*
 * Fills the shared player data with sample values, then opens the HUD over them.
 */
#include "game/ui/demo/hud_demo.h"

#include "game/server/user_data.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_main_view.h"

void HudDemo::Start() {
  UserData* user = UserData::inst();
  // The values go in before ShowView, because a view's hooks can run inside that call.
  user->userCoinsNum = coins;
  user->EightiethNum = eightiethNum;
  user->AllBigSynthesisNum = allBigSynthesisNum;
  user->OtherUserList.clear();
  for (const std::string& n : names) user->OtherUserList.push_back({n, ""});
  UIManager::Instance()->ShowView<GameMainView>(UIType::Game_Main_View);
  if (openGameOver) UIManager::Instance()->ShowView(UIType::Game_Over_View, UIViewAniType::None, false);
}
