#include "backend/replay_verifier.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/net/net_replay.h"
#include "engine/render/screen.h"
#include "engine/setup/engine_setup.h"
#include "engine/storage/preference_store.h"
#include "sim/board/board_events.h"
#include "sim/board/board_model.h"
#include "sim/board/board_module.h"
#include "sim/board/fruit_series_type.h"
#include "sim/board/game_config.h"
#include "sim/board/game_manager.h"
#include "sim/bot/autoplay_bot.h"
#include "sim/replay/replay.h"

namespace backend {

namespace {

constexpr float FIXED_DT = 1.f / 60.f;
constexpr const char* LARGE_PIECES = "large-pieces";

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Counts the passes the board counts (one per largest candy made) while it lives.
class PassCounter {
public:
  PassCounter() : id_(BoardEvents::Instance().passCounted.AddListener([this] { ++passes; })) {}
  ~PassCounter() { BoardEvents::Instance().passCounted.RemoveListener(id_); }
  PassCounter(const PassCounter&) = delete;
  PassCounter& operator=(const PassCounter&) = delete;
  int passes = 0;

private:
  int id_;
};

std::string Refused(ProofVerdict& v, std::string why) {
  v.ok = false;
  v.why = std::move(why);
  return v.why;
}

}  // namespace

// A worker process: the board and nothing of the game around it.
static void InitBoardOnly() {
  Quorbex::RegisterBoardModule();
  // The game's board scene without the game around it (assets/Scenes/Board: no ads, no music);
  // a proof's log names the scene "Game".
  engine::SceneManager::RegisterScene(1, std::string(PROOF_SCENE), "Scenes/Board");
}

bool IsProofBoard(const std::string& board) { return board.empty() || board == LARGE_PIECES; }

void ApplyProofBoard(const std::string& board) {
  if (board != LARGE_PIECES) return;
  // Every kind keeps its row (a merge needs the row of the kind it makes); only the two
  // kinds below the largest are drawn.
  if (Quorbex::GameConfig* config = Quorbex::GameConfig::Instance())
    for (Quorbex::FruitSpawnConfig& row : config->FruitSpawnConfig)
      row.spawnWeight = row.fruitType == Quorbex::FruitSeriesType::SoftCandy8   ? 1
                        : row.fruitType == Quorbex::FruitSeriesType::SoftCandy9 ? 3
                                                                                : 0;
}

bool StartProofBoard(std::uint64_t seed, int width, int height, const std::string& board,
                     const app::BoardStart* start) {
  engine::Engine::Reset();
  engine::Input::Reset();
  engine::NetReplay::Reset();
  // No request leaves the process: the board reads no reply, and whatever else the process
  // runs around the board (in a test, the game's screens) waits for one in vain.
  engine::NetReplay::SetReplaying(true);
  engine::Screen::SetResolution(width, height);
  engine::Random::InitState(seed);
  static int listener = 0;
  static std::string applied;
  if (listener) engine::SceneManager::RemoveSceneLoadedListener(listener);
  listener = 0;
  applied = board;
  if (board == LARGE_PIECES) {
    // Once the scene is built, before its first frame chooses a piece.
    listener = engine::SceneManager::AddSceneLoadedListener([](engine::Scene&) {
      engine::SceneManager::RemoveSceneLoadedListener(listener);
      listener = 0;
      ApplyProofBoard(applied);
    });
  }
  // The screens are not re-played: what they did to the board (the newbie guide or a popup
  // holding the pointer) is in the log's frames, and the replay hands it to the board.
  if (!engine::SceneManager::LoadScene(std::string(PROOF_SCENE))) return false;
  if (!start) return true;
  // The scene is built at the end of a frame of no time over an empty world; the game that
  // started the board inside its session seeded it there and went on with its own clock.
  // The pointer is put where the game had it in that frame, before the board exists: a
  // finger held through the load is held, not pressed, on the board's first frame.
  app::QueueStartPointer(*start);
  engine::Engine::Step(0);
  if (!Quorbex::GameManager::Instance()) return false;
  engine::Random::InitState(seed);
  engine::Time::SetClock(start->time, start->realtime, start->frame);
  engine::Engine::SetFixedStepRemainder(start->fixedRemainder);
  return true;
}

ProofVerdict VerifyBoardLog(const ProofJob& job, const std::string& board) {
  const double cpuStart = CpuSeconds();
  ProofVerdict v;
  auto finish = [&] {
    v.cpuSeconds = CpuSeconds() - cpuStart;
    return v;
  };
  if (!IsProofBoard(board)) return Refused(v, "unknown proof board " + board), finish();
  for (const ProofClaim& c : job.claims)
    if (c.kind != BIG_MERGE_KIND)
      return Refused(v, "claim at frame " + std::to_string(c.frame) + ": " + c.kind + " is not the largest candy"), finish();
  app::ReplayLog log;
  std::string error;
  if (job.log.size() > MAX_PROOF_BYTES) return Refused(v, "the log is too large"), finish();
  if (!app::ParseReplayLog(job.log, log, error)) return Refused(v, "the log is malformed: " + error), finish();
  const app::ReplayHeader& h = log.header;
  // A board game inside a session before logs kept when the screens held the pointer: the
  // newbie guide or a popup may have taken presses that the board would now be given.
  if (h.version < 2 && h.start)
    return Refused(v, "the log is of replay format " + std::to_string(h.version) +
                          " (a board game inside a session, recorded before logs kept when the screens held the "
                          "pointer); this server re-plays such games from format 2 on"),
           finish();
  // The verifier re-plays on the board model in effect: the game's own
  // (Quorbex::BOARD_VERSION) unless a bench chose another.
  if (const int accepted = Quorbex::CurrentBoardModel().version; h.board != accepted)
    return Refused(v, "the log is of board version " + std::to_string(h.board) + "; this server accepts board version " +
                          std::to_string(accepted) + " only"),
           finish();
  if (h.seed != job.seed) return Refused(v, "the log is of another game (not the ticket's seed)"), finish();
  if (h.scene != PROOF_SCENE) return Refused(v, "the log is not of the board scene"), finish();
  if (!h.sets.empty()) return Refused(v, "the log changes settings (--set), which a proof may not"), finish();
  if (h.width < 100 || h.width > 4096 || h.height < 100 || h.height > 4096)
    return Refused(v, "the log's screen size is out of range"), finish();
  if (log.frames.size() > size_t(MAX_PROOF_FRAMES))
    return Refused(v, "the log is longer than " + std::to_string(MAX_PROOF_FRAMES) + " frames"), finish();
  double played = 0;
  for (const app::ReplayFrame& f : log.frames) played += f.dt;
  if (played > MAX_PROOF_SECONDS) return Refused(v, "the log covers more game time than a proof may"), finish();
  for (const ProofClaim& c : job.claims)
    if (c.frame > int(log.frames.size()))
      return Refused(v, "claim at frame " + std::to_string(c.frame) + " lies past the log's end"), finish();

  if (!StartProofBoard(h.seed, h.width, h.height, board, h.start ? &*h.start : nullptr)) return Refused(v, "the board scene did not load"), finish();
  std::vector<int> bigMerges;
  app::ReplayOutcome out;
  {
    PassCounter counter;
    int seen = 0;
    out = app::PlayBoardReplay(log, [&](const app::ReplayFrame& f) {
      if (counter.passes > seen) bigMerges.push_back(f.frame);
      seen = counter.passes;
      return std::string();
    });
    engine::NetReplay::SetReplaying(false);
  }
  engine::Engine::Reset();
  v.frames = out.frames;
  v.bigMerges = bigMerges;
  for (int i = 0; i < out.frames; ++i) v.playedSeconds += log.frames[size_t(i)].dt;
  if (!out.matched)
    return Refused(v, "the log does not match its re-play: frame " + std::to_string(out.divergedFrame) + out.what), finish();
  for (const ProofClaim& c : job.claims)
    if (std::find(bigMerges.begin(), bigMerges.end(), c.frame) == bigMerges.end())
      return Refused(v, "no largest candy was made at frame " + std::to_string(c.frame)), finish();
  v.ok = true;
  return finish();
}

std::string RecordBoardGame(std::uint64_t seed, const std::string& board, double maxSeconds, bool stopAfterBigMerge,
                            std::vector<int>* bigMerges, app::BotAim aim) {
  bigMerges->clear();
  if (!StartProofBoard(seed, 450, 800, board)) return {};
  // Offline: the pass calls fail at once, on a known frame, and never leave the process.
  engine::NetReplay::SetOffline(true);
  char name[] = "/tmp/drovik-proof-XXXXXX";
  int fd = ::mkstemp(name);
  if (fd < 0) return {};
  ::close(fd);
  std::string text;
  {
    PassCounter counter;
    app::AutoplayBot bot(aim);
    app::ReplayRecorder rec;
    app::ReplayHeader header;
    header.seed = seed;
    header.scene = std::string(PROOF_SCENE);
    header.autoplay = true;
    if (rec.Open(name, header)) {
      Quorbex::GameManager* gm = Quorbex::GameManager::Instance();
      const int maxFrames = int(maxSeconds / double(FIXED_DT));
      int stopAt = maxFrames, seen = 0;
      for (int frame = 1; frame <= stopAt && !(gm && gm->m_IsGameOVer); ++frame) {
        bot.BeforeFrame();
        rec.BeginFrame(FIXED_DT);
        engine::Engine::Step(FIXED_DT);
        rec.EndFrame();
        if (counter.passes > seen) {
          bigMerges->push_back(frame);
          if (stopAfterBigMerge && stopAt == maxFrames) stopAt = std::min(maxFrames, frame + 60);
        }
        seen = counter.passes;
      }
      if (rec.Close()) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
      }
    }
  }
  std::remove(name);
  engine::NetReplay::Reset();
  engine::Engine::Reset();
  return text;
}

