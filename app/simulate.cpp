#include "app/simulate.h"

#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>

#include "sim/bot/autoplay_bot.h"
#include "sim/economy/economy.h"
#include "sim/economy/rules.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/net/net_replay.h"
#include "engine/platform/application.h"
#include "engine/storage/preference_store.h"
#include "sim/board/board_model.h"
#include "sim/board/fruit.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/fruit_series_type.h"
#include "sim/board/game_manager.h"
#include "game/ui/screens/rewards/newbie_guide_view.h"

// Handed to posix_spawnp so that gnuplot gets this process's environment.
extern char** environ;

namespace app {

using nlohmann::json;

namespace {

// The same step for every frame, so a game's course does not depend on how fast the machine runs.
constexpr float FIXED_DT = 1.f / 60.f;
constexpr const char* BOARD_SCENE = "Game";
// One table of daily pass rewards is made for each of these, and DAYS sets the length of each
// table.
constexpr double PLAY_MINUTES[] = {10, 30, 60};  // minutes of play a day in the summary
constexpr int DAYS = 7;

// Returns false so that a bool function can log and leave in one statement; RunSimulation uses the
// comma operator to return 1 instead.
bool Fail(const std::string& what) {
  engine::Debug::LogError("SIMULATE: " + what);
  return false;
}

// Mean, spread, quantiles and extremes of one figure over the games.
json Distribution(std::vector<double> v) {
  // The mean would divide by zero and front() needs an element, so an empty list gives a count
  // alone.
  if (v.empty()) return {{"games", 0}};
  // The extremes and quantiles below need sorted values. The vector was passed by value, so the
  // caller's order is kept.
  std::sort(v.begin(), v.end());
  double sum = 0, sq = 0;
  for (double x : v) sum += x;
  const double mean = sum / double(v.size());
  for (double x : v) sq += (x - mean) * (x - mean);
  // Picks an existing value without interpolating. With ten values p90 is index 8 (8.1 rounded),
  // and the median is index 5 because 4.5 rounds up.
  auto q = [&](double p) { return v[size_t(std::lround(p * double(v.size() - 1)))]; };
  // The spread is divided by n, not n - 1: the values 1 and 3 have mean 2 and deviation 1.
  return {{"mean", mean}, {"stddev", std::sqrt(sq / double(v.size()))}, {"min", v.front()}, {"p10", q(0.1)},
          {"median", q(0.5)}, {"p90", q(0.9)}, {"max", v.back()}};
}

// Writes `text` to `path` whole, or logs and returns false.
bool WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closed before the check, because a write error may show only when the buffer is flushed.
  out.close();
  return out ? true : Fail("cannot write " + path.string() + " (" + std::strerror(errno) + ")");
}

// A histogram's bars: some forty across the games' spread, 1, 2 or 5 times a
// power of ten wide, never narrower than `minimum` (whole counts keep 1).
double BinWidth(const std::vector<GameResult>& games, double (*value)(const GameResult&), double minimum) {
  if (games.empty() || minimum == 1) return minimum;
  double lo = value(games.front()), hi = lo;
  for (const GameResult& g : games) {
    lo = std::min(lo, value(g));
    hi = std::max(hi, value(g));
  }
  const double wanted = (hi - lo) / 40;
  for (double step = 1;; step *= 10)
    for (double f : {1.0, 2.0, 5.0})
      if (f * step >= wanted || f * step >= 1e12) return std::max(minimum, f * step);
}

// The plots: histograms of game length, score, merges and big merges per
// game, and the merges by kind. gnuplot reads the data and script we write.
bool DrawPlots(const std::filesystem::path& dir, const std::vector<GameResult>& games, const json& summary) {
  std::string data = "# seed length score merges big_merges drops\n";
  for (const GameResult& g : games)
    data += std::to_string(g.seed) + " " + std::to_string(g.length) + " " + std::to_string(g.score) + " " +
            std::to_string(g.merges) + " " + std::to_string(g.bigMerges) + " " + std::to_string(g.drops) + "\n";
  std::string kinds = "# kind merges_per_game\n";
  // In kind order (the summary's object is in name order, SoftCandy10 first).
  for (int k = int(Quorbex::FruitSeriesType::SoftCandy2); k <= int(Quorbex::FruitSeriesType::SoftCandy10); ++k) {
    const std::string kind = Quorbex::FruitSeriesTypeName(Quorbex::FruitSeriesType(k));
    kinds += std::to_string(k) + " \"" + kind + "\" " +
             std::to_string(summary["mergesByKindPerGame"].value(kind, 0.0)) + "\n";
  }
  if (!WriteFile(dir / "games.dat", data) || !WriteFile(dir / "kinds.dat", kinds)) return false;
  const std::string n = std::to_string(games.size());
  std::string gp =
      "set terminal pngcairo size 800,500 font 'sans,11'\n"
      "set style fill solid 0.6 border -1\nset grid ytics\nset ylabel 'games'\n"
      "bin(x,w) = w*floor(x/w) + w/2.0\n";
  struct Plot {
    const char* file;
    const char* title;
    const char* xlabel;
    int column;
    double (*value)(const GameResult&);
    double minWidth;  // the narrowest bar; 1: one bar per whole count
  } plots[] = {{"length.png", "Game length", "simulated seconds", 2, [](const GameResult& g) { return g.length; }, 5},
               {"score.png", "Score", "score", 3, [](const GameResult& g) { return double(g.score); }, 50},
               {"merges.png", "Merges per game", "merges", 4, [](const GameResult& g) { return double(g.merges); }, 2},
               {"big_merges.png", "Largest-candy merges per game", "merges making the largest candy", 5,
                [](const GameResult& g) { return double(g.bigMerges); }, 1}};
  for (const Plot& p : plots) {
    const double w = BinWidth(games, p.value, p.minWidth);
    gp += "set output '" + (dir / p.file).string() + "'\nset title '" + p.title + " (" + n + " games)'\nset xlabel '" +
          p.xlabel + "'\nw = " + json(w).dump() + "\nset boxwidth w*0.9\nplot '" + (dir / "games.dat").string() +
          "' using " + (w == 1 ? "($" + std::to_string(p.column) + ")" : "(bin($" + std::to_string(p.column) + ",w))") +
          ":(1.0) smooth freq with boxes notitle\n";  // whole counts stand on their own value
  }
  gp += "set output '" + (dir / "merges_by_kind.png").string() +
        "'\nset title 'Merges by kind made, per game (" + n +
        " games)'\nset xlabel 'kind made'\nset ylabel 'merges per game'\nset boxwidth 0.8\nset xtics rotate by -30\n"
        "plot '" + (dir / "kinds.dat").string() + "' using 1:3:xtic(2) with boxes notitle\n";
  const std::filesystem::path script = dir / "plots.gp";
  if (!WriteFile(script, gp)) return false;
  std::string scriptArg = script.string();
  char* argv[] = {const_cast<char*>("gnuplot"), scriptArg.data(), nullptr};
  pid_t pid = 0;
  if (int rc = posix_spawnp(&pid, "gnuplot", nullptr, nullptr, argv, environ); rc != 0)
    return Fail(std::string("cannot run gnuplot for the plots (") + std::strerror(rc) +
                "); install the gnuplot-nox package (scripts/setup)");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Fail("gnuplot failed on " + scriptArg);
  return true;
}

// The next game to play, shared by the parent and every worker: a worker
// takes the next number when it is free, so a worker that drew short games
// plays more of them and no one waits at the end for a worker still holding
// several long ones. Which worker plays a game does not change the game.
struct GameQueue {
  std::atomic<int> next{0};
};
static_assert(std::atomic<int>::is_always_lock_free, "the game queue is shared between processes");

// A worker: games taken from `queue` until none are left; one JSON line per game on `fd`.
[[noreturn]] void RunShare(const SimulationOptions& opt, GameQueue& queue, int fd) {
  // The bot plays the board as a new player would, like an --autoplay run:
  // the newbie guide stays shut (the bot never dismisses it, so a game that
  // opened it stalled after its first drop), and every game starts from an
  // empty preference store of this worker's own, so nothing the player's
  // store holds, nor another worker's or an earlier game's writes, reaches
  // game i.
  NewbieGuideView::InstallOpenOnGameStart(false);
  std::string dir = (std::filesystem::temp_directory_path() / "drovik-simulate-XXXXXX").string();
  if (!::mkdtemp(dir.data())) {
    Fail(std::string("cannot make a scratch folder for a worker (") + std::strerror(errno) + ")");
    _exit(4);
  }
  engine::Application::SetPersistentDataPath(dir);
  engine::PreferenceStore::Close();  // the next use opens the worker's own store
  // What the games log (a held pass call's failure and its request lines, for
  // every big merge) goes to the log file only: the terminal shows the
  // progress line, and the parent says when a worker failed.
  engine::Debug::SetStderrLevel(engine::LogType::Exception);
  int status = 0;
  for (int i = queue.next.fetch_add(1); i < opt.games && status == 0; i = queue.next.fetch_add(1)) {
    if (!engine::PreferenceStore::DeleteAll()) {
      status = 4;
      break;
    }
    std::string line = PlayBoardGame(opt.firstSeed + uint64_t(i), opt.maxSeconds, opt.aim).ToJson().dump() + "\n";
    for (size_t at = 0; at < line.size();) {
      ssize_t n = ::write(fd, line.data() + at, line.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        status = 3;
        break;
      }
      at += size_t(n);
    }
  }
  ::close(fd);
  engine::PreferenceStore::Close();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  _exit(status);
}

}  // namespace

