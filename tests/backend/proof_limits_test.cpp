// What a proof may cost the server: a log proven before is answered from the record without a
// re-play; one player's proofs go one at a time and a full verifier queue is refused at once
// while other players are served; tickets are limited per day; and a proof's body is not read
// before its caller is authenticated and its ticket is the caller's.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "tests/backend/backend_fixture.h"

#include "backend/proof_endpoints.h"
#include "backend/proof_gate.h"
#include "backend/replay_proof.h"
#include "backend/request_check.h"

namespace backend_test {
namespace {

const std::string LOG = "{\"drovik_replay\":1}\n{\"dt\":0.1,\"f\":1}\n{\"dt\":0.1,\"f\":2}\n{\"end\":2}\n";

std::string ProofText(const std::string& ticket, const std::vector<int>& frames, const std::string& log = LOG) {
  nlohmann::json claims = nlohmann::json::array();
  for (int f : frames) claims.push_back({{"f", f}, {"kind", std::string(backend::BIG_MERGE_KIND)}});
  return nlohmann::json{{"drovik_proof", 1}, {"ticket", ticket}, {"claims", claims}}.dump() + "\n" + log;
}

Forge ProofForge(std::string body) {
  return Forge().Body(std::move(body)).ContentType(std::string(backend::PROOF_CONTENT_TYPE));
}

// A verifier that confirms every claim, and holds each re-play until it is let go.
struct HeldChecker final : backend::ProofChecker {
  backend::ProofVerdict Check(const backend::ProofJob& job) override {
    std::unique_lock lock(mutex);
    ++started;
    changed.notify_all();
    changed.wait(lock, [&] { return !holding; });
    backend::ProofVerdict v;
    v.ok = true;
    v.frames = 2;
    for (const auto& c : job.claims) v.bigMerges.push_back(c.frame);
    return v;
  }
  void WaitStarted(int n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return started >= n; });
  }
  void Release() {
    std::lock_guard lock(mutex);
    holding = false;
    changed.notify_all();
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool holding = false;
  int started = 0;
};

class ProofLimitsTest : public BackendTest {
 protected:
  void SetUp() override {}
  void Start(int total) {
    backend::ServerConfig config;
    config.proofs = &checker;
    config.proofLimits = {1, total};
    backend::EconomyRules rules;
    rules.replayTicketDailyCap = 3;
    StartServer(config, rules);
  }
  std::string Ticket(SignedClient& c) {
    Reply t = c.Get(std::string(backend::kTicketPath));
    EXPECT_EQ(t.code, protocol::kCodeSuccess) << t.msg;
    return t.records.value("ticket", "");
  }
  // A second client of the same session (login would end the first one's).
  SignedClient Same(const SignedClient& c) {
    SignedClient twin = Client();
    twin.token = c.token;
    twin.keyText = c.keyText;
    return twin;
  }
  HeldChecker checker;
};

TEST_F(ProofLimitsTest, ALogProvenBeforeIsAnsweredFromTheRecord) {
  Start(4);
  SignedClient a = LoggedIn("limits-record");
  const std::string ticket = Ticket(a);
  Reply first = a.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(ticket, {2})));
  ASSERT_EQ(first.code, protocol::kCodeSuccess) << first.msg;
  EXPECT_EQ(first.records.at("added").get<int>(), 1);

  // Copies of it, and claims it proved with any log at all (here 2 MiB of noise): nothing to add.
  const std::string noise(2u << 20, 'x');
  for (const std::string& log : {LOG, LOG, noise}) {
    Reply again = a.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(ticket, {2}, log)));
    ASSERT_EQ(again.code, protocol::kCodeSuccess) << again.msg;
    EXPECT_EQ(again.records.at("added").get<int>(), 0);
    EXPECT_TRUE(again.records.value("fromRecord", false));
  }
  // The proven log with a merge it did not claim then: nothing to re-play, nothing new.
  Reply more = a.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(ticket, {1, 2})));
  EXPECT_EQ(more.code, backend::CODE_PROOF_REFUSED);
  EXPECT_NE(more.msg.find("was not claimed when this log was proven"), std::string::npos) << more.msg;
  EXPECT_EQ(checker.started, 1) << "copies of a proven log are never re-played";
  EXPECT_EQ(storage->UnspentMerges(storage->FindTicket(ticket)->playerId), 1);
}

