// The request layer against the real reference server, started in the test
// on a free loopback port with a fresh database: login and signed calls end
// to end, values with reserved characters round-tripped, refusals as the
// client sees them, and no credential in any log line of either side.
#include <gtest/gtest.h>

#include "game/server/net_url.h"
#include "game/server/records.h"
#include "game/util/c_func.h"
#include "tests/game/server/live_backend.h"
#include "tests/game/server/server_fixture.h"

namespace {

using servertest::Outcome;

// Each test gets its own server, a logged-out client and a host object to run coroutines on.
// Requests go through Call. A login leaves the token and signing key in PreferenceStore, and later
// calls are signed from there, so a test can change its credentials by writing to the store.
class BackendClientTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::string error;
    // The test name becomes part of the database file name, so tests of one process do not share a
    // database.
    ASSERT_TRUE(backend_.Start(::testing::UnitTest::GetInstance()->current_test_info()->name(), error)) << error;
    globalData::formalUrl = backend_.Url();
    // The refusals test counts on this: its first call must find no token and get 8005.
    for (const char* key : {"WXToken", "tttk"}) engine::PreferenceStore::DeleteProtectedKey(key);
    WebRequest::Reset();
    host_ = engine::GameObject::Create("host")->AddComponent<servertest::Host>();
    // The lambda keeps a pointer to the fixture, so TearDown has to remove it before the fixture
    // is destroyed.
    listener_ = engine::Debug::AddListener([this](engine::LogType, const std::string& m) { clientLog_ += m + "\n"; });
  }
  void TearDown() override {
    engine::Debug::RemoveListener(listener_);
    EngineTest::TearDown();
  }

  // Runs one request to its end and returns what its callback received. Calls without parameters
  // pass std::nullopt.
  Outcome Call(bool post, std::optional<WebParams> params, const std::string& path) {
    Outcome o;
    auto routine = post ? WebRequest::inst()->PostQueue(std::move(params), path, o.Callback())
                        : WebRequest::inst()->GetQueue(std::move(params), path, o.Callback());
    host_->StartCoroutine(std::move(routine));
    // A negative result means the callback did not come in time. This is only an EXPECT, so the
    // caller still gets an Outcome, with called left false.
    EXPECT_GE(nettest::StepUntil([&] { return o.called; }), 0) << "the call never ended: " << path;
    return o;
  }
  Outcome Login(const std::string& code) { return Call(true, WebParams{{"code", code}}, NetUrl::wxLoginUrl); }
  std::string ServerLog() { return backend_.Log(); }

  // As a member it outlives TearDown: the server stops in its destructor, after the engine has
  // been torn down.
  servertest::LiveBackend backend_;
  servertest::Host* host_ = nullptr;
  std::string clientLog_;

private:
  int listener_ = 0;
};

TEST_F(BackendClientTest, LoginThenSignedCallsSucceedAndValuesRoundTrip) {
  const Outcome login = Login("dev-code-alpha");
  ASSERT_EQ(login.code, 6000) << login.msg;
  ASSERT_FALSE(WebRequest::ttttk.empty()) << "the key pieces were joined";
  // The store keeps the key in base64 while ttttk holds it plain, so a test that writes "tttk"
  // itself must encode it first.
  EXPECT_EQ(engine::PreferenceStore::GetProtectedString("tttk"), CFunc::EncodeBase64(WebRequest::ttttk));
  EXPECT_FALSE(engine::PreferenceStore::GetProtectedString("WXToken").empty());

  // A progress document with every character that could break a form.
  const std::string progress = R"({"note":"a&b=c + 100% done","list":[1,2],"name":"小明"})";
  // The second value tells a plus from a space: if the plus were sent unescaped, form decoding
  // would give "x y z" instead of "x y+z".
  EXPECT_EQ(Call(true, WebParams{{"content1", progress}, {"content2", "x y+z"}}, NetUrl::userContentUpdateUrl).code,
            6000);
  const Outcome slots = Call(false, std::nullopt, NetUrl::userContentUrl);
  ASSERT_EQ(slots.code, 6000) << slots.msg;
  UserContentInfoRecords content;
  ASSERT_TRUE(ReadRecords(slots.records, content, "UserContentInfoRecords"));
  EXPECT_EQ(content.content1, progress);
  EXPECT_EQ(content.content2, "x y+z");

  EXPECT_EQ(Call(false, std::nullopt, NetUrl::getPassAddNum).code, 6000);
  const Outcome passes = Call(false, std::nullopt, NetUrl::getPassNum);
  ASSERT_EQ(passes.code, 6000) << passes.msg;
  PassNum count;
  ASSERT_TRUE(ReadRecords(passes.records, count, "PassNum"));
  // The database is new, so the single getPassAddNum call above accounts for the whole count.
  EXPECT_EQ(count.passNumToday, 1);

  // Query values with reserved characters are signed plain and accepted.
  const Outcome page = Call(false, WebParams{{"page", 1}, {"size", "10"}}, NetUrl::getWithdrawalsUrl);
  EXPECT_EQ(page.code, 6000) << page.msg;
  // One value mixes separators, a space, a plus, a percent sign, a slash and a Chinese character.
  // Signing its encoded form would not match a check over the plain text, and the reply would be
  // 8001.
  const Outcome attr = Call(false, WebParams{{"adid", "a&b=c +100%/中"}, {"attributionType", "appflyer"}},
                            NetUrl::getUsersaveAttrCode);
  // The server checks the signature before it looks at the values: whatever it
  // thinks of this one, the signature over the plain text must have passed.
  EXPECT_NE(attr.code, 8001) << "a value with reserved characters is signed plain: " << attr.msg;
  // Being different from 8001 is not enough, since an envelope without a code parses to 0.
  EXPECT_NE(attr.code, 0);

  // Logging in again with the same code is the same player.
  ASSERT_EQ(Login("dev-code-alpha").code, 6000);
  // content still holds the first reading, but a successful read resets missing keys to empty. A
  // new player's empty slots would therefore fail the comparison below.
  const Outcome again = Call(false, std::nullopt, NetUrl::userContentUrl);
  ASSERT_TRUE(ReadRecords(again.records, content, "UserContentInfoRecords"));
  EXPECT_EQ(content.content1, progress);
}

