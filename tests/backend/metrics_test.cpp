// The operator's /metrics: a scrape parses as Prometheus text, and its counters, histogram and
// database figures match the calls a test made.
#include <gtest/gtest.h>
#include <httplib.h>

#include "backend/metrics.h"
#include "tests/backend/backend_fixture.h"
#include "tests/backend/prometheus_text.h"

namespace backend_test {
namespace {

// Runs a backend server whose calls are reported through the config's observe hook to a Metrics
// object, which a second small HTTP server renders for scraping on its own port. The fixture
// connects the three, and Read fetches and parses one scrape. The first test makes a known mix of
// calls, then checks the counters, histogram and database figures against its own tally. The
// second needs no server: it feeds Metrics directly with awkward labels and reads back the
// rendered text.
class MetricsOfAServer : public BackendTest {
 protected:
  void SetUp() override {
    // Must exist before StartServer, because the observe hook dereferences it on each call the
    // server reports.
    metrics = std::make_unique<backend::Metrics>();
    backend::ServerConfig config;
    config.observe = [this](std::string_view path, int status, int code, double seconds) {
      metrics->ObserveCall(path, status, code, seconds);
    };
    StartServer(config);
    // The figures straight from the database at every scrape, as of the test's own clock.
    metrics->database = backend::CachedFigures(std::shared_ptr<backend::FiguresReader>(backend::FiguresReader::Open(dbPath)),
                                               [this] { return backend::EconomyRules{}.Day(now.load()); }, 0);
    scrapes = std::make_unique<backend::MetricsServer>(*metrics);
    std::string error;
    // Port 0 lets the system pick a free port; Read asks Port() for the one chosen.
    ASSERT_TRUE(scrapes->Bind("127.0.0.1", 0, &error)) << error;
    scrapes->Start();
  }
  void TearDown() override {
    // The scrape server goes first, so no scrape can ask for figures while the base fixture takes
    // down what they are read from.
    scrapes.reset();
    BackendTest::TearDown();
  }

  backend_test::Scrape Read() {
    httplib::Client c("127.0.0.1", scrapes->Port());
    auto res = c.Get(backend::METRICS_PATH);
    if (!res || res->status != 200) return {};
    // rfind from position 0 is a prefix test, so parameters after the version, such as a charset,
    // are accepted.
    EXPECT_EQ(res->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
    backend_test::Scrape s = ParseScrape(res->body);
    EXPECT_TRUE(s.ok) << s.why << "\n" << res->body;
    return s;
  }

  // Declared before scrapes: members are destroyed in reverse order, so the server built on this
  // object goes before it.
  std::unique_ptr<backend::Metrics> metrics;
  std::unique_ptr<backend::MetricsServer> scrapes;
};

TEST_F(MetricsOfAServer, CountersMatchTheCallsMadeByPathAndCode) {
  SignedClient c = LoggedIn("metrics-player");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(c.Get("/pass/get/num").code, 6000);
  // Pass rewards until there is enough for the smallest withdrawal.
  int rewards = 0;
  // The balance is read before each reward and once more to end the loop, so N rewards cost N + 1
  // calls to /account/info.
  while (rewards < 60 && c.Get("/account/info").records["coinTotal"].get<double>() < 3000) {
    ++rewards;
    ASSERT_EQ(c.Get("/pass/reward", {{"passNum", std::to_string(rewards)}}).code, 6000);
  }
  // Stopping at 60 would skip that last balance read and break the N + 1 count, besides leaving
  // too little to withdraw.
  ASSERT_LT(rewards, 60);
  ASSERT_EQ(c.Get("/redPacket/reward", {{"bizCode", "Turntable"}}).code, 6000);
  // Refusals are counted under their own codes; an unknown path under "other", never its own.
  const std::string used = c.lastNonce;  // the last reward's
  EXPECT_EQ(c.Get("/pass/get/num", {}, Forge().Token("no-such-token")).code, protocol::kCodeBadToken);
  EXPECT_EQ(c.Get("/pass/get/num", {}, Forge().Nonce(used)).code, protocol::kCodeReplayedNonce);
  for (const char* path : {"/no/such/path", "/another/odd/one"}) EXPECT_EQ(c.Http().Get(path)->status, 404);
  ASSERT_EQ(c.Get("/account/withdraw/create", {{"withdrawCode", "cash03"}, {"captchaValue", "no"}}).code, 6000);

  backend_test::Scrape s = Read();
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.types["drovik_calls_total"], "counter");
  EXPECT_EQ(s.types["drovik_call_seconds"], "histogram");
  const std::string calls = "drovik_calls_total";
  EXPECT_EQ(s.Get(calls + R"({path="/login",status="200",code="6000"})"), 1);
  EXPECT_EQ(s.Get(calls + R"({path="/pass/get/num",status="200",code="6000"})"), 3);
  EXPECT_EQ(s.Get(calls + R"({path="/pass/get/num",status="200",code=")" + std::to_string(protocol::kCodeBadToken) + R"("})"), 1);
  EXPECT_EQ(s.Get(calls + R"({path="/pass/get/num",status="200",code="8003"})"), 1);
  EXPECT_EQ(s.Get(calls + R"({path="/pass/reward",status="200",code="6000"})"), rewards);
  EXPECT_EQ(s.Get(calls + R"({path="/account/info",status="200",code="6000"})"), rewards + 1);
  EXPECT_EQ(s.Get(calls + R"({path="/redPacket/reward",status="200",code="6000"})"), 1);
  EXPECT_EQ(s.Get(calls + R"({path="/account/withdraw/create",status="200",code="6000"})"), 1);
  EXPECT_EQ(s.Get(calls + R"({path="other",status="404",code="0"})"), 2);
  // In order: login, pass counts, rewards with their balance reads, red envelope, two refusals,
  // two unknown paths, withdrawal. With 10 rewards that is 1 + 3 + 21 + 1 + 2 + 2 + 1 = 31.
  const double made = 1 + 3 + (2 * rewards + 1) + 1 + 2 + 2 + 1;
  EXPECT_EQ(s.Sum(calls), made);

