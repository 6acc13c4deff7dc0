// The checks every signed call passes: token, timestamp, signature, nonce and parameters.
// A refused call answers HTTP 200 with the refusal's envelope code and stores nothing.
#include "tests/backend/backend_fixture.h"

#include "backend/endpoints.h"
#include "backend/request_check.h"

namespace backend_test {
namespace {

// Sends calls over HTTP through a signed client, with a Forge replacing one part of a call such as
// its token, timestamp, nonce, signature or query, and checks the envelope code that comes back.
// The codes tell which check refused: 8001 the signature, 8002 the timestamp, 8003 a used nonce,
// 8004 a malformed nonce or parameter, 8005 the token. A Snapshot() taken before the refused calls
// and compared after them shows that nothing was stored. The last test calls the parameter parser
// directly, without a server.
const std::string INJECTION = "1' OR '1'='1\"; DROP TABLE ledger; --";

struct RefusalCase {
  const char* name;
  Forge forge;
  int code;
};

TEST_F(BackendTest, ForgedStaleWrongAndMalformedCallsAreRefusedAndStoreNothing) {
  SignedClient c = LoggedIn("player-one");
  const std::string zeros(32, '0');
  const RefusalCase cases[] = {
      {"forged signature", Forge().Signature(zeros), 8001},
      {"signature not hex", Forge().Signature("not-a-signature"), 8001},
      {"signature in upper case", Forge().Signature(std::string(32, 'A')), 8001},
      {"timestamp 301 s old", Forge().Ts(-301), 8002},
      {"timestamp 301 s ahead", Forge().Ts(301), 8002},
      {"unknown token", Forge().Token(std::string(43, 'A')), 8005},
      {"token with a blank", Forge().Token("abc def"), 8005},
      {"\"Bearer \" and no token", Forge().Token(""), 8005},
      {"no headers at all", Forge().NoHeaders(), 8005},
      {"nonce of two digits", Forge().Nonce("12"), 8004},
      {"nonce out of range", Forge().Nonce("999999"), 8004},
  };
  // Taken after the login, so whatever the login stored is on both sides of the comparison.
  const std::string before = Snapshot();
  for (const RefusalCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Both calls would change stored data if they got through, a pass added here and a progress
    // slot written below, so an unchanged snapshot means something.
    Reply get = c.Get("/pass/add/num", {}, k.forge);
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.code, k.code);
    EXPECT_TRUE(get.records.is_null());
    Reply post = c.Post("/user/content/update", {{"content1", "{\"userSave\":{}}"}}, k.forge);
    EXPECT_EQ(post.status, 200);
    EXPECT_EQ(post.code, k.code);
  }
  EXPECT_EQ(Snapshot(), before);
  // The same client still gets through with honest calls.
  EXPECT_EQ(c.Get("/pass/add/num").code, 6000);
  // The table sent this path 11 forged calls. The count is 1 because only the honest call above
  // was stored.
  EXPECT_EQ(c.Get("/pass/get/num").records["passNumToday"], 1);
}

// With the 301 s refusals in the test above, this pins the window at 300 s inclusive, for clocks
// that run behind as well as ahead.
TEST_F(BackendTest, TimestampAtTheEdgeOfTheWindowIsAccepted) {
  SignedClient c = LoggedIn("edge");
  EXPECT_EQ(c.Get("/pass/get/num", {}, Forge().Ts(-300)).code, 6000);
  EXPECT_EQ(c.Get("/pass/get/num", {}, Forge().Ts(300)).code, 6000);
}

TEST_F(BackendTest, EveryQueryPairIsSignedButAPostBodyIsNot) {
  SignedClient c = LoggedIn("signed-pairs");
  // Signed over passNum=1, sent with passNum=2000.
  Reply changed = c.Get("/pass/reward", {{"passNum", "1"}},
                        Forge().Query("pn=" + PACKAGE + "&v=V1.0&passNum=2000"));
  EXPECT_EQ(changed.code, 8001);
  // A query pair the signer did not see.
  Reply added = c.Get("/pass/get/num", {}, Forge().Query("pn=" + PACKAGE + "&v=V1.0&extra=1"));
  // This path refuses an unknown parameter with 8004 when the call is properly signed, so 8001
  // here shows that the signature is checked before the endpoint's parameters.
  EXPECT_EQ(added.code, 8001);
  // The body of a POST is outside the signature: any body under the same headers verifies.
  EXPECT_EQ(c.Post("/user/content/update", {{"content2", "anything"}}).code, 6000);
  // Reading the slot back proves that the body was stored, not merely accepted.
  EXPECT_EQ(c.Get("/user/content/infoV2").records["content2"], "anything");
}

TEST_F(BackendTest, ReplayedNonceIsRefusedAndStoresNothing) {
  SignedClient c = LoggedIn("replayer");
  ASSERT_EQ(c.Get("/pass/add/num", {}, Forge().Nonce("555555")).code, 6000);
  // Taken after the first call, since that one is accepted and adds a pass.
  const std::string before = Snapshot();
  EXPECT_EQ(c.Get("/pass/add/num", {}, Forge().Nonce("555555")).code, 8003);
  // Another path and another method make no difference: the nonce stays taken for this player at
  // this timestamp.
  EXPECT_EQ(c.Post("/user/content/update", {{"content1", "x"}}, Forge().Nonce("555555")).code, 8003);
  EXPECT_EQ(Snapshot(), before);
  // The nonce is taken by that player only, and a new timestamp makes a new pair.
  SignedClient other = LoggedIn("someone-else");
  EXPECT_EQ(other.Get("/pass/add/num", {}, Forge().Nonce("555555")).code, 6000);
  // Moving the clock by one second changes the timestamp that goes with the nonce, so 555555 is
  // accepted again from the same player.
  now += 1;
  EXPECT_EQ(c.Get("/pass/add/num", {}, Forge().Nonce("555555")).code, 6000);
}

// A nonce may be recorded only once the signature has verified. Recorded earlier, the second call
// here would answer 8003, and a badly signed call could use up a nonce the player still needs.
TEST_F(BackendTest, RefusedSignatureDoesNotUseUpItsNonce) {
  SignedClient c = LoggedIn("nonce-kept");
  EXPECT_EQ(c.Get("/pass/add/num", {}, Forge().Nonce("444444").Signature(std::string(32, '0'))).code, 8001);
  EXPECT_EQ(c.Get("/pass/add/num", {}, Forge().Nonce("444444")).code, 6000);
}

TEST_F(BackendTest, ANewLoginEndsTheOldTokenAndAnotherPlayersKeyDoesNotSign) {
  SignedClient a = LoggedIn("code-a");
  SignedClient b = LoggedIn("code-b");
  // b's token with a's key.
  SignedClient mixed = Client();
  // The token decides whose key the server verifies with, so a signature made with a's key fails
  // as 8001 although the token itself is valid.
  mixed.token = b.token;
  mixed.keyText = a.keyText;
  EXPECT_EQ(mixed.Get("/pass/get/num").code, 8001);
  std::string oldToken = a.token;
  // The same login code again, which replaces both the token and the key. The client a still holds
  // the old pair, and its next call is refused for the token with 8005.
  SignedClient again = LoggedIn("code-a");
  EXPECT_EQ(a.Get("/pass/get/num").code, 8005);
  EXPECT_EQ(again.Get("/pass/get/num").code, 6000);
  EXPECT_NE(again.token, oldToken);
  EXPECT_NE(again.keyText, a.keyText);
}

// Fills every parameter of an endpoint with a valid value.
protocol::Params ValidParams(const backend::Endpoint& e) {
  protocol::Params p;
  // Keeps the order of e.params, which the injection test relies on when it uses one index for
  // both lists.
  for (const backend::ParamSpec& s : e.params) {
    std::string v;
    switch (s.kind) {
      case backend::ParamKind::Fixed:
        // The fixed text can list alternatives separated by '|', and the first is taken: "a|b"
        // gives "a". Without a '|' find returns npos and the whole text is used.
        v = std::string(s.fixed.substr(0, s.fixed.find('|')));
        break;
      case backend::ParamKind::Int:
        // The lower bound is the value nearest to being refused that is still valid. A bound of 0
        // is raised to 1.
        v = std::to_string(s.lo == 0 ? 1 : s.lo);
        break;
      case backend::ParamKind::Text:
        v = "text";
        break;
      case backend::ParamKind::Name:
        v = "cash03";
        break;
    }
    p.emplace_back(std::string(s.name), v);
  }
  return p;
}

TEST_F(BackendTest, SqlMetacharactersInEveryParameterAreRefusedOrKeptAsPlainText) {
  SignedClient c = LoggedIn("injector");
  int refused = 0;
  for (const backend::Endpoint& e : backend::Endpoints()) {
    // One parameter at a time carries the injection while the others stay valid, so a refusal can
    // only come from that parameter.
    for (std::size_t i = 0; i < e.params.size(); ++i) {
      protocol::Params params = ValidParams(e);
      params[i].second = INJECTION;
      SCOPED_TRACE(std::string(e.path) + " " + params[i].first);
      const std::string before = Snapshot();
      Reply r = e.method == "GET" ? c.Get(std::string(e.path), params) : c.Post(std::string(e.path), params);
      if (e.params[i].kind == backend::ParamKind::Text) {
        // The progress slots are free text (JSON with quotes): kept exactly, and nothing else moved.
        EXPECT_EQ(r.code, 6000);
        EXPECT_EQ(c.Get("/user/content/infoV2").records[params[i].first], INJECTION);
        // Sends the slot an empty value once it has been checked. The snapshot for the next
        // parameter is taken after this.
        c.Post(std::string(e.path), {{params[i].first, ""}});
        continue;
      }
      EXPECT_EQ(r.code, 8004);
      EXPECT_EQ(Snapshot(), before);
      ++refused;
    }
  }
  // Guards against a loop that checks nothing: with an empty endpoint table, or with parameters
  // turned into Text, the refusals above would never be tested.
  EXPECT_GT(refused, 20);
  // "pn", "v" and the login code.
  const std::string before = Snapshot();
  // The signer does not see a forged query, yet the answer is 8004 and not 8001: "pn" and "v" are
  // checked before the signature. The text is percent-encoded because its blanks, quotes and '='
  // cannot stand raw in a query.
  EXPECT_EQ(c.Get("/pass/add/num", {}, Forge().Query("pn=" + protocol::PercentEncode(INJECTION) + "&v=V1.0")).code, 8004);
  EXPECT_EQ(c.Get("/pass/add/num", {}, Forge().Query("pn=" + PACKAGE + "&v=" + protocol::PercentEncode(INJECTION))).code,
            8004);
  EXPECT_EQ(Client().Login(INJECTION).code, 8004);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(BackendTest, ParametersAreCheckedAgainstTheEndpoint) {
  SignedClient c = LoggedIn("params");
  struct Case {
    const char* path;
    protocol::Params params;
  } cases[] = {
      {"/pass/reward", {}},                                             // missing passNum
      {"/pass/reward", {{"passNum", "0"}}},                             // below range
      {"/pass/reward", {{"passNum", "12abc"}}},                         // not a number
      {"/pass/reward", {{"passNum", "3"}, {"type", "video"}}},          // type is only "ad"
      {"/account/withdraw/list", {{"page", "1"}, {"size", "1000"}}},    // page too large
      {"/luckDraw/contents", {{"drawType", "other"}}},                  // unknown draw
      {"/pass/get/num", {{"unexpected", "1"}}},                         // unknown parameter
      {"/account/withdraw/create", {{"withdrawCode", "nope"}, {"captchaValue", "no"}}},  // unknown option
      {"/pass/clear/reward", {{"amount", "999999"}}},                   // above the rules' maximum
  };
  const std::string before = Snapshot();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    // These calls are signed over the very parameters they send, so the refusal comes from the
    // parameter check and not from the signature.
    EXPECT_EQ(c.Get(k.path, k.params).code, 8004);
  }
  EXPECT_EQ(c.Post("/user/content/update", {{"content9", "x"}}).code, 8004);
  // An update has to name at least one slot; an empty body is refused rather than taken as a
  // change of nothing.
  EXPECT_EQ(c.Post("/user/content/update", {}).code, 8004);
  // A known path called with the wrong method gets the same envelope code as a bad parameter.
  EXPECT_EQ(c.Post("/pass/add/num").code, 8004);  // a GET endpoint
  EXPECT_EQ(c.Get("/user/content/update", {{"content1", "x"}}).code, 8004);  // a POST endpoint
  EXPECT_EQ(Snapshot(), before);
}

TEST(RequestParsing, ParamsDecodeAndRefuseWhatCannotBeRead) {
  struct Case {
    std::string text;
    bool ok;
    // Expected in the order of the text. Pairs are split before they are decoded, so in the first
    // case %26 and %3D stay inside the value of b, which becomes "x&y=z+%".
    protocol::Params pairs;
  } cases[] = {
      {"a=1&b=x%26y%3Dz%2B%25", true, {{"a", "1"}, {"b", "x&y=z+%"}}},
      {"a=one+two&&b=", true, {{"a", "one two"}, {"b", ""}}},
      {"k=%E4%B8%AD", true, {{"k", "\xE4\xB8\xAD"}}},
      {"", true, {}},
      {"a=%FF", false, {}},         // not UTF-8
      {"a=%C0%AF", false, {}},      // overlong form
      {"a=%ED%A0%80", false, {}},   // a surrogate
      {"a=%4", false, {}},          // broken escape
      {"a=1&a=2", false, {}},       // repeated key
      {"=1", false, {}},            // empty key
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    protocol::Params out;
    std::string why;
    EXPECT_EQ(backend::ParseParams(k.text, &out, &why), k.ok) << why;
    if (k.ok) {
      // Compared only after a success; what a refused text leaves in the output is not fixed by
      // this test.
      EXPECT_EQ(out, k.pairs);
    }
  }
  std::string many;
  // The keys k0 to k39 all differ, so the refusal is for their number and not for a repeated key.
  // The trailing '&' is harmless, as the empty piece in "a=one+two&&b=" shows.
  for (int i = 0; i < 40; ++i) many += "k" + std::to_string(i) + "=1&";
  protocol::Params out;
  std::string why;
  EXPECT_FALSE(backend::ParseParams(many, &out, &why));
}

}  // namespace
}  // namespace backend_test
