// Nothing pays without play, against the real drovik-server with every check on: replays
// verified (its verifier processes), the shipped rules file, and the simulated ad network (a
// drovik-server --ad-network process) confirming videos to it. One row per attack, each with the
// money it paid (0 for every one) and the server's refusal; the honest rows (a proven game, its
// stage claims, a watched video) pay exactly what the rules say.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <future>

#include "tests/backend/backend_fixture.h"
#include "tests/backend/server_process.h"

#include "backend/ad_confirmation.h"
#include "backend/ad_network.h"
#include "sim/economy/economy.h"
#include "backend/endpoints.h"
#include "backend/proof_endpoints.h"
#include "backend/proof_gate.h"
#include "backend/replay_proof.h"
#include "backend/replay_verifier.h"
#include "backend/request_check.h"
#include "tests/support/spawn.h"

namespace backend_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* BOARD = "large-pieces";

std::string ProofText(const std::string& ticket, const std::vector<int>& frames, const std::string& log) {
  nlohmann::json claims = nlohmann::json::array();
  for (int f : frames) claims.push_back({{"f", f}, {"kind", std::string(backend::BIG_MERGE_KIND)}});
  return nlohmann::json{{"drovik_proof", 1}, {"ticket", ticket}, {"claims", claims}}.dump() + "\n" + log;
}

Forge ProofForge(std::string body) {
  return Forge().Body(std::move(body)).ContentType(std::string(backend::PROOF_CONTENT_TYPE));
}