json GameResult::ToJson() const {
  return {{"seed", seed},   {"length", length}, {"ended", ended},         {"frames", frames},
          {"score", score}, {"drops", drops},   {"merges", merges},       {"bigMerges", bigMerges},
          {"mergesByKind", mergesByKind}, {"bigMergeTimes", bigMergeTimes}, {"pieces", pieces},
          {"pileHeight", pileHeight}};
}

bool GameResult::FromJson(const json& j, GameResult& out) {
  try {
    GameResult g;
    g.seed = j.at("seed").get<uint64_t>();
    g.length = j.at("length").get<double>();
    g.ended = j.at("ended").get<bool>();
    g.frames = j.at("frames").get<int>();
    g.score = j.at("score").get<int>();
    g.drops = j.at("drops").get<int>();
    g.merges = j.at("merges").get<int>();
    g.bigMerges = j.at("bigMerges").get<int>();
    g.mergesByKind = j.at("mergesByKind").get<std::map<std::string, int>>();
    if (j.contains("bigMergeTimes")) g.bigMergeTimes = j.at("bigMergeTimes").get<std::vector<double>>();
    g.pieces = j.value("pieces", 0);
    g.pileHeight = j.value("pileHeight", 0.0);
    out = std::move(g);
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

GameResult PlayBoardGame(uint64_t seed, double maxSeconds, BotAim aim) {
  engine::Engine::Reset();
  engine::Input::Reset();
  engine::Random::InitState(seed);
  GameResult r;
  r.seed = seed;
  if (!engine::SceneManager::LoadScene(BOARD_SCENE)) return r;
  AutoplayBot bot(aim);
  Quorbex::GameManager* gm = Quorbex::GameManager::Instance();
  const int maxFrames = int(std::min(maxSeconds, 86400.0) / double(FIXED_DT));
  while (r.frames < maxFrames && !gm->m_IsGameOVer) {
    bot.BeforeFrame();
    engine::Engine::Step(FIXED_DT);
    ++r.frames;
  }
  r.pileHeight = PileHeight(&r.pieces);
  json report = bot.Report(seed, r.frames);
  r.ended = gm->m_IsGameOVer;
  r.length = r.ended ? double(gm->gameOverTime) : engine::Time::timeAsDouble();
  r.score = report["score"].get<int>();
  r.drops = report["drops"].get<int>();
  for (const json& m : report["merges"]) {
    const std::string kind = m["made"].get<std::string>();
    ++r.mergesByKind[kind];
    ++r.merges;
    if (kind == Quorbex::FruitSeriesTypeName(Quorbex::FruitSeriesType::SoftCandy10)) {
      ++r.bigMerges;
      r.bigMergeTimes.push_back(m["time"].get<double>());
    }
  }
  return r;
}

double PileHeight(int* pieces) {
  struct Disc {
    float x, y, r;
  };
  std::vector<Disc> discs;
  Quorbex::GameManager* gm = Quorbex::GameManager::Instance();
  Quorbex::Fruit* current = gm->m_FruitManager ? gm->m_FruitManager->CurFruit() : nullptr;
  if (gm->m_SpawnFruitPosTrans) {
    for (engine::Transform* child : gm->m_SpawnFruitPosTrans->children()) {
      engine::GameObject* go = child->gameObject();
      auto* fruit = go->GetComponent<Quorbex::Fruit>();
      if (!fruit || fruit == current || !go->activeInHierarchy() || go->IsDestroyRequested()) continue;
      // At game over every piece is frozen (its collider off); the hanging one is not on the pile.
      const engine::Vector3 p = child->position();
      discs.push_back({p.x, p.y, fruit->GetTopmostPoint().y * std::fabs(child->lossyScale().y)});
    }
  }
  if (pieces) *pieces = int(discs.size());
  if (discs.empty()) return 0;
  float left = INFINITY, right = -INFINITY, floor = INFINITY;
  for (const Disc& d : discs) {
    left = std::min(left, d.x - d.r);
    right = std::max(right, d.x + d.r);
    floor = std::min(floor, d.y - d.r);
  }
  constexpr int COLUMNS = 16;
  std::vector<double> surface;
  for (int c = 0; c < COLUMNS; ++c) {
    const float x = left + (right - left) * (float(c) + 0.5f) / float(COLUMNS);
    float top = floor;
    for (const Disc& d : discs) {
      const float dx = x - d.x;
      if (std::fabs(dx) < d.r) top = std::max(top, d.y + std::sqrt(d.r * d.r - dx * dx));
    }
    surface.push_back(double(top - floor));
  }
  std::sort(surface.begin(), surface.end());
  return 0.5 * (surface[COLUMNS / 2 - 1] + surface[COLUMNS / 2]);
}

json PassRewardsPerDay(const std::vector<GameResult>& games, const backend::EconomyRules& rules, double minutes,
                       int days) {
  json out = json::array();
  // Two players are followed side by side, one without ads and one with. The reward depends on the
  // balance, so each needs its own.
  backend::Money balance = 0, balanceAd = 0;
  // Not reset between days: a day goes on with the game after the previous day's last, and the
  // list starts over when it runs out.
  size_t next = 0;
  // With no games the result is an empty array, and the modulo below never divides by zero.
  for (int day = 1; day <= days && !games.empty(); ++day) {
    double played = 0;
    int gamesPlayed = 0, passes = 0, paid = 0;
    backend::Money coins = 0, coinsAd = 0;
    // A game is started while time is left and is counted whole. With 10 minutes and games of 250
    // s, the third starts at 500 s and the day ends at 750 s.
    while (played < minutes * 60) {
      const GameResult& g = games[next++ % games.size()];
      played += g.length;
      ++gamesPlayed;
      for (int b = 0; b < g.bigMerges; ++b) {
        ++passes;
        // Passes over the cap are counted but not paid: a cap of 2 and 5 big merges give 5 passes
        // and 2 rewards.
        if (paid >= rules.passRewardDailyCap) continue;
        // Raised before the reward is computed, so PassReward gets 1 for the first reward of the
        // day.
        ++paid;
        // Both rewards are computed from the balances as they stood before this pass.
        const backend::Money plain = backend::PassReward(rules, paid, balance, false);
        const backend::Money doubled = backend::PassReward(rules, paid, balanceAd, true);
        balance += plain;
        balanceAd += doubled;
        coins += plain;
        coinsAd += doubled;
      }
    }
    out.push_back({{"day", day}, {"games", gamesPlayed}, {"passes", passes}, {"passRewardsPaid", paid},
                   {"coins", coins}, {"coinsWithAds", coinsAd}, {"balance", balance}, {"balanceWithAds", balanceAd}});
  }
  return out;
}

// The task stages of the game's cash reward table, in order (the stages the server pays).
std::vector<int> TaskStages() {
  std::vector<int> stages;
  std::ifstream in(std::string(DROVIK_SOURCE_DIR) + "/assets/Json/CashRewardTable.json");
  const json table = json::parse(in, nullptr, false);
  if (table.is_object() && table.contains("Datas") && table["Datas"].is_array())
    for (const json& row : table["Datas"])
      if (row.is_object() && row.value("stage", 0) > 0) stages.push_back(row.value("stage", 0));
  std::sort(stages.begin(), stages.end());
  return stages;
}

// A new player who plays `minutes` a day, the games in seed order, and claims every task as
// soon as the passes reach its stage, doubling each by the video; priced as the server pays
// (the new player's gift first, a stage's plain reward and its doubling once, the daily cap).
// Gives the minutes of play to the first claim, the first day a withdrawal of the smallest
// option passes the server's gates, and the yuan paid a day over the first week.
json PlayerEconomy(const std::vector<GameResult>& games, const backend::EconomyRules& rules,
                   const std::vector<int>& stages, double minutes) {
  constexpr int HORIZON = 60;  // days looked at for the first withdrawal
  const backend::Money first = backend::WithdrawThreshold(rules);
  backend::Money balance = rules.newPlayerGift, paidWeek = rules.newPlayerGift;
  int passes = 0, daysCounted = 0, claims = 0;
  size_t nextStage = 0, next = 0;
  double playedBefore = 0, firstClaimMinutes = -1;
  int withdrawalDay = 0;
  for (int day = 1; day <= HORIZON && !games.empty() && !withdrawalDay; ++day) {
    double played = 0;
    int today = 0, creditsToday = 0;
    while (played < minutes * 60) {
      const GameResult& g = games[next++ % games.size()];
      for (double at : g.bigMergeTimes) {
        ++passes;
        if (++today == rules.eightiethMinPasses) ++daysCounted;
        while (nextStage < stages.size() && stages[nextStage] <= passes && creditsToday + 2 <= rules.passRewardDailyCap) {
          const int stage = stages[nextStage++];
          const backend::Money plain = backend::PassReward(rules, stage, balance, false);
          balance += plain;
          const backend::Money doubled = backend::PassReward(rules, stage, balance, true);
          balance += doubled;
          creditsToday += 2;
          if (day <= DAYS) paidWeek += plain + doubled;
          if (++claims == 1) firstClaimMinutes = (playedBefore + played + at) / 60;
        }
      }
      played += g.length;
    }
    playedBefore += played;
    if (balance >= first && daysCounted >= rules.withdrawMinDays && passes + 1 >= rules.withdrawMinLevel)
      withdrawalDay = day;
  }
  return {{"minutesToFirstClaim", firstClaimMinutes < 0 ? json(nullptr) : json(firstClaimMinutes)},
          {"dayOfFirstWithdrawal", withdrawalDay ? json(withdrawalDay) : json(nullptr)},
          {"yuanPerDayFirstWeek", double(paidWeek) / double(rules.rate) / DAYS},
          {"tasksClaimed", claims},
          {"passes", passes},
          {"daysCounted", daysCounted}};
}

json Summarise(const std::vector<GameResult>& games, const backend::EconomyRules& rules) {
  std::vector<double> length, score, merges, big, drops, pile, pieces;
  std::map<std::string, double> byKind;
  int ended = 0, withBig = 0;
  double total = 0;
  for (const GameResult& g : games) {
    length.push_back(g.length);
    score.push_back(g.score);
    merges.push_back(g.merges);
    big.push_back(g.bigMerges);
    drops.push_back(g.drops);
    pile.push_back(g.pileHeight);
    pieces.push_back(g.pieces);
    ended += g.ended;
    withBig += g.bigMerges > 0;
    total += g.length;
    for (auto& [k, n] : g.mergesByKind) byKind[k] += n;
  }
  // Every kind a merge can make, in order, zero when none was made.
  json perGame = json::object();
  for (int k = int(Quorbex::FruitSeriesType::SoftCandy2); k <= int(Quorbex::FruitSeriesType::SoftCandy10); ++k) {
    const std::string name = Quorbex::FruitSeriesTypeName(Quorbex::FruitSeriesType(k));
    perGame[name] = games.empty() ? 0.0 : byKind[name] / double(games.size());
  }
  json perDay = json::object();
  for (double m : PLAY_MINUTES) perDay[std::to_string(int(m)) + "MinutesADay"] = PassRewardsPerDay(games, rules, m, DAYS);
  json economy = json::object();
  const std::vector<int> stages = TaskStages();
  for (double m : PLAY_MINUTES) economy[std::to_string(int(m)) + "MinutesADay"] = PlayerEconomy(games, rules, stages, m);
  return {{"games", games.size()},
          {"gamesEnded", ended},
          {"simulatedSeconds", total},
          {"gameLength", Distribution(length)},
          {"score", Distribution(score)},
          {"drops", Distribution(drops)},
          {"merges", Distribution(merges)},
          {"mergesByKindPerGame", perGame},
          {"pileHeight", Distribution(pile)},
          {"piecesAtEnd", Distribution(pieces)},
          {"bigMerges", Distribution(big)},
          {"gamesWithABigMerge", withBig},
          {"passRewards",
           {{"dailyCap", rules.passRewardDailyCap}, {"adMultiplier", rules.adMultiplier}, {"perDay", perDay}}},
          {"economy", economy}};
}

int RunSimulation(const SimulationOptions& opt, std::ostream& out) {
  namespace fs = std::filesystem;
  backend::EconomyRules rules;
  const std::string rulesFile =
      opt.rulesFile.empty() ? std::string(DROVIK_SOURCE_DIR) + "/backend/rules.json" : opt.rulesFile;
  if (std::string error; !backend::LoadRules(rulesFile, &rules, &error)) return Fail("reward rules: " + error), 1;
  std::error_code ec;
  fs::create_directories(opt.outDir, ec);
  if (ec || !fs::is_directory(opt.outDir)) return Fail("cannot make the folder " + opt.outDir), 1;

  const int jobs = std::clamp(opt.jobs > 0 ? opt.jobs : int(std::max(1u, std::thread::hardware_concurrency())), 1,
                              std::max(1, opt.games));
  // Offline: the game's calls fail at once, on a known frame, and never leave the process.
  engine::NetReplay::SetReplaying(true);
  engine::NetReplay::SetOffline(true);
  // No open preference file crosses the fork (an SQLite connection must not
  // be used in two processes); each worker opens a store of its own.
  engine::PreferenceStore::Close();
  void* shared = ::mmap(nullptr, sizeof(GameQueue), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return Fail(std::string("no memory shared with the workers: ") + std::strerror(errno)), 1;
  GameQueue* queue = new (shared) GameQueue;
  struct Unmap {
    void* p;
    ~Unmap() { ::munmap(p, sizeof(GameQueue)); }
  } unmap{shared};
  std::vector<pid_t> pids;
  std::vector<pollfd> fds;
  std::vector<std::string> pending;
  for (int k = 0; k < jobs; ++k) {
    int p[2];
    if (::pipe(p) != 0) return Fail(std::string("no pipe: ") + std::strerror(errno)), 1;
    out.flush();
    pid_t pid = ::fork();
    if (pid < 0) return Fail(std::string("cannot start a process: ") + std::strerror(errno)), 1;
    if (pid == 0) {
      ::close(p[0]);
      for (const pollfd& f : fds) ::close(f.fd);
      RunShare(opt, *queue, p[1]);
    }
    ::close(p[1]);
    pids.push_back(pid);
    fds.push_back({p[0], POLLIN, 0});
    pending.emplace_back();
  }
  std::vector<GameResult> games(size_t(opt.games));
  std::vector<bool> have(size_t(opt.games), false);
  int done = 0, bad = 0, open = jobs;
  char buf[65536];
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[k].fd);
        fds[k].fd = -1;
        --open;
        continue;
      }
      pending[k].append(buf, size_t(n));
      for (size_t nl; (nl = pending[k].find('\n')) != std::string::npos;) {
        GameResult g;
        json j = json::parse(pending[k].substr(0, nl), nullptr, false);
        pending[k].erase(0, nl + 1);
        const uint64_t i = GameResult::FromJson(j, g) ? g.seed - opt.firstSeed : uint64_t(opt.games);
        if (i >= uint64_t(opt.games) || have[i]) {
          ++bad;
          continue;
        }
        games[i] = std::move(g);
        have[i] = true;
        ++done;
        if (opt.progress) std::fprintf(stderr, "\rsimulate: %d/%d games", done, opt.games);
      }
    }
  }
  if (opt.progress) std::fprintf(stderr, "\n");
  bool childrenOk = true;
  for (pid_t pid : pids) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    childrenOk = childrenOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  engine::NetReplay::SetReplaying(false);
  engine::NetReplay::SetOffline(false);
  if (!childrenOk || bad > 0 || done != opt.games)
    return Fail("only " + std::to_string(done) + " of " + std::to_string(opt.games) +
                " games came back from the worker processes"), 1;

  json summary = Summarise(games, rules);
  summary["firstSeed"] = opt.firstSeed;
  summary["jobs"] = jobs;
  summary["bot"] = BotAimName(opt.aim);
  summary["gameSeconds"] = opt.maxSeconds;
  summary["boardModel"] = Quorbex::CurrentBoardModel().name;
  summary["boardVersion"] = Quorbex::CurrentBoardModel().version;
  std::string lines;
  for (const GameResult& g : games) lines += g.ToJson().dump() + "\n";
  const fs::path dir(opt.outDir);
  if (!WriteFile(dir / "summary.json", summary.dump(2) + "\n") || !WriteFile(dir / "games.jsonl", lines)) return 1;
  bool plotsOk = !opt.plots || DrawPlots(dir, games, summary);
  out << "simulate: " << opt.games << " games on " << jobs << " processes; summary in "
      << (dir / "summary.json").string() << "\n";
  return plotsOk ? 0 : 1;
}

}  // namespace app