TEST_F(ProofLimitsTest, OneProofOfAPlayerAtATimeAndAFullQueueIsRefusedAtOnce) {
  Start(2);
  checker.holding = true;
  SignedClient a = LoggedIn("limits-a"), b = LoggedIn("limits-b"), c = LoggedIn("limits-c");
  const std::string ta = Ticket(a), ta2 = Ticket(a), tb = Ticket(b), tc = Ticket(c);

  auto first = std::async(std::launch::async, [&] {
    return a.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(ta, {2})));
  });
  checker.WaitStarted(1);
  // The same player's second proof, of another game, while the first is re-played.
  SignedClient a2 = Same(a);
  Reply second = a2.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(ta2, {2})));
  EXPECT_EQ(second.code, backend::CODE_PROOF_IN_FLIGHT) << second.msg;

  // Another player is served beside it; a third finds the queue (two places) full.
  auto other = std::async(std::launch::async, [&] {
    return b.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(tb, {2})));
  });
  checker.WaitStarted(2);
  Reply full = c.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(tc, {2})));
  EXPECT_EQ(full.code, backend::CODE_VERIFIERS_BUSY) << full.msg;
  // Other calls are not held up by the proofs.
  EXPECT_EQ(c.Get("/account/info").code, protocol::kCodeSuccess);

  checker.Release();
  EXPECT_EQ(first.get().code, protocol::kCodeSuccess);
  EXPECT_EQ(other.get().code, protocol::kCodeSuccess);
  // With the places given back, the refused proofs go through.
  EXPECT_EQ(a2.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(ta2, {2}))).code, protocol::kCodeSuccess);
  EXPECT_EQ(c.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(tc, {2}))).code, protocol::kCodeSuccess);
  EXPECT_EQ(checker.started, 4);
}

TEST_F(ProofLimitsTest, TicketsAreLimitedPerPlayerAndDay) {
  Start(4);
  SignedClient a = LoggedIn("limits-tickets"), b = LoggedIn("limits-tickets-b");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Ticket(a).empty());
  Reply over = a.Get(std::string(backend::kTicketPath));
  EXPECT_EQ(over.code, backend::CODE_LIMIT_REACHED) << over.msg;
  EXPECT_FALSE(Ticket(b).empty()) << "another player's tickets are their own";
  now += 86400;
  EXPECT_FALSE(Ticket(a).empty()) << "a new day, new tickets";
}

// A proof request written by hand on a socket: the headers (signed or not) and only the part of
// the body given, so that the test sees what the server answers before the rest is sent.
std::string RawProof(int port, const SignedClient& c, std::int64_t now, bool signedRight, std::size_t declared,
                     const std::string& bodyPart) {
  protocol::Params query{{"pn", PACKAGE}, {"v", std::string(protocol::kVersion)}};
  const std::string nonce = protocol::NonceText(protocol::kNonceMin + 4242);
  const std::string ts = protocol::TimestampText(now);
  const std::string sg = signedRight ? protocol::Signature(nonce, ts, query, c.keyText) : std::string(32, '0');
  std::string head = "POST " + std::string(backend::kProofPath) + "?" + protocol::EncodeParams(query) +
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-ndjson\r\nContent-Length: " +
                     std::to_string(declared) + "\r\nts: " + ts + "\r\nnc: " + nonce + "\r\nsg: " + sg +
                     "\r\nAuthorization: " + std::string(protocol::kBearerPrefix) + c.token + "\r\n\r\n" + bodyPart;
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval wait{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size())) {
    char buf[4096];
    // The reply ends with its body; the server closes a connection whose body it left unread.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
      reply.append(buf, static_cast<std::size_t>(n));
      std::size_t end = reply.find("\r\n\r\n");
      if (end != std::string::npos && reply.find("}}", end) != std::string::npos) break;
      if (end != std::string::npos && reply.find("null}", end) != std::string::npos) break;
    }
  }
  ::close(fd);
  std::size_t body = reply.find("\r\n\r\n");
  return body == std::string::npos ? reply : reply.substr(body + 4);
}

int CodeOf(const std::string& envelope) {
  auto j = nlohmann::json::parse(envelope, nullptr, false);
  return j.is_object() && j.contains("code") ? j["code"].get<int>() : -1;
}

TEST_F(ProofLimitsTest, TheBodyIsReadOnlyAfterTheCallerAndTheTicketAreKnown) {
  Start(4);
  SignedClient a = LoggedIn("limits-body-a"), b = LoggedIn("limits-body-b");
  const std::string ticket = Ticket(a);
  const std::size_t big = 8u << 20;  // declared, never sent
  // A forged signature is answered with nothing of the body sent.
  EXPECT_EQ(CodeOf(RawProof(server->Port(), a, now, false, big, "")), protocol::kCodeBadSignature);
  // Another player's ticket: refused on the first line, the log never sent.
  const std::string head = ProofText(ticket, {2}, "");
  std::string answer = RawProof(server->Port(), b, now, true, big, head);
  EXPECT_EQ(CodeOf(answer), backend::CODE_PROOF_REFUSED) << answer;
  EXPECT_NE(answer.find("not one of this player's"), std::string::npos) << answer;
  // A declared size beyond what a ticket allows is refused unread.
  answer = RawProof(server->Port(), a, now + 1, true, backend::MAX_PROOF_BYTES + 1, "");
  EXPECT_EQ(CodeOf(answer), backend::CODE_PROOF_REFUSED) << answer;
  EXPECT_NE(answer.find("larger than"), std::string::npos) << answer;
  EXPECT_EQ(checker.started, 0);
  // The server serves on.
  EXPECT_EQ(a.Post(std::string(backend::kProofPath), {}, ProofForge(ProofText(ticket, {2}))).code, protocol::kCodeSuccess);
}

}  // namespace
}  // namespace backend_test