// The ad network as its own process, confirming videos to the game server at `callback`.
struct NetworkProcess {
  pid_t pid = -1;
  int port = 0;
  fs::path err;
  NetworkProcess(const fs::path& dir, const fs::path& key, const std::string& callback) : err(dir / "network.err") {
    const fs::path portFile = dir / "network.port";
    pid = testing_support::Spawn({DROVIK_SERVER_EXE, "--ad-network", "--port", "0", "--ad-key", key.string(),
                                  "--ad-callback", callback, "--ad-video-seconds", "1", "--quiet", "--port-file",
                                  portFile.string()},
                                 err.string());
    for (int i = 0; i < 1000 && port == 0; ++i) {
      std::ifstream in(portFile);
      if (!(in >> port)) port = 0;
      if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~NetworkProcess() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  nlohmann::json Get(const std::string& path, const protocol::Params& params) const {
    httplib::Client http("127.0.0.1", port);
    auto res = http.Get((path + "?" + protocol::EncodeParams(params)).c_str());
    return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
  }
};

// A proof request that holds its place at the server: the headers and the first part of the
// body are sent, the rest only when Finish() is called (the server is reading it meanwhile).
class HeldProof {
 public:
  // `sent`: how much of the body goes at once (half by default; 0: the head alone).
  HeldProof(int port, const SignedClient& c, std::int64_t nonce, const std::string& body, double sent = 0.5)
      : rest_(body.substr(static_cast<std::size_t>(body.size() * sent))) {
    protocol::Params query{{"pn", PACKAGE}, {"v", std::string(protocol::kVersion)}};
    const std::string nc = protocol::NonceText(nonce), ts = protocol::TimestampText(protocol::UnixSecondsNow());
    const std::string head =
        "POST " + std::string(backend::kProofPath) + "?" + protocol::EncodeParams(query) +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-ndjson\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\nts: " + ts + "\r\nnc: " + nc +
        "\r\nsg: " + protocol::Signature(nc, ts, query, c.keyText) + "\r\nAuthorization: " +
        std::string(protocol::kBearerPrefix) + c.token + "\r\n\r\n" + body.substr(0, body.size() - rest_.size());
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval wait{60, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
          ::send(fd_, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
  }
  ~HeldProof() { ::close(fd_); }
  // Sends the rest and gives the envelope's code.
  int Finish() {
    if (!ok_ || ::send(fd_, rest_.data(), rest_.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(rest_.size())) return -1;
    return Answer();
  }
  // The envelope's code of an answer given before the rest of the body was sent (a refusal).
  int Answer() {
    if (!ok_) return -1;
    std::string reply;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) > 0;) {
      reply.append(buf, static_cast<std::size_t>(n));
      std::size_t at = reply.find("\r\n\r\n");
      if (at != std::string::npos && nlohmann::json::accept(reply.substr(at + 4))) break;
    }
    std::size_t at = reply.find("\r\n\r\n");
    auto j = nlohmann::json::parse(at == std::string::npos ? "" : reply.substr(at + 4), nullptr, false);
    return j.is_object() ? j.value("code", -1) : -1;
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
  std::string rest_;
};

class AttackTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A refused proof's connection is closed with its body unsent: writing the rest must fail
    // as an error, not end the test program.
    ::signal(SIGPIPE, SIG_IGN);
    dir = fs::temp_directory_path() / ("drovik-attacks-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string why;
    const std::string rulesFile = std::string(DROVIK_SOURCE_DIR) + "/backend/rules.json";
    ASSERT_TRUE(backend::LoadRules(rulesFile, &rules, &why)) << why;
    networkKey = backend::AdKey::Generate();
    ASSERT_TRUE(networkKey->WritePrivate((dir / "ad.key").string(), &why) &&
                networkKey->WritePublic((dir / "ad.pub").string(), &why))
        << why;
    server = std::make_unique<ServerProcess>((dir / "attacks.sqlite").string(), dir, "server",
                                             std::vector<std::string>{"--verify-replays", "--verify-workers", "1",
                                                                      "--verify-queue", "1", "--proof-board", BOARD,
                                                                      "--rules", rulesFile, "--ad-network-key",
                                                                      (dir / "ad.pub").string()});
    ASSERT_GT(server->port, 0) << server->Errors();
    network = std::make_unique<NetworkProcess>(dir, dir / "ad.key", "http://127.0.0.1:" + std::to_string(server->port));
    ASSERT_GT(network->port, 0);
  }
  void TearDown() override {
    network.reset();
    server.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  SignedClient Player(const std::string& code) {
    SignedClient c(server->port);
    EXPECT_EQ(c.Login(code).code, protocol::kCodeSuccess);
    return c;
  }
  static backend::Money Balance(SignedClient& c) {
    return static_cast<backend::Money>(c.Get("/account/info").records.value("coinTotal", -1.0));
  }
  static std::string Id(SignedClient& c) { return c.Get("/user/info").records.value("id", ""); }

  // A ticket and a game of its seed on the test board with at least `merges` big merges.
  struct Game {
    std::string ticket, log;
    std::vector<int> merges;
  };
  Game Play(SignedClient& c, std::size_t merges, double seconds = 90) {
    Game g;
    for (int tries = 0; tries < 6 && g.merges.size() < merges; ++tries) {
      Reply t = c.Get(std::string(backend::kTicketPath));
      EXPECT_EQ(t.code, protocol::kCodeSuccess) << t.msg;
      g.ticket = t.records.value("ticket", "");
      g.merges.clear();
      g.log = backend::RecordBoardGame(t.records.value("seed", std::uint64_t(1)), BOARD, seconds, false, &g.merges);
    }
    EXPECT_GE(g.merges.size(), merges) << "no game with enough big merges";
    return g;
  }
  // A video watched to its end at `placement` for `user`: the network confirms it to the server.
  bool WatchVideo(const std::string& user, std::string_view placement) {
    nlohmann::json shown = network->Get(std::string(backend::kAdShowPath), {{"user", user}, {"placement", std::string(placement)}});
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the video runs its second
    nlohmann::json done = network->Get(std::string(backend::kAdCompletePath), {{"view", shown.value("view", "")}});
    return done.value("ok", false);
  }
  int Callback(const backend::AdConfirmation& c) {
    httplib::Client http("127.0.0.1", server->port);
    auto res = http.Get((std::string(backend::kAdCallbackPath) + "?" + protocol::EncodeParams(c.ToParams())).c_str());
    auto j = res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    return j.is_object() ? j.value("code", -1) : -1;
  }
  backend::AdConfirmation Signed(const std::string& user, std::string_view placement, const std::string& trans,
                                 const backend::AdKey& key) {
    backend::AdConfirmation c{user, std::string(placement), "1", trans, protocol::UnixSecondsNow(), ""};
    c.signature = key.Sign(c.SignedText());
    return c;
  }

  // A second client of the same session (a login would end the first one's).
  SignedClient Twin(const SignedClient& c) {
    SignedClient twin(server->port);
    twin.token = c.token;
    twin.keyText = c.keyText;
    return twin;
  }
  // Until the server has taken the place of the player's held proof: a probe of the same player
  // is then refused before its body is read (a probe that comes first is refused for its ticket).
  static void WaitHeld(SignedClient& twin) {
    for (int i = 0; i < 500; ++i) {
      // A probe takes a place while it is answered: it waits first, so it rarely comes before.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (twin.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText("probe", {}, "x\n"))).code ==
          backend::CODE_PROOF_IN_FLIGHT)
        return;
    }
    ADD_FAILURE() << "the held proof never took its place";
  }

  struct Row {
    std::string attack;
    std::function<Reply()> call;
    int code;  // the refusal the server answers
  };
  // Runs each row and checks its answer and that it paid nothing to `who`.
  void Attacks(SignedClient& who, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      const backend::Money before = Balance(who);
      Reply reply = r.call();
      EXPECT_EQ(reply.code, r.code) << r.attack << ": " << reply.msg;
      EXPECT_EQ(Balance(who) - before, 0) << r.attack << " paid money";
    }
  }

  fs::path dir;
  backend::EconomyRules rules;
  std::unique_ptr<backend::AdKey> networkKey;
  std::unique_ptr<ServerProcess> server;
  std::unique_ptr<NetworkProcess> network;
};

TEST_F(AttackTableTest, NothingPaysWithoutPlayAndHonestPlayPaysWhatTheRulesSay) {
  SignedClient a = Player("attacker-a");
  const std::string idA = Id(a);
  const auto clear = [&](const std::string& amount) { return a.Get("/pass/clear/reward", {{"amount", amount}}); };

  // ---- Without play ----
  Attacks(a, {
      {"a pass reward without a big merge", [&] { return a.Get("/pass/reward", {{"passNum", "1"}}); }, backend::CODE_STAGE_NOT_REACHED},
      {"a top band named without play", [&] { return a.Get("/pass/reward", {{"passNum", "30"}}); }, backend::CODE_STAGE_NOT_REACHED},
      {"a doubled pass reward without play or video", [&] { return a.Get("/pass/reward", {{"passNum", "1"}, {"type", "ad"}}); },
       backend::CODE_STAGE_NOT_REACHED},
      {"a red envelope without play", [&] { return a.Get("/redPacket/reward", {{"bizCode", "Turntable"}}); }, backend::CODE_LIMIT_REACHED},
      {"a red envelope's video without a video", [&] { return a.Get("/redPacket/reward", {{"type", "ad"}, {"bizCode", "Turntable"}}); },
       backend::CODE_NO_AD_CONFIRMATION},
      {"the turntable without play", [&] { return a.Post("/turntable/cash/open", {{"times", "1"}, {"code", "Turntable"}, {"type", "cash"}}); },
       backend::CODE_LIMIT_REACHED},
      {"the lucky draw without play", [&] { return a.Get("/luckDraw/draw", {{"drawType", "luckyDraw"}, {"frequencySignal", "false"}}); },
       backend::CODE_LIMIT_REACHED},
      {"a clear reward of a chosen amount", [&] { return clear("1000"); }, protocol::kCodeBadParameter},
      {"a clear reward of the server's amount without play", [&] { return clear(std::to_string(rules.clearRewardAmount)); },
       backend::CODE_LIMIT_REACHED},
      {"an eightieth day without passes", [&] { return a.Get("/times/add/eightieth", {{"type", "pass_80"}}); },
       backend::CODE_NOT_ENOUGH_PASSES},
      {"a withdrawal without money", [&] { return a.Get("/account/withdraw/create", {{"withdrawCode", rules.withdrawOptions.front().code}, {"captchaValue", "no"}}); },
       backend::CODE_GATES_NOT_MET},
  });
  // Sixty passes reported without a merge count nothing.
  for (int i = 0; i < 60; ++i) a.Get("/pass/add/num");
  EXPECT_LE(a.Get("/pass/get/num").records.value("passNumToday", -1), backend::UNPROVEN_PASSES_SHOWN)
      << "reported passes are shown only a little ahead of the proven ones";
  Attacks(a, {{"a stage of the reported passes", [&] { return a.Get("/pass/reward", {{"passNum", "1"}}); },
               backend::CODE_STAGE_NOT_REACHED}});

  // ---- The new player's gift: once, the rules' amount ----
  {
    const backend::Money before = Balance(a);
    Reply gift = a.Get("/gift/newPlayer");
    ASSERT_EQ(gift.code, protocol::kCodeSuccess) << gift.msg;
    EXPECT_EQ(Balance(a) - before, rules.newPlayerGift);
  }

  // ---- A proven game and its stage claims: exactly the rules' amounts ----
  // A short game: its passes earn fewer turntable openings than the day's cap.
  Game g = Play(a, 2, 20);
  ASSERT_GE(g.merges.size(), 2u);
  Reply proof = a.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(g.ticket, g.merges, g.log)));
  ASSERT_EQ(proof.code, protocol::kCodeSuccess) << proof.msg << "\n" << server->Errors();
  EXPECT_EQ(proof.records.value("added", -1), int(g.merges.size()));
  const int proven = int(g.merges.size());
  EXPECT_EQ(a.Get("/pass/get/num").records.value("passNumToday", -1), proven);
  for (int stage = 1; stage <= 2; ++stage) {
    const backend::Money before = Balance(a);
    Reply paid = a.Get("/pass/reward", {{"passNum", std::to_string(stage)}});
    ASSERT_EQ(paid.code, protocol::kCodeSuccess) << paid.msg;
    const backend::Money expected = backend::PassReward(rules, stage, before, false);
    EXPECT_EQ(paid.records.value("amount", ""), std::to_string(expected));
    EXPECT_EQ(Balance(a) - before, expected) << "stage " << stage;
  }

