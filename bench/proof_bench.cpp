// Proof of a big merge by replay: how many honest bot games the verifier
// confirms and how many forged ones it denies, and what a proof costs in CPU
// time per minute of play it covers (counter `cpu_ms_per_play_minute`).
//
//   BM_ProofByReplay/N: N honest games on the large-pieces board (each with a
//   big merge, claimed) and N forged ones, a third each of: a merge claimed
//   on a frame where none happened; a log edited after the fact (a drag moved
//   by a pixel, a board hash, a frame's time or merge count changed); another
//   game's log (another player's, under another ticket's seed).
//   BM_ProofCostStandardBoard/N: the cost on the game's own board, N whole bot
//   games (the pieces of a real game, a soft body each), beside the cost of
//   playing the same games headless without a log or check
//   (`plain_play_ms_per_minute`, measured in the same run), and beside the
//   same proofs on every board model (`<model>_cpu_ms_per_play_minute` and
//   `<model>_over_ring`, against today's "ring", board version 1).
//   BM_ProofFromRecord: what the server's proof call costs (its CPU, the
//   re-play in process) for one whole game of the bot that aims, proven
//   fresh, against playing that game headless (`fresh_over_play`), and then
//   the same proof sent again, answered from the record without a re-play
//   (`record_answer_ms`, the mean of 200).
//   BM_ProofAimedGames/N: N whole games of the bot that aims like a player, on
//   the game's own board, where it makes the largest candy; each big merge is
//   proven as the game proves it (the log up to that frame, every merge so far
//   claimed), and the same proof with its newest claim one frame early is
//   denied. The CPU of all proofs of a game over its minutes of play is what
//   a server pays for a player (a later proof re-plays the game from its start).
//
// N comes from DROVIK_PROOF_GAMES, DROVIK_PROOF_STANDARD_GAMES and
// DROVIK_PROOF_AIMED_GAMES (defaults 20, 2 and 2); scripts/verify-bench runs
// 1000, 5 and 10 on the release build.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <time.h>

#include <filesystem>
#include <unistd.h>

#include "app/simulate.h"
#include "backend/proof_endpoints.h"
#include "backend/replay_proof.h"
#include "backend/sqlite_storage.h"
#include "backend/replay_verifier.h"
#include "engine/platform/settings.h"
#include "game/server/web_data_manager.h"
#include "sim/board/board_model.h"