  // Every call in exactly one bucket: the cumulative counts rise to the total.
  EXPECT_EQ(s.Get(R"(drovik_call_seconds_bucket{le="+Inf"})"), made);
  EXPECT_EQ(s.Get("drovik_call_seconds_count"), made);
  double previous = 0;
  for (const char* le : {"0.0005", "0.001", "0.0025", "0.005", "0.01", "0.025", "0.05", "0.1", "0.25", "0.5", "1",
                         "2.5", "5", "+Inf"}) {
    double v = s.Get(std::string(R"(drovik_call_seconds_bucket{le=")") + le + "\"}");
    EXPECT_GE(v, previous) << le;
    previous = v;
  }
  EXPECT_GT(s.Get("drovik_call_seconds_sum"), 0);

  // Today's payouts and the pending withdrawal, as the ledger holds them.
  Reply info = c.Get("/account/info");
  ASSERT_EQ(info.code, 6000);
  // A fresh scrape is needed here: the /account/info call just made has joined the counters, so
  // their sum is now one above made.
  s = Read();
  EXPECT_EQ(s.Get("drovik_database_up"), 1);
  double paid = s.Sum("drovik_paid_today_units");
  // The withdrawal lowered the balance but is no payout, so its 3000 is added back to reach the
  // day's total paid.
  EXPECT_EQ(paid, info.records["coinTotal"].get<double>() + 3000);  // the balance plus what was withdrawn
  EXPECT_GT(s.Get(R"(drovik_paid_today_units{kind="pass"})"), 0);
  EXPECT_GT(s.Get(R"(drovik_paid_today_units{kind="redPacket"})"), 0);
  EXPECT_EQ(s.Get("drovik_withdrawals_pending"), 1);
  EXPECT_EQ(s.Get("drovik_withdrawals_pending_units"), 3000);
  // The scrape before this one counted too, and the scrape itself is not a game call.
  EXPECT_EQ(s.Sum(calls), made + 1);
}

TEST(MetricsText, LabelsOfOddPathsAndKindsStayOneWellFormedLine) {
  // Only the path listed here gets a label of its own; the calls below fall under "/res/",
  // "/admin" or "other".
  backend::Metrics m({"/a\"b\\c"});
  m.ObserveCall("/a\"b\\c", 200, 6000, 0.001);
  m.ObserveCall("/res/x/y.png", 200, 0, 0.002);
  m.ObserveCall("/admin/api/players", 401, 0, 0.002);
  // Copied raw, the line break would start a new line declaring a metric type named forged, which
  // the types check below would find.
  m.ObserveCall("/\n# TYPE forged counter", 404, 0, 0.003);
  m.ObserveProof(1.5, 1.25, true);
  m.ObserveProof(0.2, 0.1, false);
  m.nonceWrites = [] { return std::uint64_t{41}; };
  m.pool = [] { return std::pair<int, int>{3, 16}; };
  m.database = [] {
    backend::DatabaseFigures f;
    f.ok = true;
    // Kinds come from the database, so they need the same escaping as paths: the quote and the
    // line break must each come out as a backslash pair.
    f.paidToday["odd\"kind\n"] = 7;
    return f;
  };
  std::string text = m.Render();
  Scrape s = ParseScrape(text);
  ASSERT_TRUE(s.ok) << s.why << "\n" << text;
  // In a raw string the backslashes are literal, so this key is the escaped form as it stands in
  // the scrape text.
  EXPECT_EQ(s.Get(R"(drovik_calls_total{path="/a\"b\\c",status="200",code="6000"})"), 1);
  EXPECT_EQ(s.Get(R"(drovik_calls_total{path="/res/",status="200",code="0"})"), 1);
  EXPECT_EQ(s.Get(R"(drovik_calls_total{path="/admin",status="401",code="0"})"), 1);
  EXPECT_EQ(s.Get(R"(drovik_calls_total{path="other",status="404",code="0"})"), 1);
  EXPECT_EQ(s.Get(R"(drovik_paid_today_units{kind="odd\"kind\n"})"), 7);
  EXPECT_EQ(s.Get(R"(drovik_proofs_total{verdict="proven"})"), 1);
  EXPECT_EQ(s.Get(R"(drovik_proofs_total{verdict="denied"})"), 1);
  // Buckets are cumulative and take the first argument of ObserveProof: 0.2 is within 1, while 1.5
  // first counts at 2.5, making two.
  EXPECT_EQ(s.Get(R"(drovik_proof_seconds_bucket{le="1"})"), 1);
  EXPECT_EQ(s.Get(R"(drovik_proof_seconds_bucket{le="2.5"})"), 2);
  // The second arguments add up whatever the verdict: 1.25 + 0.1 = 1.35, compared with a tolerance
  // for floating-point rounding.
  EXPECT_DOUBLE_EQ(s.Get("drovik_proof_cpu_seconds_total"), 1.35);
  EXPECT_EQ(s.types.count("forged"), 0u);
  EXPECT_EQ(s.Get("drovik_nonce_writes_total"), 41);
  EXPECT_EQ(s.Get("drovik_db_connections_in_use"), 3);
  EXPECT_EQ(s.Get("drovik_db_connections_open"), 16);
}

}  // namespace
}  // namespace backend_test