  // ---- A watched video doubles one stage, once ----
  Attacks(a, {
      {"a doubled stage without a video", [&] { return a.Get("/pass/reward", {{"passNum", "1"}, {"type", "ad"}}); },
       backend::CODE_NO_AD_CONFIRMATION},
  });
  ASSERT_TRUE(WatchVideo(idA, backend::AD_PLACEMENT_PASS_DOUBLE)) << network->err;
  {
    const backend::Money before = Balance(a);
    Reply doubled = a.Get("/pass/reward", {{"passNum", "1"}, {"type", "ad"}});
    ASSERT_EQ(doubled.code, protocol::kCodeSuccess) << doubled.msg;
    EXPECT_EQ(Balance(a) - before, backend::PassReward(rules, 1, before, true));
  }

  // ---- With play behind them: what the day's passes earn, and no more ----
  {
    const backend::Money before = Balance(a);
    ASSERT_LT(proven, rules.turntableDailyCap);
    for (int i = 0; i < proven; ++i)
      EXPECT_EQ(a.Post("/turntable/cash/open", {{"times", "1"}, {"code", "Turntable"}, {"type", "cash"}}).code, 6000);
    EXPECT_EQ(Balance(a) - before, proven * rules.turntableAmount);
  }

  // ---- Attacks with play behind them ----
  SignedClient b = Player("attacker-b");
  const std::string idB = Id(b);
  auto otherKey = backend::AdKey::Generate();
  const backend::AdConfirmation real = Signed(idA, backend::AD_PLACEMENT_RED_PACKET, "trans-real", *networkKey);
  // A video's confirmation as the network sends it pays the red envelope's video once.
  {
    ASSERT_EQ(Callback(real), protocol::kCodeSuccess);
    const backend::Money before = Balance(a);
    EXPECT_EQ(a.Get("/redPacket/reward", {{"type", "ad"}, {"bizCode", "Turntable"}}).code, protocol::kCodeSuccess);
    EXPECT_EQ(Balance(a) - before, rules.redPacketAmount * rules.adMultiplier);
  }
  Attacks(a, {
      {"a stage claimed twice", [&] { return a.Get("/pass/reward", {{"passNum", "1"}}); }, backend::CODE_ALREADY_PAID},
      {"a stage beyond the proven passes", [&] { return a.Get("/pass/reward", {{"passNum", std::to_string(proven + 1)}}); },
       backend::CODE_STAGE_NOT_REACHED},
      {"a stage doubled twice", [&] { return a.Get("/pass/reward", {{"passNum", "1"}, {"type", "ad"}}); }, backend::CODE_ALREADY_PAID},
      {"the new player's gift twice", [&] { return a.Get("/gift/newPlayer"); }, backend::CODE_ALREADY_PAID},
      {"the turntable past what the passes earned",
       [&] { return a.Post("/turntable/cash/open", {{"times", "1"}, {"code", "Turntable"}, {"type", "cash"}}); },
       backend::CODE_LIMIT_REACHED},
      {"a proof sent twice", [&] {
         Reply r = a.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(g.ticket, g.merges, g.log)));
         EXPECT_TRUE(r.records.value("fromRecord", false)) << "answered from the record";
         EXPECT_EQ(r.records.value("added", -1), 0);
         EXPECT_EQ(a.Get("/pass/reward", {{"passNum", std::to_string(proven + 1)}}).code, backend::CODE_STAGE_NOT_REACHED);
         return r;
       }, protocol::kCodeSuccess},
      {"a forged video confirmation", [&] {
         EXPECT_EQ(Callback(Signed(idA, backend::AD_PLACEMENT_RED_PACKET, "trans-forged", *otherKey)),
                   backend::CODE_AD_CONFIRMATION_REFUSED);
         return a.Get("/redPacket/reward", {{"type", "ad"}, {"bizCode", "Turntable"}});
       }, backend::CODE_NO_AD_CONFIRMATION},
      {"another player's video", [&] {
         EXPECT_TRUE(WatchVideo(idB, backend::AD_PLACEMENT_RED_PACKET));
         return a.Get("/redPacket/reward", {{"type", "ad"}, {"bizCode", "Turntable"}});
       }, backend::CODE_NO_AD_CONFIRMATION},
      {"a video confirmation replayed", [&] {
         EXPECT_EQ(Callback(real), backend::CODE_AD_CONFIRMATION_REFUSED);
         return a.Get("/redPacket/reward", {{"type", "ad"}, {"bizCode", "Turntable"}});
       }, backend::CODE_NO_AD_CONFIRMATION},
  });
}