TEST_F(BackendClientTest, RefusalsArriveAsCodesAndAreNotSentAgain) {
  // Before any login: no token.
  EXPECT_EQ(Call(false, std::nullopt, NetUrl::getRate).code, 8005);
  ASSERT_EQ(Login("dev-code-beta").code, 6000);
  // The good pair is kept so that each case can spoil one half and leave the other valid.
  const std::string key = engine::PreferenceStore::GetProtectedString("tttk");
  const std::string token = engine::PreferenceStore::GetProtectedString("WXToken");

  struct Case {
    const char* what;
    std::string storedKey, storedToken;
    int code;
  };
  // The wrong key is still valid base64, so only the signature is at fault. The last row shows
  // that the earlier refusals came from the credentials and did not lock the player out.
  const Case cases[] = {
      {"a wrong signing key", CFunc::EncodeBase64("not-the-key"), token, 8001},
      {"an unknown token", key, "forged-token", 8005},
      {"no token", key, "", 8005},
      {"the right credentials", key, token, 6000},
  };
  for (const Case& c : cases) {
    // Both values are written in every round, so no case inherits a credential from the one
    // before.
    engine::PreferenceStore::SetProtectedString("tttk", c.storedKey);
    engine::PreferenceStore::SetProtectedString("WXToken", c.storedToken);
    const Outcome o = Call(false, std::nullopt, NetUrl::getRate);
    EXPECT_EQ(o.code, c.code) << c.what << ": " << o.msg;
    if (c.code != 6000) {
      EXPECT_TRUE(o.records.is_null()) << c.what;
    }
    // The counter must stand at the same 2 after the three refusals as after the accepted call.
    EXPECT_EQ(WebRequest::inst()->retryTimes, 2) << c.what << ": a refusal is a readable reply, not a failure";
  }
}

TEST_F(BackendClientTest, NoCredentialReachesEitherLog) {
  // An unusual text, so that finding it in a log cannot be a coincidence.
  const std::string code = "dev-code-gamma-91";
  ASSERT_EQ(Login(code).code, 6000);
  struct Signed {
    bool post;
    std::optional<WebParams> params;
    const std::string& path;
  };
  const Signed calls[] = {
      {false, std::nullopt, NetUrl::userInfoUrl},
      {false, std::nullopt, NetUrl::userContentUrl},
      {true, WebParams{{"content1", "{}"}}, NetUrl::userContentUpdateUrl},
      {false, std::nullopt, NetUrl::userAccountInfoUrl},
      {false, WebParams{{"drawType", "luckyDraw"}}, NetUrl::getLuckDraw},
      {false, std::nullopt, NetUrl::getPassAddNum},
      {false, std::nullopt, NetUrl::getPassNum},
      {false, std::nullopt, NetUrl::getRate},
      {false, std::nullopt, NetUrl::getIndulgeStatus},
      {true, WebParams{{"times", 1}, {"code", "Turntable"}, {"type", "cash"}}, NetUrl::getTurntableCashOpen},
  };
  int answered = 0;
  // The comparison is evaluated before the addition, so each accepted call adds 1 and a refused
  // one adds 0.
  for (const Signed& c : calls) answered += Call(c.post, c.params, c.path).code == 6000;
  // All ten must succeed, or the log search below would cover fewer signed exchanges than it
  // claims.
  EXPECT_EQ(answered, 10);

  const std::string token = engine::PreferenceStore::GetProtectedString("WXToken");
  const std::string keyText = engine::PreferenceStore::GetProtectedString("tttk");
  // An empty text is found at position 0 of any log, so a missing credential would look like a
  // leak below.
  ASSERT_FALSE(token.empty());
  ASSERT_FALSE(keyText.empty());
  const std::string logs[] = {clientLog_, ServerLog()};
  // Searching an empty log would prove nothing, so the listener must have caught something.
  ASSERT_FALSE(logs[0].empty());
  for (const std::string& log : logs) {
    // The key is searched for in both its stored base64 form and its plain form, as either one
    // would give it away.
    for (const std::string& secret : {token, keyText, WebRequest::ttttk, code})
      EXPECT_EQ(log.find(secret), std::string::npos) << "a credential in the log:\n" << log.substr(0, 2000);
  }
}

}  // namespace