namespace {

constexpr const char* LARGE = "large-pieces";

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU milliseconds per minute of play: `cpu` seconds over `played` seconds of game time.
double MsPerPlayMinute(double cpu, double played) { return played > 0 ? cpu * 1000 / (played / 60) : 0; }

// A count from the environment (scripts/verify-bench sets them), else `fallback`.
int Count(const char* name, int fallback) {
  const char* v = std::getenv(name);
  int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

struct Game {
  std::uint64_t seed = 0;
  std::string log;
  std::vector<int> merges;
};

std::vector<backend::ProofClaim> Claims(const std::vector<int>& frames) {
  std::vector<backend::ProofClaim> c;
  for (int f : frames) c.push_back({f, std::string(backend::BIG_MERGE_KIND)});
  return c;
}

// Line `n` of the log (0: the header) passed through `edit`.
template <class Edit>
std::string EditLine(const std::string& log, int n, Edit edit) {
  std::size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; ++i) at = log.find('\n', at) + 1;
  std::size_t end = log.find('\n', at);
  return log.substr(0, at) + edit(log.substr(at, end - at)) + log.substr(end);
}

// The frame lines holding a drag of the hanging piece.
std::vector<int> DragLines(const std::string& log, int before) {
  std::vector<int> out;
  std::size_t at = 0;
  for (int i = 0; at < log.size() && i < before; ++i) {
    std::size_t end = log.find('\n', at);
    // A drag in the middle of the screen, where the hanging piece follows the pointer (beyond
    // the board's walls it stops, and a pointer moved there changes nothing in the game).
    std::string line = log.substr(at, end - at);
    std::size_t p = line.find("[\"m\",");
    if (i > 0 && p != std::string::npos) {
      double x = std::stod(line.substr(p + 5));
      if (x > 450 * 0.3 && x < 450 * 0.7) out.push_back(i);
    }
    at = end + 1;
  }
  return out;
}

// A forged copy of game `i` (of `games`); `kind` 0, 1, 2 as in the header.
backend::ProofJob Forged(const std::vector<Game>& games, std::size_t i) {
  const Game& g = games[i];
  const int merge = g.merges.front();
  switch (i % 3) {
    case 0: {  // a merge that did not happen: anywhere from 1 to 120 frames off the real one
      const int off = 1 + int(i / 3 % 120);
      return {g.seed, g.log, Claims({merge > off ? merge - off : merge + off})};
    }
    case 1: {  // edited after the fact
      std::string log;
      switch (i / 3 % 4) {
        case 0: {
          std::vector<int> drags = DragLines(g.log, merge);
          const int line = drags.empty() ? 1 : drags[(i / 12) % drags.size()];
          log = EditLine(g.log, line, [](std::string l) {
            std::size_t p = l.find("[\"m\",");
            if (p == std::string::npos) return l;
            p += 5;
            std::size_t comma = l.find(',', p);
            return l.substr(0, p) + std::to_string(std::stod(l.substr(p, comma - p)) + 1) + l.substr(comma);
          });
          break;
        }
        case 1:
          log = EditLine(g.log, 1 + int(i % size_t(merge)), [](std::string l) {
            std::size_t p = l.find("\"h\":\"") + 5;
            l[p] = l[p] == '0' ? '1' : '0';
            return l;
          });
          break;
        case 2:
          // Three physics steps instead of one on a frame while pieces move, shortly before the merge.
          log = EditLine(g.log, std::max(1, merge - 1 - int(i / 12 % 30)), [](std::string l) {
            std::size_t p = l.find("\"dt\":") + 5;
            return l.substr(0, p) + "0.05" + l.substr(l.find(',', p));
          });
          break;
        default:
          log = EditLine(g.log, 1 + int(i % size_t(merge)), [](std::string l) {
            std::size_t p = l.find("\"merges\":") + 9;
            return l.substr(0, p) + "9" + l.substr(p);
          });
      }
      return {g.seed, log, Claims(g.merges)};
    }
    default:  // another player's game under this ticket's seed
      return {g.seed, games[(i + 1) % games.size()].log, Claims(games[(i + 1) % games.size()].merges)};
  }
}

void BM_ProofByReplay(benchmark::State& state) {
  WebDataManager::InstallLoginOnGameStart(false);
  const int n = Count("DROVIK_PROOF_GAMES", int(state.range(0)));
  for (auto _ : state) {
    std::vector<Game> games;
    int skipped = 0;
    for (std::uint64_t seed = 1; int(games.size()) < n && seed < std::uint64_t(n) * 4 + 100; ++seed) {
      Game g;
      g.seed = seed;
      g.log = backend::RecordBoardGame(seed, LARGE, 60, true, &g.merges);
      if (g.merges.empty()) ++skipped;
      else games.push_back(std::move(g));
    }
    int confirmed = 0, denied = 0, forged = 0;
    double cpu = 0, played = 0;
    std::string firstMiss;
    for (const Game& g : games) {
      backend::ProofVerdict v = backend::VerifyBoardLog({g.seed, g.log, Claims(g.merges)}, LARGE);
      confirmed += v.ok;
      if (!v.ok && firstMiss.empty()) firstMiss = "seed " + std::to_string(g.seed) + ": " + v.why;
      cpu += v.cpuSeconds;
      played += v.playedSeconds;
    }
    std::string firstPass;
    for (std::size_t i = 0; i < games.size(); ++i) {
      backend::ProofVerdict v = backend::VerifyBoardLog(Forged(games, i), LARGE);
      ++forged;
      denied += !v.ok;
      if (v.ok && firstPass.empty()) firstPass = "forged case " + std::to_string(i) + " (kind " + std::to_string(i % 3) + ")";
    }
    state.counters["honest"] = double(games.size());
    state.counters["honest_confirmed"] = confirmed;
    state.counters["seeds_without_big_merge"] = skipped;
    state.counters["forged"] = forged;
    state.counters["forged_denied"] = denied;
    state.counters["play_minutes"] = played / 60;
    state.counters["cpu_ms_per_play_minute"] = MsPerPlayMinute(cpu, played);
    std::fprintf(stderr, "proof: %d of %zu honest confirmed, %d of %d forged denied; %.1f min of play, %.1f ms CPU per minute%s%s\n",
                 confirmed, games.size(), denied, forged, played / 60, MsPerPlayMinute(cpu, played),
                 firstMiss.empty() ? "" : ("; first honest denied: " + firstMiss).c_str(),
                 firstPass.empty() ? "" : ("; first forged confirmed: " + firstPass).c_str());
  }
  WebDataManager::InstallLoginOnGameStart(true);
}
BENCHMARK(BM_ProofByReplay)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

struct StandardCost {
  double cpu = 0, played = 0, plainCpu = 0, plainPlayed = 0;
  int confirmed = 0;
};

// N whole games on `model` ("ring": board version 1, the game's; "light":
// version 2), each proven and each played again without a log or check.
StandardCost ProveStandardGames(const char* model, int n) {
  engine::Settings::Set("board.model", model);
  StandardCost c;
  for (int i = 1; i <= n; ++i) {
    // The same game played without a log or a check: what the board itself costs.
    const double before = CpuSeconds();
    app::GameResult plain = app::PlayBoardGame(std::uint64_t(i), 600);
    c.plainCpu += CpuSeconds() - before;
    c.plainPlayed += plain.length;
    std::vector<int> merges;
    std::string log = backend::RecordBoardGame(std::uint64_t(i), "", 600, false, &merges);
    backend::ProofVerdict v = backend::VerifyBoardLog({std::uint64_t(i), log, Claims(merges)}, "");
    c.confirmed += v.ok;
    c.cpu += v.cpuSeconds;
    c.played += v.playedSeconds;
  }
  engine::Settings::Set("board.model", Quorbex::GameBoardModel().name);
  return c;
}

void BM_ProofCostStandardBoard(benchmark::State& state) {
  WebDataManager::InstallLoginOnGameStart(false);
  const int n = Count("DROVIK_PROOF_STANDARD_GAMES", int(state.range(0)));
  for (auto _ : state) {
    // Every board model in the same run, today's ("ring") first; the
    // counters without a model's name are the game's own model.
    double ringMs = 0;
    for (const Quorbex::BoardModel* model : Quorbex::BoardModels()) {
      const StandardCost c = ProveStandardGames(model->name, n);
      const double ms = MsPerPlayMinute(c.cpu, c.played);
      if (model == Quorbex::BoardModels().front()) ringMs = ms;
      const std::string name = model->name;
      state.counters[name + "_cpu_ms_per_play_minute"] = ms;
      state.counters[name + "_over_ring"] = ringMs > 0 ? ms / ringMs : 0;
      const double plainPerMinute = MsPerPlayMinute(c.plainCpu, c.plainPlayed);
      if (model == &Quorbex::GameBoardModel()) {
        state.counters["games"] = n;
        state.counters["confirmed"] = c.confirmed;
        state.counters["play_minutes"] = c.played / 60;
        state.counters["cpu_ms_per_play_minute"] = ms;
        state.counters["plain_play_ms_per_minute"] = plainPerMinute;
      }
      std::fprintf(stderr,
                   "proof, standard board, model %s (board version %d%s): %d of %d games re-played; %.1f min of "
                   "play, %.1f ms CPU per minute, %.2f of ring's (the same games played without a check: %.1f ms "
                   "per minute)\n",
                   model->name, model->version, model == &Quorbex::GameBoardModel() ? ", the game's" : "",
                   c.confirmed, n, c.played / 60, ms, ringMs > 0 ? ms / ringMs : 0, plainPerMinute);
    }
  }
  WebDataManager::InstallLoginOnGameStart(true);
}
BENCHMARK(BM_ProofCostStandardBoard)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

// The header and the first `frames` frame lines of a log: what the game sends
// when the board counts a pass on that frame.
std::string LogUpTo(const std::string& log, int frames) {
  std::size_t at = 0;
  for (int i = 0; i <= frames && at < log.size(); ++i) at = log.find('\n', at) + 1;
  return log.substr(0, at) + "{\"end\":" + std::to_string(frames) + "}\n";
}

void BM_ProofAimedGames(benchmark::State& state) {
  WebDataManager::InstallLoginOnGameStart(false);
  const int n = Count("DROVIK_PROOF_AIMED_GAMES", int(state.range(0)));
  for (auto _ : state) {
    double cpu = 0, played = 0, longest = 0;
    int merges = 0, confirmed = 0, forged = 0, denied = 0, withMerge = 0;
    std::string firstMiss, firstPass;
    for (int i = 1; i <= n; ++i) {
      std::vector<int> frames;
      const std::string log = backend::RecordBoardGame(std::uint64_t(i), "", 3600, false, &frames, app::BotAim::SameKind);
      const int lines = int(std::count(log.begin(), log.end(), '\n')) - 1;
      played += lines * double(1.f / 60.f);
      withMerge += !frames.empty();
      std::vector<int> claimed;
      for (int f : frames) {
        claimed.push_back(f);
        ++merges;
        backend::ProofVerdict v = backend::VerifyBoardLog({std::uint64_t(i), LogUpTo(log, f), Claims(claimed)}, "");
        confirmed += v.ok;
        cpu += v.cpuSeconds;
        longest = std::max(longest, v.cpuSeconds);
        if (!v.ok && firstMiss.empty()) firstMiss = "seed " + std::to_string(i) + " frame " + std::to_string(f) + ": " + v.why;
        std::vector<int> early = claimed;
        early.back() -= 1;
        backend::ProofVerdict w = backend::VerifyBoardLog({std::uint64_t(i), LogUpTo(log, f), Claims(early)}, "");
        ++forged;
        denied += !w.ok;
        if (w.ok && firstPass.empty()) firstPass = "seed " + std::to_string(i) + " frame " + std::to_string(f);
      }
    }
    state.counters["games"] = n;
    state.counters["games_with_big_merge"] = withMerge;
    state.counters["big_merges"] = merges;
    state.counters["confirmed"] = confirmed;
    state.counters["forged_denied"] = denied;
    state.counters["play_minutes"] = played / 60;
    state.counters["cpu_ms_per_play_minute"] = MsPerPlayMinute(cpu, played);
    state.counters["longest_proof_s"] = longest;
    std::fprintf(stderr,
                 "proof, aiming bot on the game's own board: %d games (%d with a big merge), %.1f min of play; "
                 "%d of %d big merges confirmed, %d of %d claimed a frame early denied; %.1f ms CPU per minute of "
                 "play for all of a game's proofs, longest proof %.1f s%s%s\n",
                 n, withMerge, played / 60, confirmed, merges, denied, forged,
                 MsPerPlayMinute(cpu, played), longest,
                 firstMiss.empty() ? "" : ("; first honest denied: " + firstMiss).c_str(),
                 firstPass.empty() ? "" : ("; first forged confirmed: " + firstPass).c_str());
  }
  WebDataManager::InstallLoginOnGameStart(true);
}
BENCHMARK(BM_ProofAimedGames)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

// The re-play in this process (the server hands it to a verifier process; the CPU is the same).
struct InProcessChecker final : backend::ProofChecker {
  backend::ProofVerdict Check(const backend::ProofJob& job) override { return backend::VerifyBoardLog(job, ""); }
};

void BM_ProofFromRecord(benchmark::State& state) {
  WebDataManager::InstallLoginOnGameStart(false);
  for (auto _ : state) {
    // The first seed whose game has a big merge (most have).
    std::uint64_t seed = 0;
    std::vector<int> frames;
    std::string log;
    while (frames.empty() && seed < 10) log = backend::RecordBoardGame(++seed, "", 3600, false, &frames, app::BotAim::SameKind);
    double before = CpuSeconds();
    app::GameResult plain = app::PlayBoardGame(seed, 3600, app::BotAim::SameKind);
    const double playCpu = CpuSeconds() - before;

    const auto dir = std::filesystem::temp_directory_path() / ("drovik-proof-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string error;
    auto storage = backend::SqliteStorage::Open((dir / "bench.sqlite").string(), &error);
    const backend::UnixSeconds now = 1767225600;
    const std::int64_t player = storage->FindOrCreatePlayer("bench-player", now);
    backend::EconomyRules rules;
    InProcessChecker checker;
    protocol::Params none;
    backend::Call call{*storage, rules, player, none, now, rules.Day(now), &checker};
    backend::Reply ticket = backend::IssueReplayTicket(call);
    // The ticket's seed is the server's; the bench plays its own seed, so the ticket is pointed at it.
    backend::ReplayTicket t = *storage->FindTicket(ticket.records.at("ticket").get<std::string>());
    t.seed = seed;
    t.id += "b";
    storage->IssueTicket(t);
    nlohmann::json claims = nlohmann::json::array();
    for (int f : frames) claims.push_back({{"f", f}, {"kind", std::string(backend::BIG_MERGE_KIND)}});
    const std::string body = nlohmann::json{{"drovik_proof", 1}, {"ticket", t.id}, {"claims", claims}}.dump() + "\n" + log;

    before = CpuSeconds();
    backend::Reply fresh = backend::ProveReplay(call, body);
    const double freshCpu = CpuSeconds() - before;
    constexpr int AGAIN = 200;
    int fromRecord = 0;
    before = CpuSeconds();
    for (int i = 0; i < AGAIN; ++i) fromRecord += backend::ProveReplay(call, body).records.value("fromRecord", false);
    const double recordCpu = (CpuSeconds() - before) / AGAIN;
    storage.reset();
    std::filesystem::remove_all(dir);

    state.counters["seed"] = double(seed);
    state.counters["play_minutes"] = plain.length / 60;
    state.counters["big_merges"] = double(frames.size());
    state.counters["fresh_confirmed"] = fresh.code == 6000;
    state.counters["fresh_over_play"] = playCpu > 0 ? freshCpu / playCpu : 0;
    state.counters["answered_from_record"] = fromRecord;
    state.counters["record_answer_ms"] = recordCpu * 1000;
    std::fprintf(stderr,
                 "proof from the record: a %.1f-minute game (%zu big merges, %.1f MB of log) proven fresh in %.0f ms CPU "
                 "(%.2f times playing it, %.0f ms), %s; sent again %d times, %d answered from the record, %.3f ms CPU each\n",
                 plain.length / 60, frames.size(), double(body.size()) / 1e6, freshCpu * 1000,
                 playCpu > 0 ? freshCpu / playCpu : 0.0, playCpu * 1000, fresh.code == 6000 ? "confirmed" : fresh.msg.c_str(),
                 AGAIN, fromRecord, recordCpu * 1000);
  }
  WebDataManager::InstallLoginOnGameStart(true);
}
BENCHMARK(BM_ProofFromRecord)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
