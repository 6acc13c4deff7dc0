// drovik: the game executable. Plays in a window, or runs headless for a
// fixed number of frames (tools, tests, screenshots, the autoplay bot).
//
// Exit status: 0 done; 1 a run-time failure (data folder, log file, assets,
// start scene, report or screenshot); 2 a bad command line or setting.
#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <cstdio>
#include <iostream>

#include "sim/bot/autoplay_bot.h"
#include "app/flow_bot.h"
#include "app/options.h"
#include "app/proof_session.h"
#include "app/replay_run.h"
#include "app/simulate.h"
#include "app/startup.h"
#include "app/test_board.h"
#include "app/server_check.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/net/http_request.h"
#include "engine/platform/application.h"
#include "engine/platform/settings.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/setup/engine_setup.h"
#include "game/resources/resource_loader.h"
#include "game/setup/game_setup.h"
#include "game/ui/screens/rewards/newbie_guide_view.h"
#include "game/util/funnel.h"

namespace {

constexpr int EXIT_RUN_FAILED = 1;
constexpr int EXIT_USAGE = 2;
// The longest headless full-flow run when --frames does not say: 30 minutes of play, and
// flow.passSeconds more for the board's passes.
constexpr int FLOW_FRAME_CAP = 30 * 60 * 60;

// A window left hidden or minimised runs this many frames a second.
constexpr int HIDDEN_WINDOW_FPS = 10;

// Ctrl-C or a polite kill ends a real-time run the way closing the window does.
volatile std::sig_atomic_t g_quitSignal = 0;
void OnQuitSignal(int) { g_quitSignal = 1; }
void InstallQuitSignals() {
  std::signal(SIGINT, OnQuitSignal);
  std::signal(SIGTERM, OnQuitSignal);
}

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "drovik: %s\n", message.c_str());
  return code;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

// Asks for the start scene; the option parser has checked that an index fits an int.
bool RequestStartScene(const std::string& scene) {
  if (scene.empty()) return engine::SceneManager::LoadScene(0);
  bool digits = scene.find_first_not_of("0123456789") == std::string::npos;
  return digits ? engine::SceneManager::LoadScene(std::stoi(scene)) : engine::SceneManager::LoadScene(scene);
}

// A scene that failed to build is left empty (loads are all or nothing).
bool StartSceneLoaded() { return engine::SceneManager::GetActiveScene().objectCount() > 0; }

}  // namespace

