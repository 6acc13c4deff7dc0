// The signed request layer against a local server: what goes on the wire
// (query, body, headers, signature), what the reply headers change (token,
// signing key, server time), the outcomes handed to the callback and the
// shared retry budget.
#include <gtest/gtest.h>

#include "game/server/net_url.h"
#include "engine/core/random.h"
#include "game/util/c_func.h"
#include "protocol/signing.h"
#include "tests/game/server/server_fixture.h"

namespace {

using servertest::Arrival;
using servertest::Outcome;
using servertest::ServerTest;

std::string Prefs(const char* key) { return engine::PreferenceStore::GetProtectedString(key); }

// The signature the server must be able to recompute from what it received.
std::string ExpectedSignature(const Arrival& a, const protocol::Params& pairs, const std::string& key) {
  // The signed text is the nonce, the timestamp, the pairs sorted by name with a "&" after each,
  // and the key. With pn, v and the key S0VZ it ends in "&pn=com.drovik.game&v=V1.0&key=S0VZ".
  // Nonce and timestamp come from the received headers, since they differ from call to call.
  return protocol::Md5Hex("nonce=" + a.Header("nc") + "&timestamp=" + a.Header("ts") + "&" +
                          protocol::SortedPairsText(pairs) + "key=" + key);
}

class WebRequestTest : public ServerTest {};

TEST_F(WebRequestTest, GetWithoutMapIsSignedOverPackageAndVersionOnly) {
  // The filter outlives the test, so it is saved here and put back right after the call, before an
  // ASSERT can leave the test early.
  const engine::LogType filter = engine::Debug::GetFilterLogType();
  engine::Debug::SetFilterLogType(engine::LogType::Debug);  // as the game runs: drovik.log keeps everything
  const Outcome o = Get(std::nullopt, NetUrl::getPassNum);
  engine::Debug::SetFilterLogType(filter);
  ASSERT_EQ(Arrivals().size(), 1u);
  const Arrival a = Arrivals()[0];
  EXPECT_EQ(a.method, "GET");
  EXPECT_EQ(a.target, "/pass/get/num?pn=com.drovik.game&v=V1.0");
  EXPECT_EQ(a.Header("Content-Type"), "application/json;charset=utf-8");
  EXPECT_EQ(a.Header("nc").size(), 6u);
  EXPECT_EQ(a.Header("sg"), ExpectedSignature(a, {{"pn", "com.drovik.game"}, {"v", "V1.0"}}, ""));
  // The same signature written out by hand, so that a mistake in SortedPairsText, which
  // ExpectedSignature relies on, cannot hide in both sides.
  EXPECT_EQ(a.Header("sg"), protocol::Md5Hex("nonce=" + a.Header("nc") + "&timestamp=" + a.Header("ts") +
                                             "&pn=com.drovik.game&v=V1.0&key="))
      << "nothing stored under tttk: the signed text ends in key=";
  // "Bearer " with no token; the server trims the trailing blank of a header value.
  EXPECT_EQ(a.Header("Authorization"), "Bearer");
  EXPECT_FALSE(a.headers.count("dv"));
  EXPECT_EQ(o.code, 6000);
  EXPECT_TRUE(Logged("Print:HttpPost:" + server_.Url("/pass/get/num?pn=com.drovik.game&v=V1.0") + "?Post:"));
  // The signature dump is a debug line: drovik.log has it, stderr at the default level not.
  EXPECT_TRUE(LoggedAt(engine::LogType::Debug, "ts:" + a.Header("ts") + "\nnc:" + a.Header("nc") + "\nsg:" + a.Header("sg")));
}

TEST_F(WebRequestTest, GetDropsCallersVersionAndEncodesValuesButSignsThemPlain) {
  engine::PreferenceStore::SetProtectedString("tttk", "S0VZ");
  engine::PreferenceStore::SetProtectedString("WXToken", "tok-1");
  // Of these five entries "v" and "pn" are dropped in favour of the game's own values. The other
  // three follow pn and v, which gives the five parameters counted below. The amount holds
  // characters that would break a query if sent unencoded: "&", "=", "+", a blank and "%".
  const WebParams query{{"v", "V9"}, {"page", 3}, {"amount", "a&b=c+d 50%"}, {"pn", "other"}, {"bizCode", "中"}};
  Get(query, NetUrl::getWithdrawalsUrl);
  ASSERT_EQ(Arrivals().size(), 1u);
  const Arrival a = Arrivals()[0];
  EXPECT_EQ(a.target,
            "/account/withdraw/list?pn=com.drovik.game&v=V1.0&page=3&amount=a%26b%3Dc%2Bd%2050%25&bizCode=%E4%B8%AD");
  // The server decodes exactly the plain values, in the caller's order after "pn" and "v".
  EXPECT_EQ(a.params.size(), 5u);
  EXPECT_EQ(a.Param("v"), "V1.0");
  EXPECT_EQ(a.Param("pn"), "com.drovik.game");
  EXPECT_EQ(a.Param("amount"), "a&b=c+d 50%");
  EXPECT_EQ(a.Param("bizCode"), "中");
  // The order here does not matter, because the pairs are sorted before signing: amount, bizCode,
  // page, pn, v. The values go in unencoded, so the pairs start with "amount=a&b=c+d
  // 50%&bizCode=中".
  const protocol::Params plain{
      {"pn", "com.drovik.game"}, {"v", "V1.0"}, {"page", "3"}, {"amount", "a&b=c+d 50%"}, {"bizCode", "中"}};
  EXPECT_EQ(a.Header("sg"), ExpectedSignature(a, plain, "S0VZ"));
  EXPECT_EQ(a.Header("Authorization"), "Bearer tok-1");
  EXPECT_TRUE(Logged("?Post:v=V9&page=3&amount=a%26b%3Dc%2Bd%2050%25&pn=other&bizCode=%E4%B8%AD"));
}

TEST_F(WebRequestTest, PostSignatureNeverDependsOnTheBody) {
  engine::PreferenceStore::SetProtectedString("tttk", "S0VZ");
  const std::string progress = R"({"level":3,"tasks":[1,2],"note":"a&b=c + 100%"})";
  const std::optional<WebParams> bodies[] = {
      std::nullopt, WebParams{}, WebParams{{"content1", progress}, {"content2", "x y"}}, WebParams{{"times", 7}}};
  for (const auto& body : bodies) Post(body, NetUrl::userContentUpdateUrl);
  const auto arrivals = Arrivals();
  ASSERT_EQ(arrivals.size(), 4u);
  for (const Arrival& a : arrivals) {
    EXPECT_EQ(a.method, "POST");
    EXPECT_EQ(a.target, "/user/content/update?pn=com.drovik.game&v=V1.0");
    EXPECT_EQ(a.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(a.Header("sg"), ExpectedSignature(a, {{"pn", "com.drovik.game"}, {"v", "V1.0"}}, "S0VZ"));
  }
  EXPECT_EQ(arrivals[0].body, "");
  EXPECT_EQ(arrivals[1].body, "");
  EXPECT_EQ(arrivals[2].Param("content1"), progress) << "the JSON document arrives whole";
  EXPECT_EQ(arrivals[2].Param("content2"), "x y");
  // No raw blank, brace, quote or plus may be left in the body. Ruling out "+" also means that a
  // blank is not written in the form style as a plus.
  EXPECT_EQ(arrivals[2].body.find_first_of(" {\"+"), std::string::npos) << arrivals[2].body;
  EXPECT_EQ(arrivals[3].body, "times=7");
}

TEST_F(WebRequestTest, TokenHeaderReplacesTheStoredToken) {
  struct Case {
    bool post;
    std::string stored, tk, expected;
  };
  const Case cases[] = {
      {false, "", "tk-new", "tk-new"},
      {false, "tk-old", "tk-new", "tk-new"},
      {false, "tk-same", "tk-same", "tk-same"},
      {false, "abcXYZ", "XYZ", "XYZ"},     // a GET compares the whole token
      {true, "abcXYZ", "XYZ", "abcXYZ"},   // a POST keeps a token that already ends with it
      {true, "tk-old", "tk-new", "tk-new"},
      {true, "tk-kept", "", "tk-kept"},    // no header: nothing changes
  };
  for (const Case& c : cases) {
    engine::PreferenceStore::SetProtectedString("WXToken", c.stored);
    httplib::Headers headers;
    // An empty tk stands for a reply without the header, not for a header with an empty value.
    if (!c.tk.empty()) headers.emplace("tk", c.tk);
    ReplyWith(200, R"({"code":6000})", headers);
    if (c.post) Post(std::nullopt, NetUrl::getTurntableCashOpen);
    else Get(std::nullopt, NetUrl::getRate);
    EXPECT_EQ(Prefs("WXToken"), c.expected) << (c.post ? "POST " : "GET ") << c.stored << " / " << c.tk;
    // The static field follows the last reply even when the stored token stays: after "abcXYZ"
    // with "XYZ" by POST it is "XYZ". In the last case it goes back to empty instead of keeping
    // "tk-new" from the round before.
    EXPECT_EQ(WebRequest::ResponseHeaderTK, c.tk);
  }
}

TEST_F(WebRequestTest, LoginIsUnsignedAndItsKeyPiecesSetTheSigningKey) {
  // With a token in the store, the missing Authorization header below shows that login leaves it
  // out, not that there was none to send.
  engine::PreferenceStore::SetProtectedString("WXToken", "stale");
  // Seven pieces joined by "_"; the third is a letter that selects the order of the other six.
  // Here c turns K0 K1 K3 K4 K5 K6 into K1 K3 K5 K0 K4 K6, while the selector a in the next test
  // leaves them in sequence.
  const std::string st = CFunc::EncodeBase64("K0_K1_c_K3_K4_K5_K6");
  ReplyWith(200, R"({"code":6000,"msg":"ok","records":{"token":"t","secret":"s"}})",
            {{"tk", "fresh-token"}, {"st", st}});
  const Outcome o = Post(WebParams{{"code", "wx-code-77"}}, NetUrl::wxLoginUrl);
  ASSERT_EQ(Arrivals().size(), 1u);
  const Arrival a = Arrivals()[0];
  EXPECT_EQ(a.target, "/login?pn=com.drovik.game&v=V1.0&code=wx-code-77");
  EXPECT_EQ(a.body, "code=wx-code-77");
  EXPECT_EQ(a.Header("dv"), "drovik-desktop");
  for (const char* h : {"ts", "nc", "sg", "Authorization"}) EXPECT_FALSE(a.headers.count(h)) << h;
  EXPECT_EQ(o.code, 6000);
  EXPECT_EQ(WebRequest::ttttk, "K1K3K5K0K4K6");
  // The field holds the joined key itself, the store its Base64 text. Signing uses the Base64
  // text, as the last call of this test shows.
  EXPECT_EQ(Prefs("tttk"), CFunc::EncodeBase64("K1K3K5K0K4K6"));
  EXPECT_EQ(Prefs("WXToken"), "fresh-token");
  // Neither the code, the reply nor the credentials reach the log.
  const std::string log = AllLog();
  for (const std::string& secret : std::vector<std::string>{"wx-code-77", "fresh-token", "K1K3K5K0K4K6", st})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  EXPECT_TRUE(Logged("Print:HttpPost:" + server_.Url("/login?pn=com.drovik.game&v=V1.0") + "?Post:"));

  // The next call signs with the stored Base64 text of the key and the new token.
  Get(std::nullopt, NetUrl::userInfoUrl);
  const Arrival next = Arrivals().back();
  EXPECT_EQ(next.Header("sg"),
            ExpectedSignature(next, {{"pn", "com.drovik.game"}, {"v", "V1.0"}}, CFunc::EncodeBase64("K1K3K5K0K4K6")));
  EXPECT_EQ(next.Header("Authorization"), "Bearer fresh-token");
}

TEST_F(WebRequestTest, UnusableKeyPiecesKeepTheKeyAndStoreItAgain) {
  ReplyWith(200, R"({"code":6000})", {{"st", CFunc::EncodeBase64("A0_A1_a_A3_A4_A5_A6")}});
  Post(WebParams{{"code", "c1"}}, NetUrl::wxLoginUrl);
  ASSERT_EQ(WebRequest::ttttk, "A0A1A3A4A5A6");
  const std::string kept = CFunc::EncodeBase64("A0A1A3A4A5A6");
  // Each header fails at a different step: a selector letter with no order, too few pieces after
  // splitting, and text that does not decode. The second part is the words expected in the
  // warning.
  const std::pair<std::string, std::string> cases[] = {
      {CFunc::EncodeBase64("B0_B1_z_B3_B4_B5_B6"), "unknown selector"},
      {CFunc::EncodeBase64("B0_B1_b_B3_B4_B5"), "6 of the seven pieces"},
      {"%%not-base64%%", "is not Base64"},
  };
  for (const auto& [st, reason] : cases) {
    // The stored copy is removed first, so finding it after the call proves that it was written
    // again and not just left alone.
    engine::PreferenceStore::DeleteProtectedKey("tttk");
    ReplyWith(200, R"({"code":6000})", {{"st", st}});
    const size_t before = lines_.size();
    Post(WebParams{{"code", "c2"}}, NetUrl::wxLoginUrl);
    EXPECT_EQ(WebRequest::ttttk, "A0A1A3A4A5A6") << reason;
    EXPECT_EQ(Prefs("tttk"), kept) << reason << ": the previous key is stored again";
    int warnings = 0;
    for (size_t i = before; i < lines_.size(); ++i)
      warnings += lines_[i].text.find("\"st\" header") != std::string::npos;
    EXPECT_EQ(warnings, 1) << reason;
    EXPECT_TRUE(Logged(reason)) << reason;
  }
  // An "st" header on any other call is not read.
  ReplyWith(200, R"({"code":6000})", {{"st", CFunc::EncodeBase64("C0_C1_a_C3_C4_C5_C6")}});
  // This header is well formed and would give C0C1C3C4C5C6 on a login, so an unchanged key means
  // that it was not read.
  Post(std::nullopt, NetUrl::getTurntableCashOpen);
  Get(std::nullopt, NetUrl::getRate);
  EXPECT_EQ(WebRequest::ttttk, "A0A1A3A4A5A6");
}

TEST_F(WebRequestTest, OutcomesOfReplies) {
  struct Case {
    int status;
    std::string body;
    int code;
    std::string msg;
    nlohmann::json records;
  };
  // nlohmann::json turns a brace list of name and value pairs into an object and other lists into
  // an array, so {{"passNumToday", 4}} is an object and {1} is [1]. In this table records reach
  // the caller with code 6000 alone: the 8001 reply carries {"x":1}, yet null is expected.
  const Case cases[] = {
      {200, R"({"code":6000,"msg":"ok","records":{"passNumToday":4}})", 6000, "ok", {{"passNumToday", 4}}},
      {200, R"({"CODE":"6000","Msg":"ok","Records":[1]})", 6000, "ok", {1}},  // any letter case, a code as text
      {200, R"({"code":6000,"msg":"ok"})", 6000, "ok", nullptr},               // records missing
      {200, R"({"code":6000,"records":null})", 6000, "", nullptr},
      {200, R"({"code":8001,"msg":"bad signature","records":{"x":1}})", 8001, "bad signature", nullptr},
      {200, R"({})", 0, "", nullptr},
      {200, "<html>busy</html>", 0, "", nullptr},
      {200, "", 0, "", nullptr},
      {200, "[6000]", 0, "", nullptr},
      {200, R"({"code":{"n":6000}})", 0, "", nullptr},
      {200, R"({"code":6000.5})", 0, "", nullptr},
      {200, "{\"code\":6000,\"msg\":\"\xff\xfe\"}", 0, "", nullptr},  // invalid UTF-8 is no JSON
  };
  for (const Case& c : cases) {
    ReplyWith(c.status, c.body);
    const size_t before = lines_.size();
    const Outcome o = Get(std::nullopt, NetUrl::getPassNum);
    EXPECT_EQ(o.code, c.code) << c.body;
    EXPECT_EQ(o.msg, c.msg) << c.body;
    EXPECT_EQ(o.records, c.records) << c.body;
    // Code 0 comes about in two ways. "[6000]" or a code of 6000.5 counts as unreadable and logs
    // the failure line as well as the error line; "{}" is a readable object without a code and
    // logs the error line alone.
    const bool unreadable = c.body != "{}" && c.code == 0;  // an empty object reads as code 0
    int failures = 0, errors = 0;
    for (size_t i = before; i < lines_.size(); ++i) {
      failures += lines_[i].text == "Print:HttpPostQueue 返回处理失败.";
      errors += lines_[i].text == "错误Msg ===== " + c.msg + "    State======   " + std::to_string(c.code) +
                                      "      发生错误接口  /pass/get/num";
    }
    EXPECT_EQ(failures, unreadable ? 1 : 0) << c.body;
    EXPECT_EQ(errors, c.code == 6000 ? 0 : 1) << c.body;
  }
}

// A refusal the game expects and handles is an info line in drovik.log (same text), any other an
// error: replay proofs off on the replay calls, and a missing token on a call sent before any login.
TEST_F(WebRequestTest, RefusalsTheGameHandlesAreInfoLinesAndOthersErrors) {
  struct Case {
    const char* path;
    bool post;
    int code;
    bool token;  // a token stored when the call is sent
    engine::LogType line;
  };
  const Case cases[] = {
      {"/replay/ticket", false, 7106, true, engine::LogType::Log},
      {"/replay/proof", true, 7106, true, engine::LogType::Log},
      {"/pass/get/num", false, 7106, true, engine::LogType::Error},  // the code means nothing there
      {"/replay/ticket", false, 7105, true, engine::LogType::Error},
      {"/user/content/update", true, 8005, false, engine::LogType::Log},
      {"/user/content/update", true, 8005, true, engine::LogType::Error},  // the server lost a session
      {"/pass/get/num", false, 8001, false, engine::LogType::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " " << c.code << (c.token ? " with" : " without") << " a token");
    // The store keeps its content between rounds, so a case without a token has to delete what the
    // case before it left.
    if (c.token) engine::PreferenceStore::SetProtectedString("WXToken", "tok-1");
    else engine::PreferenceStore::DeleteProtectedKey("WXToken");
    ReplyWith(200, R"({"code":)" + std::to_string(c.code) + R"(,"msg":"no","records":null})");
    lines_.clear();
    const Outcome o = c.post ? Post(std::nullopt, c.path) : Get(std::nullopt, c.path);
    EXPECT_EQ(o.code, c.code) << "the caller still gets the refusal";
    const std::string text = "错误Msg ===== no    State======   " + std::to_string(c.code) + "      发生错误接口  " + c.path;
    int found = 0;
    // The text is the same for both severities, so the line is found by text and then its type is
    // checked. A count of 1 rules out the refusal being logged once as info and again as an error.
    for (const auto& l : lines_)
      if (l.text == text) {
        ++found;
        EXPECT_EQ(l.type, c.line);
      }
    EXPECT_EQ(found, 1) << AllLog();
  }
}

TEST_F(WebRequestTest, CustomParamComesBackAndNoCallbackIsFine) {
  Outcome o;
  Run(WebRequest::inst()->GetQueue(std::nullopt, NetUrl::getRate, o.Callback(), std::string("page-2")), o);
  EXPECT_EQ(o.customParam.ToText(), "page-2");
  EXPECT_TRUE(std::holds_alternative<std::string>(o.customParam.storage())) << "handed back as it was given";
  // With no callback there is no outcome to wait for, so the test steps the engine until the
  // server has the second request and the log line is there.
  host_->StartCoroutine(WebRequest::inst()->PostQueue(std::nullopt, NetUrl::getTurntableCashDraw));
  ASSERT_GE(nettest::StepUntil([&] { return Arrivals().size() == 2 && Logged("HttpPostQueueGet:"); }), 0);
  EXPECT_EQ(WebRequest::inst()->retryTimes, 2);
}

TEST_F(WebRequestTest, TransportFailureIsSentAgainAfterAPauseThenGivesUp) {
  for (const bool refused : {false, true}) {
    // The budget is shared and the first round ends with it at 0. Without Reset the refused round
    // would give up after a single attempt.
    WebRequest::Reset();
    lines_.clear();
    if (refused) {
      // A port nothing listens on: the connection is refused.
      nettest::TestServer closed;
      closed.Start();
      const int port = closed.port;
      closed.Stop();
      globalData::formalUrl = "http://127.0.0.1:" + std::to_string(port);
    } else {
      globalData::formalUrl = server_.Url("");
      ReplyWith(503, "down");
    }
    const double start = engine::Time::timeAsDouble();
    const Outcome o = Get(WebParams{{"type", "pass_80"}}, NetUrl::getTimeEightieth);
    // 404 is what the callback gets for a failed transport whatever the cause: here the server
    // said 503 or there was no server at all.
    EXPECT_EQ(o.code, 404);
    EXPECT_EQ(o.msg, "");
    EXPECT_TRUE(o.records.is_null());
    std::vector<double> sent, failed;
    for (auto& l : lines_) {
      if (l.text.starts_with("Print:HttpPost:")) sent.push_back(l.gameTime);
      if (l.text.starts_with("Print:web请求错误:")) failed.push_back(l.gameTime);
    }
    ASSERT_EQ(sent.size(), 2u) << (refused ? "refused" : "503") << ": sent twice in all";
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_GE(sent[1] - failed[0], WebRequest::RETRY_DELAY_SECONDS - 1e-6) << "the pause is game time";
    EXPECT_GE(sent[0], start);
    EXPECT_EQ(CountLogged("apiUrl ======  /times/get/eightieth"), 2);
    // The budget starts at 2. The first failure lowers it to 1 and the call is sent again; the
    // second lowers it to 0 and the call gives up.
    EXPECT_EQ(WebRequest::inst()->retryTimes, 0);
  }
  EXPECT_EQ(Arrivals().size(), 2u) << "the 503 case reached the server twice";
}

TEST_F(WebRequestTest, FailingCallsInFlightShareOneBudget) {
  ReplyWith(500, "");
  Outcome a, b;
  host_->StartCoroutine(WebRequest::inst()->GetQueue(std::nullopt, NetUrl::getRate, a.Callback()));
  host_->StartCoroutine(WebRequest::inst()->PostQueue(std::nullopt, NetUrl::getTurntableCashOpen, b.Callback()));
  ASSERT_GE(nettest::StepUntil([&] { return a.called && b.called; }), 0);
  EXPECT_EQ(a.code, 404);
  EXPECT_EQ(b.code, 404);
  // The budget goes 2, 1, 0, -1 over three failures: the first leaves 1 and buys one more attempt,
  // the next two find nothing left. Two calls plus one repeat make three arrivals.
  EXPECT_EQ(Arrivals().size(), 3u) << "the first failure spends the budget for both";
  EXPECT_EQ(WebRequest::inst()->retryTimes, -1);
  // Once given up, a failing call gives up after its first attempt ...
  const Outcome c = Get(std::nullopt, NetUrl::getRate);
  EXPECT_EQ(c.code, 404);
  EXPECT_EQ(Arrivals().size(), 4u);
  // ... until a reply body is read.
  ReplyWith(200, R"({"code":8004,"msg":"missing"})");
  // A refusal such as 8004 still counts: what refills the budget is a reply that could be read,
  // not a code of 6000.
  EXPECT_EQ(Get(std::nullopt, NetUrl::getRate).code, 8004);
  EXPECT_EQ(WebRequest::inst()->retryTimes, 2);
}

TEST_F(WebRequestTest, DateHeaderSetsTheServerClockAndBadDatesAreSkipped) {
  ReplyWith(200, R"({"code":6000})", {{"Date", "Wed, 23 Dec 2026 06:38:48 GMT"}});
  // Moves game time past zero, so that a positive anchor can be expected below.
  engine::Engine::Step(0.5f);
  Get(std::nullopt, NetUrl::getRate);
  WebRequest* w = WebRequest::inst();
  ASSERT_TRUE(w->hasAssignServerTime);
  EXPECT_EQ(w->serverTime.ToUniversalTime().ToString(), "2026-12-23 06:38:48");
  EXPECT_EQ(WebRequest::ResponseHeaderTime, "Wed, 23 Dec 2026 06:38:48 GMT");
  const float anchored = w->recordGameTime;
  EXPECT_GT(anchored, 0.f);
  const DateTime kept = w->serverTime;

  ReplyWith(200, R"({"code":6000,"msg":"still read"})", {{"Date", "yesterday-ish"}});
  const size_t before = lines_.size();
  const Outcome o = Get(std::nullopt, NetUrl::getRate);
  EXPECT_EQ(o.msg, "still read") << "handling goes on";
  // Server time and the game time it was read at form a pair. A bad date must move neither, since
  // one without the other no longer says which moment the date belonged to.
  EXPECT_EQ(w->serverTime, kept);
  EXPECT_EQ(w->recordGameTime, anchored);
  int warnings = 0;
  for (size_t i = before; i < lines_.size(); ++i) warnings += lines_[i].text.find("\"Date\" header") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(WebRequestTest, HugeReplyBodiesEndAsUnreadable) {
  // Exactly the reply limit (read, no JSON) and one byte past it (dropped).
  for (const size_t size : {engine::HttpRequest::DEFAULT_MAX_RESPONSE_BYTES,
                            engine::HttpRequest::DEFAULT_MAX_RESPONSE_BYTES + 1}) {
    lines_.clear();
    ReplyWith(200, std::string(size, 'x'));
    const Outcome o = Post(WebParams{{"times", 1}}, NetUrl::getTurntableCashOpen);
    // Both sizes end in code 0, not 404: a body past the limit counts as a reply that cannot be
    // read, so it takes no retry.
    EXPECT_EQ(o.code, 0) << size;
    EXPECT_EQ(CountLogged("HttpPostQueue 返回处理失败."), 1) << size;
    for (auto& l : lines_) EXPECT_LT(l.text.size(), 2 * WebRequest::LOGGED_BODY_BYTES) << "long bodies are cut in the log";
  }
  EXPECT_EQ(Arrivals().size(), 2u) << "an unreadable reply is not sent again";
}

TEST_F(WebRequestTest, AuthenticationCallSendsJsonUnsigned) {
  // The reply is chosen to set this call apart from the signed ones: with a code other than 6000
  // they hand over null records, and they would store the tk value.
  ReplyWith(200, R"({"code":7001,"msg":"under age","records":{"age":12}})", {{"tk", "ignored"}});
  Outcome o;
  Run(WebRequest::inst()->GetAuthentication(R"({"name":"n"})", server_.Url("/anti/identity/check"), o.Callback(),
                                            "POST"),
      o);
  const Arrival a = Arrivals().at(0);
  EXPECT_EQ(a.method, "POST");
  EXPECT_EQ(a.body, R"({"name":"n"})");
  EXPECT_EQ(a.Header("Content-Type"), "application/json;charset=utf-8");
  for (const char* h : {"ts", "nc", "sg", "Authorization", "dv"}) EXPECT_FALSE(a.headers.count(h)) << h;
  EXPECT_EQ(o.code, 7001);
  EXPECT_EQ(o.records, nlohmann::json({{"age", 12}})) << "records whatever the code";
  EXPECT_EQ(Prefs("WXToken"), "") << "no header is read";
}

TEST_F(WebRequestTest, NoncesDoNotFollowTheGameSeed) {
  // A seeded run repeated within the server's window must not replay the
  // nonces of the run before it.
  const uint64_t savedSeed = engine::Random::seed();
  const bool savedSeeded = engine::Random::seeded();
  std::vector<std::string> firsts;
  for (int run = 0; run < 2; ++run) {
    // Both runs seed the game's generator with the same number and reset CFunc's, so a nonce drawn
    // from either would repeat.
    engine::Random::InitState(4242);
    CFunc::ResetRandom();
    Get(std::nullopt, NetUrl::getRate);
    firsts.push_back(Arrivals().back().Header("nc"));
  }
  engine::Random::InitState(savedSeed, savedSeeded);
  CFunc::ResetRandom();
  EXPECT_NE(firsts[0], firsts[1]);
  for (const auto& a : Arrivals()) {
    // The range 100000 to 899999 keeps a nonce at six digits, the length the first test expects.
    const int n = std::stoi(a.Header("nc"));
    EXPECT_GE(n, 100000);
    EXPECT_LT(n, 900000);
  }
}

TEST(WebRequestText, SortedPairsAndUrlParams) {
  const WebParams map{{"v", "V1.0"}, {"pn", "p"}, {"page", 2}, {"x", nullptr}};
  // The text to be signed: sorted by name, a "&" after each pair, also the last, and null as an
  // empty value.
  EXPECT_EQ(WebRequest::DicToStrA(map), "page=2&pn=p&v=V1.0&x=&");
  // The query text keeps the caller's order and puts "&" between pairs, so nothing trails.
  EXPECT_EQ(WebRequest::ToUrlParams(map), "v=V1.0&pn=p&page=2&x=");
  EXPECT_EQ(WebRequest::ToUrlParams(std::nullopt), "");
  EXPECT_EQ(WebRequest::ToUrlParams(WebParams{}), "");
  EXPECT_EQ(WebRequest::ToUrlParams(WebParams{{"a", "&"}, {"b", "="}}), "a=%26&b=%3D");
  const std::string ts = WebRequest::GetCurrentTimestampAsString();
  // find_first_not_of also returns npos for an empty string, so the digit check needs this one
  // beside it.
  EXPECT_FALSE(ts.empty());
  EXPECT_EQ(ts.find_first_not_of("0123456789"), std::string::npos);
}

}  // namespace