int RunVerifyWorker(int argc, char** argv) {
  // argv: drovik-server --verify-worker FD [--proof-board NAME] [--assets DIR]
  if (argc < 3) return 2;
  char* end = nullptr;
  long fd = std::strtol(argv[2], &end, 10);
  if (*end || fd < 0) return 2;
  std::string board, assets;
  for (int i = 3; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--proof-board") board = argv[i + 1];
    else if (a == "--assets") assets = argv[i + 1];
    else return 2;
  }
  if (!IsProofBoard(board)) return 2;
  std::string dir = (std::filesystem::temp_directory_path() / "drovik-verify-XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    std::fprintf(stderr, "drovik-server: verifier: cannot make a data folder (%s)\n", std::strerror(errno));
    return 1;
  }
  engine::EngineOptions options;
  options.headless = true;
  options.dataDir = dir;
  options.assetsDir = assets;
  options.logToFile = false;
  engine::Debug::SetStderrEnabled(false);
  engine::InitEngine(options);
  InitBoardOnly();
  ProofJob job;
  while (ReadProofJob(int(fd), &job)) {
    // Each proof from the empty data folder a fresh worker has: nothing a re-play stored
    // (the newbie guide's progress, say) reaches the next one.
    engine::PreferenceStore::DeleteAll();
    ProofVerdict verdict = VerifyBoardLog(job, board);
    if (!WriteProofVerdict(int(fd), verdict)) break;
  }
  engine::ShutdownEngine();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}

}  // namespace backend