int main(int argc, char** argv) {
  app::Options opt = app::ParseOptions(argc, argv);
  if (!opt.error.empty()) return Fail(EXIT_USAGE, opt.error + "\nRun drovik --help for the options.");
  if (opt.help) {
    std::cout << app::UsageText();
    return 0;
  }
  app::ReplayLog replayLog;
  std::string replayDataDir;  // made for this replay, removed after it
  std::string flowDataDir;    // made for a full-flow run without --data-dir, removed after it
  if (!opt.replay.empty()) {
    std::string e;
    if (!app::UseReplayLog(opt, replayLog, e)) return Fail(EXIT_RUN_FAILED, "cannot replay " + e);
    if (opt.dataDir.empty()) opt.dataDir = replayDataDir = app::FreshReplayDataDir();
    engine::NetReplay::SetReplaying(true);  // from the first request on, replies come from the log
  }
  if (opt.fullFlow && opt.dataDir.empty()) {
    // The full flow plays a new player, so it starts from no saved preferences.
    std::string dir = (std::filesystem::temp_directory_path() / "drovik-flow-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return Fail(EXIT_RUN_FAILED, "cannot make a fresh data folder for the full flow; give one with --data-dir");
    opt.dataDir = flowDataDir = dir;
  }
  engine::Debug::SetFilterLogType(engine::LogType::Debug);  // drovik.log keeps everything
  engine::Debug::SetStderrLevel(opt.logLevel);
  app::QuietSoundLibrary();

  const std::string configFile =
      opt.configFile.empty() ? std::string(DROVIK_SOURCE_DIR) + "/config/drovik.json" : opt.configFile;
  if (opt.configFile.empty()) {
    engine::Settings::Load(configFile);  // without it the defaults hold, with a warning
  } else if (std::string why; !engine::Settings::Load(configFile, &why)) {
    // A file the user named must be used: no "using defaults" first.
    return Fail(EXIT_USAGE, "cannot use the settings file " + configFile + ": " + why);
  }
  for (auto& s : opt.sets) engine::Settings::SetFromText(s);
  if (opt.printSettings) {
    std::cout << engine::Settings::DumpText() << "\n";
    return 0;
  }

  engine::EngineOptions eo;
  eo.headless = opt.headless || opt.frames.has_value() || opt.serverCheck || opt.simulate > 0;
  std::string settingError;
  auto width = engine::Settings::GetIntInRange("window.width", 450, 1, 16384, settingError);
  auto height = engine::Settings::GetIntInRange("window.height", 800, 1, 16384, settingError);
  if (!width || !height) return Fail(EXIT_USAGE, settingError);
  eo.windowWidth = *width;
  eo.windowHeight = *height;
  eo.seed = opt.seed;

  const std::string dataDir = opt.dataDir.empty() ? engine::Application::persistentDataPath() : opt.dataDir;
  if (std::string e = app::CheckDataFolder(dataDir); !e.empty()) return Fail(EXIT_RUN_FAILED, e);
  if (!opt.assetsDir.empty())
    if (std::string e = app::CheckAssetsFolder(opt.assetsDir); !e.empty()) return Fail(EXIT_RUN_FAILED, e);
  if (std::string e = app::OpenLog(dataDir); !e.empty()) return Fail(EXIT_RUN_FAILED, e);
  eo.dataDir = dataDir;
  eo.assetsDir = opt.assetsDir;
  eo.logToFile = false;  // opened above, where a failure can stop the start

  engine::InitEngine(eo);
  game::InitGame();
  game::InstallClickSound();
  game::InstallAnalyticsFunnel();
  // A new player meets the newbie guide when the board first comes up; the bot plays without it.
  // A replayed run meets the guide when the recorded one did.
  const bool guide = opt.replay.empty() ? !opt.autoplay || opt.fullFlow
                                        : !replayLog.header.autoplay || replayLog.header.scene == "Login";
  NewbieGuideView::InstallOpenOnGameStart(guide);
  if (std::string why; !app::InstallTestBoard(&why)) {
    engine::ShutdownEngine();
    return Fail(EXIT_USAGE, why);
  }
  if (opt.serverCheck) {
    const int rc = app::RunServerCheck(std::cout, opt.serverCheckWrite);
    engine::ShutdownEngine();
    return rc;
  }
  if (opt.simulate > 0) {
    app::SimulationOptions so;
    so.games = opt.simulate;
    so.jobs = opt.jobs;
    so.firstSeed = opt.seed.value_or(1);
    so.outDir = opt.outDir;
    so.maxSeconds = opt.gameSeconds;
    so.aim = opt.bot.value_or(app::BotAim::Random);
    const int rc = app::RunSimulation(so, std::cout);
    engine::ShutdownEngine();
    return rc;
  }
  // The language document and the configured bundles come from the resource server.
  game::StartResourceLoader();
  // The bot plays the board, so an autoplay run without --scene starts there rather than at the login screen.
  const std::string startScene = opt.scene.empty() && opt.autoplay ? std::string("Game") : opt.scene;
  Funnel::Reached(Funnel::GAME_START, {{"scene", startScene.empty() ? "Login" : startScene}});
  if (!RequestStartScene(startScene)) {
    engine::ShutdownEngine();
    return Fail(EXIT_USAGE, "no scene " + (opt.scene.empty() ? std::string("with build index 0") : "'" + opt.scene + "'") +
                                "; the scenes are: " + Joined(engine::SceneManager::SceneListForMessages()));
  }

  auto removeFlowDataDir = [&] {
    if (!flowDataDir.empty()) app::RemoveReplayDataDir(flowDataDir);
  };
  if (!opt.replay.empty()) {
    const app::ReplayOutcome outcome = app::PlayReplay(replayLog);
    std::cout << app::DescribeReplay(outcome) << "\n";
    engine::ShutdownEngine();
    if (!replayDataDir.empty()) app::RemoveReplayDataDir(replayDataDir);
    return outcome.matched ? 0 : EXIT_RUN_FAILED;
  }
  app::ReplayRecorder recorder;
  app::ReplayHeader header = app::HeaderFor(opt, engine::Random::seed(), eo.windowWidth, eo.windowHeight);
  header.scene = startScene;  // the scene the run really started in, so the replay starts there too
  if (!opt.record.empty() && !recorder.Open(opt.record, header)) {
    engine::ShutdownEngine();
    removeFlowDataDir();
    return Fail(EXIT_RUN_FAILED, "cannot record to " + opt.record);
  }
  const bool recording = !opt.record.empty();
  // Board games proven by replay where the server asks for it (docs/proof.md);
  // a recorded run stays a plain run, so that its replay needs no server.
  app::ProofSession proof;
  if (!recording) proof.Install();
  std::optional<app::FlowBot> flow;
  if (opt.fullFlow) {
    flow.emplace();
    // Headless, each reply reaches the game on the frame after its request, so a seed plays the same run.
    if (eo.headless) engine::HttpRequest::SetSettleEveryFrame(true);
    engine::NetReplay::SetObserver([&](const engine::RecordedReply& r) {
      if (recording) recorder.AddReply(r);
      flow->OnReply(r);
    });
  }

  const float fixedDt = 1.f / 60.f;
  // The bot queues its pointer events before each frame, as a finger would.
  app::AutoplayBot bot(opt.bot.value_or(app::BotAim::Random));
  auto beforeFrame = [&] {
    if (flow) {
      flow->BeforeFrame();
      if (flow->done()) engine::Engine::RequestQuit();
    } else if (opt.autoplay) {
      bot.BeforeFrame();
    }
  };
  bool shotOk = true;
  bool sceneOk = true;
  if (opt.frames || (flow && eo.headless)) {
    // Headless frames draw nothing, except those written to a file: drawing
    // changes no game state, so a run gives the same game with or without pictures.
    // The full flow's board gets flow.passSeconds for its passes on top (docs/flow.md).
    const int last = opt.frames.value_or(
        FLOW_FRAME_CAP + (flow ? int(std::max(0.0, engine::Settings::GetDouble("flow.passSeconds", 3600)) * 60) : 0));
    for (int i = 1; i <= last && !engine::Engine::QuitRequested(); ++i) {
      beforeFrame();
      const std::string flowShot = flow ? flow->TakeShot() : std::string();
      const bool every = opt.screenshotEvery > 0 && i % opt.screenshotEvery == 0;
      const bool ends = i == last || (flow && flow->done());  // the full flow ends when its steps do
      const bool draw = every || (ends && !opt.screenshot.empty()) || !flowShot.empty();
      if (draw) engine::Graphics::EnableOffscreen(engine::Screen::width(), engine::Screen::height());
      if (recording) recorder.BeginFrame(fixedDt);
      proof.BeginFrame(fixedDt);
      engine::Engine::Step(fixedDt);
      proof.EndFrame();
      if (recording) recorder.EndFrame();
      if (every) shotOk = engine::Graphics::SavePNG(app::NumberedScreenshot(opt.screenshot, i)) && shotOk;
      if (ends && !opt.screenshot.empty()) shotOk = engine::Graphics::SavePNG(opt.screenshot) && shotOk;
      if (!flowShot.empty()) shotOk = engine::Graphics::SavePNG(flowShot) && shotOk;
      if (draw) engine::Graphics::DisableOffscreen();
      if (i == 1 && !(sceneOk = StartSceneLoaded())) break;
    }
  } else {
    // A headless run without a frame count draws every frame when pictures are wanted.
    if (!opt.screenshot.empty() && eo.headless)
      engine::Graphics::EnableOffscreen(engine::Screen::width(), engine::Screen::height());
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    const auto runStart = last;
    // Paced by sleeping until each frame is due (there is no vsync to wait on).
    engine::FramePacer pacer;
    InstallQuitSignals();
    for (int64_t frame = 1; !engine::Engine::QuitRequested() && !g_quitSignal; ++frame) {
      int fps = engine::Application::targetFrameRate() > 0 ? engine::Application::targetFrameRate() : 60;
      // A hidden or minimised window draws nothing; a few frames a second keep the game's clock and transfers going.
      if (!eo.headless && !engine::Graphics::windowVisible()) fps = std::min(fps, HIDDEN_WINDOW_FPS);
      pacer.SetRate(fps);
      auto frameStart = clock::now();
      float dt = std::chrono::duration<float>(frameStart - last).count();
      last = frameStart;
      beforeFrame();
      // The full flow's moments (flow.shots) are read back from the window itself.
      const std::string flowShot = flow && !eo.headless ? flow->TakeShot() : std::string();
      if (recording) recorder.BeginFrame(dt);
      proof.BeginFrame(dt);
      engine::Engine::Step(dt);
      proof.EndFrame();
      if (recording) recorder.EndFrame();
      if (frame == 1 && !(sceneOk = StartSceneLoaded())) break;
      if (!flowShot.empty()) shotOk = engine::Graphics::SavePNG(flowShot) && shotOk;
      if (opt.screenshotEvery > 0 && frame % opt.screenshotEvery == 0 && frame <= INT_MAX)
        shotOk = engine::Graphics::SavePNG(app::NumberedScreenshot(opt.screenshot, int(frame))) && shotOk;
      pacer.Wait();
    }
    const double seconds = std::chrono::duration<double>(clock::now() - runStart).count();
    engine::Debug::Log("FRAME: " + std::to_string(pacer.frames()) + " frames in " + std::to_string(seconds) +
                       " s, " + std::to_string(engine::Graphics::framesDrawn()) + " drawn, " +
                       std::to_string(engine::Graphics::framesSkipped()) + " unchanged and not drawn again, " +
                       std::to_string(pacer.secondsWaited()) + " s waited");
    if (sceneOk && !opt.screenshot.empty()) shotOk = engine::Graphics::SavePNG(opt.screenshot) && shotOk;
  }
  if (!sceneOk) {
    const std::string name = engine::SceneManager::GetActiveScene().name;
    engine::ShutdownEngine();
    removeFlowDataDir();
    return Fail(EXIT_RUN_FAILED, "the start scene '" + name +
                                     "' did not load (the SCENE: line above says why); check the --assets folder");
  }
  engine::Debug::Log("drovik: ran " + std::to_string(engine::Time::frameCount()) + " frames");
  bool reportOk = true;
  bool flowOk = true;
  if (flow) {
    engine::NetReplay::SetObserver({});
    if (!flow->done())
      engine::Debug::LogError("FLOW: the run ended after " + std::to_string(engine::Time::frameCount()) +
                              " frames before the flow did (raise --frames or look at the step in the report)");
    flowOk = flow->finished();
    if (!opt.report.empty()) reportOk = flow->WriteReport(opt.report, engine::Random::seed(), engine::Time::frameCount());
  } else if (opt.autoplay && !opt.report.empty()) {
    reportOk = bot.WriteReport(opt.report, engine::Random::seed(), engine::Time::frameCount());
  }
  if (shotOk && !opt.screenshot.empty()) engine::Debug::Log("drovik: wrote " + opt.screenshot);
  if (recording && !recorder.Close()) reportOk = false;
  proof.Uninstall();
  engine::ShutdownEngine();
  removeFlowDataDir();
  return shotOk && reportOk && flowOk ? 0 : EXIT_RUN_FAILED;
}