TEST_F(AttackTableTest, ProofsCostWhatPlayEarns) {
  // More tickets than a day allows.
  SignedClient t = Player("tickets");
  for (int i = 0; i < rules.replayTicketDailyCap; ++i) ASSERT_EQ(t.Get(std::string(backend::kTicketPath)).code, 6000) << i;
  Attacks(t, {{"more tickets than the day's limit", [&] { return t.Get(std::string(backend::kTicketPath)); },
               backend::CODE_LIMIT_REACHED}});

  // One player's proof holds its place while its copies are refused and another player is served;
  // with a second holder (one verifier, one waiting place) a third player finds the queue full.
  SignedClient d = Player("queue-d"), e = Player("queue-e"), f = Player("queue-f"), h = Player("queue-h");
  Game gd = Play(d, 1), ge = Play(e, 1), gf = Play(f, 1), gh = Play(h, 1);
  const std::string bodyD = ProofText(gd.ticket, gd.merges, gd.log);
  HeldProof held(server->port, d, protocol::kNonceMin + 17, bodyD);
  SignedClient d2 = Twin(d);
  WaitHeld(d2);
  // (The refused requests send their heads only: the answer comes before any body byte.)
  auto refusedUnread = [&](const SignedClient& who, std::int64_t nonce, const std::string& body) {
    Reply r;
    r.code = HeldProof(server->port, who, nonce, body, 0).Answer();
    return r;
  };
  Attacks(d, {{"a copy of a proof while it is checked", [&] { return refusedUnread(d2, protocol::kNonceMin + 19, bodyD); },
               backend::CODE_PROOF_IN_FLIGHT}});
  Reply served = e.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(ge.ticket, ge.merges, ge.log)));
  EXPECT_EQ(served.code, protocol::kCodeSuccess) << "another player is served: " << served.msg;
  HeldProof second(server->port, f, protocol::kNonceMin + 18, ProofText(gf.ticket, gf.merges, gf.log));
  SignedClient f2 = Twin(f);
  WaitHeld(f2);
  Attacks(h, {{"a proof while the queue is full", [&] {
                 return refusedUnread(h, protocol::kNonceMin + 20, ProofText(gh.ticket, gh.merges, gh.log));
               }, backend::CODE_VERIFIERS_BUSY}});
  EXPECT_EQ(held.Finish(), protocol::kCodeSuccess);
  EXPECT_EQ(second.Finish(), protocol::kCodeSuccess);
  EXPECT_EQ(h.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(gh.ticket, gh.merges, gh.log))).code,
            protocol::kCodeSuccess)
      << "served once a place is free";
}

}  // namespace
}  // namespace backend_test
