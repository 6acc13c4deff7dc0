// Proof of a big merge by replay: honest bot games on the large-pieces board
// are confirmed claim for claim; forged ones (a merge that did not happen, a
// log edited after the fact, another game's log, a bent header) are denied
// with the reason; the proof body reader and the ticket's log digest refuse
// what they must.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/replay_proof.h"
#include "backend/replay_verifier.h"

namespace backend_test {
namespace {

using backend::ProofClaim;
using backend::ProofJob;
using backend::ProofVerdict;

// Used both to record the games and to verify them: a log re-plays only on the board it was played
// on.
constexpr const char* BOARD = "large-pieces";
constexpr double GAME_SECONDS = 40;

// One recorded bot game: the seed a ticket would carry, its log, and the frames on which the
// largest candy was made.
struct Honest {
  std::uint64_t seed = 0;
  std::string log;
  std::vector<int> bigMerges;
};

// The first seeds from 1 whose bot game makes the largest candy.
std::vector<Honest> HonestGames(int count) {
  std::vector<Honest> out;
  // Gives up after seed 20, so fewer than `count` games can come back; the caller has to check the
  // size.
  for (std::uint64_t seed = 1; seed <= 20 && int(out.size()) < count; ++seed) {
    Honest h;
    h.seed = seed;
    h.log = backend::RecordBoardGame(seed, BOARD, GAME_SECONDS, true, &h.bigMerges);
    // Seeds whose log is empty or whose game made no big merge are passed over.
    if (!h.log.empty() && !h.bigMerges.empty()) out.push_back(std::move(h));
  }
  return out;
}

// The frames are taken as they are, whether or not a merge happened there, so forged claims are
// built with it too.
std::vector<ProofClaim> Claims(const std::vector<int>& frames) {
  std::vector<ProofClaim> c;
  for (int f : frames) c.push_back({f, std::string(backend::BIG_MERGE_KIND)});
  return c;
}

// The log with the `n`th line (0: the header) passed through `edit`.
std::string EditLine(const std::string& log, int n, const std::function<std::string(std::string)>& edit) {
  // Expects every line, the last included, to end in a newline. Each one is put back, so the lines
  // not edited come out byte for byte and only line `n` can cause a denial.
  std::string out;
  std::size_t at = 0;
  for (int i = 0; at < log.size(); ++i) {
    std::size_t end = log.find('\n', at);
    std::string line = log.substr(at, end - at);
    out += (i == n ? edit(line) : line) + "\n";
    at = end + 1;
  }
  return out;
}

// Changes the first match only. Without a match the text comes back as it was; a forged case would
// then still be an honest log and fail the test by being confirmed.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  std::size_t p = s.find(from);
  if (p != std::string::npos) s.replace(p, from.size(), to);
  return s;
}

// The number of the first frame line (the header is line 0) holding `text`.
int LineWith(const std::string& log, const std::string& text) {
  std::size_t at = 0;
  for (int i = 0; at < log.size(); ++i) {
    std::size_t end = log.find('\n', at);
    // Frame lines follow the header directly, so the line number returned is also the frame
    // number.
    if (i > 0 && log.substr(at, end - at).find(text) != std::string::npos) return i;
    at = end + 1;
  }
  return -1;
}

TEST(ReplayProofTest, HonestGamesAreConfirmedAndForgedOnesDenied) {
  std::vector<Honest> games = HonestGames(2);
  ASSERT_EQ(games.size(), 2u) << "the bot made no largest candy on the large-pieces board";
  const Honest& a = games[0];
  const Honest& b = games[1];
  const int merge = a.bigMerges.front();
  // A frame where the bot drags the hanging piece (the piece follows the pointer), before the merge.
  const int moveLine = LineWith(a.log, "[\"m\",");
  ASSERT_GT(moveLine, 0);
  ASSERT_LT(moveLine, merge);
  const std::string cut = a.log.substr(0, a.log.rfind('\n', a.log.size() / 2) + 1);

  struct Case {
    const char* name;
    ProofJob job;
    std::string denied;  // empty: confirmed; else a piece of the reason
  };
  const std::vector<Case> cases = {
      {"honest game, every big merge claimed", {a.seed, a.log, Claims(a.bigMerges)}, ""},
      {"another honest game", {b.seed, b.log, Claims(b.bigMerges)}, ""},
      {"honest game, nothing claimed", {a.seed, a.log, {}}, ""},
      {"a merge claimed a second before it happened", {a.seed, a.log, Claims({merge - 60})}, "no largest candy was made at frame"},
      {"a merge claimed on a frame after the real one", {a.seed, a.log, Claims({merge + 1})}, "no largest candy was made at frame"},
      {"a smaller kind claimed", {a.seed, a.log, {{merge, "SoftCandy9"}}}, "is not the largest candy"},
      {"a claim past the log's end", {a.seed, a.log, Claims({backend::MAX_PROOF_FRAMES})}, "past the log's end"},
      {"a drag moved by one pixel",
       {a.seed,
        EditLine(a.log, moveLine,
                 [](std::string l) {
                   std::size_t p = l.find("[\"m\",") + 5;
                   std::size_t comma = l.find(',', p);
                   return l.substr(0, p) + std::to_string(std::stod(l.substr(p, comma - p)) + 1) + l.substr(comma);
                 }),
        Claims(a.bigMerges)},
       "does not match its re-play: frame " + std::to_string(moveLine)},
      {"a frame's board hash rewritten",
       {a.seed,
        EditLine(a.log, merge - 10,
                 [](std::string l) {
                   std::size_t p = l.find("\"h\":\"") + 5;
                   l[p] = l[p] == '0' ? '1' : '0';
                   return l;
                 }),
        Claims(a.bigMerges)},
       "does not match its re-play: frame " + std::to_string(merge - 10)},
      {"the merge count raised in the log",
       {a.seed, EditLine(a.log, 5, [](std::string l) { return Replace(l, "\"merges\":", "\"merges\":1"); }), Claims(a.bigMerges)},
       "does not match its re-play: frame 5"},
      {"a frame's delta changed",
       {a.seed, EditLine(a.log, 30, [](std::string l) { return Replace(l, "\"dt\":0.01666", "\"dt\":0.03666"); }),
        Claims(a.bigMerges)},
       "does not match its re-play"},
      {"another game's log under this ticket", {a.seed, b.log, Claims(b.bigMerges)}, "another game"},
      {"settings changed in the header",
       {a.seed, EditLine(a.log, 0, [](std::string l) { return Replace(l, "\"sets\":[]", "\"sets\":[\"x=1\"]"); }),
        Claims(a.bigMerges)},
       "changes settings"},
      {"another scene", {a.seed, EditLine(a.log, 0, [](std::string l) { return Replace(l, "\"scene\":\"Game\"", "\"scene\":\"Login\""); }), {}},
       "not of the board scene"},
      {"the log cut short", {a.seed, cut, {}}, "no closing line"},
      {"not a log", {a.seed, "hello\n", {}}, "malformed"},
      // A game played on another board re-plays otherwise: its log is refused by name.
      {"a log of board version 2",
       {a.seed, EditLine(a.log, 0, [](std::string l) { return Replace(l, "\"board\":1", "\"board\":2"); }),
        Claims(a.bigMerges)},
       "the log is of board version 2; this server accepts board version 1 only"},
      // A log written before board versions were kept is of the board it was played on, version 1.
      {"a log from before board versions",
       {a.seed, EditLine(a.log, 0, [](std::string l) { return Replace(l, "\"board\":1,", ""); }), Claims(a.bigMerges)},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProofVerdict v = backend::VerifyBoardLog(c.job, BOARD);
    if (c.denied.empty()) {
      EXPECT_TRUE(v.ok) << v.why;
      EXPECT_EQ(v.bigMerges, c.job.seed == a.seed ? a.bigMerges : b.bigMerges);
      EXPECT_GT(v.playedSeconds, 1.0);
      EXPECT_GT(v.cpuSeconds, 0.0);
    } else {
      EXPECT_FALSE(v.ok);
      EXPECT_NE(v.why.find(c.denied), std::string::npos) << v.why;
    }
  }
  // The standard board: the same log does not re-play on it (the board is part of the game).
  ProofVerdict other = backend::VerifyBoardLog({a.seed, a.log, {}}, "");
  EXPECT_FALSE(other.ok);
}

// Feeds ParseProofBody whole bodies: a first line of JSON with the ticket and claims, and after
// its newline the log.
TEST(ReplayProofTest, ProofBodyIsReadOrRefusedWhole) {
  // Only a header, with no frames. It is enough here because the parser hands the log on without
  // re-playing it.
  const std::string log = "{\"drovik_replay\":1}\n";
  struct Case {
    const char* name;
    std::string body;
    const char* refused;  // nullptr: read
  };
  // "no first line" has no newline at all, while "no log" has one with nothing after it. The large
  // frame number, 99999999999, is beyond a 32-bit int and must be refused rather than wrapped into
  // a valid frame.
  const std::vector<Case> cases = {
      {"ticket and claims", "{\"drovik_proof\":1,\"ticket\":\"ab12\",\"claims\":[{\"f\":9,\"kind\":\"SoftCandy10\"}]}\n" + log, nullptr},
      {"no claims", "{\"drovik_proof\":1,\"ticket\":\"ab12\",\"claims\":[]}\n" + log, nullptr},
      {"no first line", "{\"drovik_proof\":1,\"ticket\":\"ab12\",\"claims\":[]}", "no first line"},
      {"not JSON", "nope\n" + log, "not a JSON object"},
      {"other format", "{\"drovik_proof\":2,\"ticket\":\"ab12\",\"claims\":[]}\n" + log, "format 1"},
      {"no ticket", "{\"drovik_proof\":1,\"claims\":[]}\n" + log, "names no ticket"},
      {"ticket with a quote", "{\"drovik_proof\":1,\"ticket\":\"a'b\",\"claims\":[]}\n" + log, "names no ticket"},
      {"claims not a list", "{\"drovik_proof\":1,\"ticket\":\"ab\",\"claims\":{}}\n" + log, "no list of claims"},
      {"frame zero", "{\"drovik_proof\":1,\"ticket\":\"ab\",\"claims\":[{\"f\":0,\"kind\":\"SoftCandy10\"}]}\n" + log, "not a frame number"},
      {"frame too large", "{\"drovik_proof\":1,\"ticket\":\"ab\",\"claims\":[{\"f\":99999999999,\"kind\":\"K\"}]}\n" + log, "not a frame number"},
      {"frame as text", "{\"drovik_proof\":1,\"ticket\":\"ab\",\"claims\":[{\"f\":\"9\",\"kind\":\"K\"}]}\n" + log, "not a frame number"},
      {"no kind", "{\"drovik_proof\":1,\"ticket\":\"ab\",\"claims\":[{\"f\":9}]}\n" + log, "not a kind name"},
      {"one frame twice", "{\"drovik_proof\":1,\"ticket\":\"ab\",\"claims\":[{\"f\":9,\"kind\":\"K\"},{\"f\":9,\"kind\":\"K\"}]}\n" + log, "two claims"},
      {"nested deep", "{\"drovik_proof\":1,\"ticket\":\"ab\",\"claims\":[[[[[[1]]]]]]}\n" + log, "nested too deeply"},
      {"no log", "{\"drovik_proof\":1,\"ticket\":\"ab\",\"claims\":[]}\n", "holds no log"},
      {"too large", std::string(backend::MAX_PROOF_BYTES + 1, 'x'), "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend::ProofBody body;
    std::string why;
    bool ok = backend::ParseProofBody(c.body, &body, &why);
    if (!c.refused) {
      EXPECT_TRUE(ok) << why;
      EXPECT_EQ(body.ticket, "ab12");
      // The log must arrive unchanged, as everything after the first newline.
      EXPECT_EQ(body.log, log);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(why.find(c.refused), std::string::npos) << why;
      // Holds even when the ticket was readable and the error came later, in a claim: a caller
      // never sees a half-filled body.
      EXPECT_TRUE(body.ticket.empty() && body.claims.empty());
    }
  }
  // More claims than a proof may hold.
  std::string many = "{\"drovik_proof\":1,\"ticket\":\"ab\",\"claims\":[";
  // Frames run from 1 and each appears once, because zero and repeated frames are refused on their
  // own account. One claim too many is then the only thing wrong.
  for (std::size_t i = 1; i <= backend::MAX_PROOF_CLAIMS + 1; ++i)
    many += (i > 1 ? "," : "") + std::string("{\"f\":") + std::to_string(i) + ",\"kind\":\"K\"}";
  backend::ProofBody body;
  std::string why;
  EXPECT_FALSE(backend::ParseProofBody(many + "]}\n" + log, &body, &why));
}

// What a ticket remembers of a proven log: the header and the first frames, so that a later
// proof must continue that same game.
TEST(ReplayProofTest, LogPrefixDigestCoversTheHeaderAndTheFirstFrames) {
  const std::string head = "{\"drovik_replay\":1,\"seed\":3}\n";
  const std::string f1 = "{\"dt\":0.1,\"f\":1}\n", f2 = "{\"dt\":0.1,\"f\":2}\n", f3 = "{\"dt\":0.1,\"f\":3}\n";
  std::string d2, d2longer, d2other, d2head, unused;
  int total = 0;
  // Asks for the digest of the first two frames. `total` receives the frames of the whole log, and
  // the closing line is not counted as one.
  ASSERT_TRUE(backend::LogPrefixDigest(head + f1 + f2 + "{\"end\":2}\n", 2, &d2, &total));
  EXPECT_EQ(total, 2);
  // The third frame raises `total` to 3 but lies outside the two frames digested.
  ASSERT_TRUE(backend::LogPrefixDigest(head + f1 + f2 + f3 + "{\"end\":3}\n", 2, &d2longer, &total));
  EXPECT_EQ(total, 3);
  EXPECT_EQ(d2, d2longer) << "a longer log of the same game continues it";
  // This log has no closing line and is still digested: the call does not ask for a finished game.
  ASSERT_TRUE(backend::LogPrefixDigest(head + f1 + f3, 2, &d2other, &total));
  EXPECT_NE(d2, d2other) << "a changed frame";
  ASSERT_TRUE(backend::LogPrefixDigest("{\"drovik_replay\":1,\"seed\":4}\n" + f1 + f2, 2, &d2head, &total));
  EXPECT_NE(d2, d2head) << "a changed header";
  // Two frames are asked for and the log has one. The call fails instead of digesting what there
  // is, so a log shorter than the proven part cannot pass as its continuation.
  EXPECT_FALSE(backend::LogPrefixDigest(head + f1, 2, &unused, &total)) << "a shorter log";
}

}  // namespace
}  // namespace backend_test
