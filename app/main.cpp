// drovik: the game executable. Plays in a window, or runs headless for a
// fixed number of frames (tools, tests, screenshots, the autoplay bot).
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/options.h"
#include "app/server_check.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/platform/settings.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/setup/engine_setup.h"
#include "game/board/autoplay_bot.h"
#include "game/resources/resource_loader.h"
#include "game/setup/game_setup.h"

namespace {

bool StartScene(const std::string& scene) {
  if (scene.empty()) return engine::SceneManager::LoadScene(0);
  bool digits = scene.find_first_not_of("0123456789") == std::string::npos;
  return digits ? engine::SceneManager::LoadScene(std::stoi(scene)) : engine::SceneManager::LoadScene(scene);
}

}  // namespace

int main(int argc, char** argv) {
  app::Options opt = app::ParseOptions(argc, argv);
  if (!opt.error.empty()) {
    std::fprintf(stderr, "drovik: %s\n\n%s", opt.error.c_str(), app::UsageText().c_str());
    return 2;
  }
  if (opt.help) {
    std::cout << app::UsageText();
    return 0;
  }

  engine::Settings::Load(opt.configFile.empty() ? std::string(DROVIK_SOURCE_DIR) + "/config/drovik.json"
                                                : opt.configFile);
  for (auto& s : opt.sets) engine::Settings::SetFromText(s);
  if (opt.printSettings) {
    std::cout << engine::Settings::Dump().dump(2) << "\n";
    return 0;
  }

  engine::EngineOptions eo;
  eo.headless = opt.headless || opt.frames.has_value() || opt.serverCheck;
  eo.dataDir = opt.dataDir;
  eo.assetsDir = opt.assetsDir;
  eo.seed = opt.seed;
  eo.windowWidth = engine::Settings::GetInt("window.width", 450);
  eo.windowHeight = engine::Settings::GetInt("window.height", 800);
  engine::InitEngine(eo);
  game::InitGame();
  if (opt.serverCheck) {
    const int rc = app::RunServerCheck(std::cout);
    engine::ShutdownEngine();
    return rc;
  }
  // The language document and the configured bundles come from the resource server.
  game::StartResourceLoader();
  // A screenshot needs pixels: headless runs then draw into an off-screen surface.
  if (!opt.screenshot.empty() && eo.headless)
    engine::Graphics::EnableOffscreen(engine::Screen::width(), engine::Screen::height());

  if (!StartScene(opt.scene)) {
    engine::ShutdownEngine();
    return 1;
  }

  const float fixedDt = 1.f / 60.f;
  // The bot queues its pointer events before each frame, as a finger would.
  Quorbex::AutoplayBot bot;
  auto beforeFrame = [&] {
    if (opt.autoplay) bot.BeforeFrame();
  };
  if (opt.frames) {
    for (int i = 0; i < *opt.frames && !engine::Engine::QuitRequested(); ++i) {
      beforeFrame();
      engine::Engine::Step(fixedDt);
    }
  } else {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    while (!engine::Engine::QuitRequested()) {
      int fps = engine::Application::targetFrameRate() > 0 ? engine::Application::targetFrameRate() : 60;
      auto frameStart = clock::now();
      float dt = std::chrono::duration<float>(frameStart - last).count();
      last = frameStart;
      beforeFrame();
      engine::Engine::Step(dt);
      auto budget = std::chrono::duration<double>(1.0 / fps);
      auto spent = clock::now() - frameStart;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }
  engine::Debug::Log("drovik: ran " + std::to_string(engine::Time::frameCount()) + " frames");
  bool reportOk = true;
  if (opt.autoplay && !opt.report.empty())
    reportOk = bot.WriteReport(opt.report, engine::Random::seed(), engine::Time::frameCount());
  bool shotOk = opt.screenshot.empty() || engine::Graphics::SavePNG(opt.screenshot);
  if (shotOk && !opt.screenshot.empty()) engine::Debug::Log("drovik: wrote " + opt.screenshot);
  engine::ShutdownEngine();
  return shotOk && reportOk ? 0 : 1;
}
