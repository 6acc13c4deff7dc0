#include "game/setup/game_setup.h"

#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/platform/java/java_bridge.h"
#include "sim/board/board_module.h"
#include "game/login/login_module.h"
#include "engine/ui/button.h"
#include "game/resources/audio_manager.h"
#include "game/resources/global_data.h"
#include "game/resources/resources_module.h"
#include "game/setup/board_wiring.h"
#include "engine/platform/settings.h"
#include "game/sdk/analytics_manager.h"
#include "game/sdk/desktop/wechat_login.h"
#include "game/sdk/fake_ads.h"
#include "game/sdk/sdk_module.h"
#include "game/server/user_data.h"
#include "game/server/web_data_manager.h"
#include "game/ui/ui_registration.h"
#include "game/util/funnel.h"

namespace game {

void InitGame() {
  globalData::LoadSettings();
  RegisterResourcesModule();
  RegisterUIModule();
  Quorbex::RegisterBoardModule();
  InstallBoardWiring();
  VantorSDK::RegisterSdkModule();
  RegisterLoginModule();
  // Scene 0 is the login scene, scene 1 the board.
  engine::SceneManager::RegisterScene(0, "Login", "Scenes/Login");
  engine::SceneManager::RegisterScene(1, "Game", "Scenes/Game");
  engine::ComponentRegistry::Register<WebDataManager>();
  if (auto desktop = engine::JavaBridge::Desktop()) VantorSDK::InstallWechatLogin(*desktop);
  // Every load of the board reads the player from the server; a first start
  // (no signing key stored) logs in.
  WebDataManager::InstallLoginOnGameStart(true);
  // The game scene's simulated ads ask the configured ad network (if any)
  // to confirm a watched video for this player.
  static int adNetworkListener = 0;
  if (!adNetworkListener)
    adNetworkListener = engine::SceneManager::AddSceneLoadedListener([](engine::Scene&) {
      const std::string base = engine::Settings::GetString("ads.network", "");
      for (VantorSDK::FakeAds* ads : engine::FindObjectsOfType<VantorSDK::FakeAds>(true)) {
        ads->adNetworkBase = base;
        ads->adNetworkUser = [] { return UserData::inst()->UserUniqueID; };
      }
    });
}

int InstallAnalyticsFunnel() {
  return Funnel::AddListener([](const std::string& step, const nlohmann::json& props) {
    nlohmann::json dict = props.is_object() ? props : nlohmann::json::object();
    VantorSDK::AnalyticsManager::SetThinkTrackEvent(step, &dict);
  });
}

int InstallClickSound() {
  return engine::Button::anyClicked().AddListener([] {
    if (AudioManager* audio = AudioManager::instance())
      audio->Play(AudioManager::CLICK_SOUND, PriceType::GameSound, false);
  });
}

}  // namespace game
