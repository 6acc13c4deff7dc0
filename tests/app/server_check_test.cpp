// drovik --server-check against a local server that answers every endpoint:
// one line per endpoint with its code and what the reader stored, values
// learnt from one reply sent back by a later call, no credential printed.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "app/server_check.h"
#include "game/server/net_url.h"
#include "game/util/c_func.h"
#include "tests/game/server/server_fixture.h"

namespace {

// Runs the server check against a local server and judges it by two records: the text it prints
// and the requests that arrive. SetUp installs one handler that builds each answer from `replies`,
// `refused` and `refusedCode`, so a test changes the server's behaviour by setting those members
// before it calls RunServerCheck. LinesByPath then turns the printed text into a map from endpoint
// to line. The tests cover a full run with writes, refusals that fail the check, a refusal that
// does not, and the default run that sends no writes.
class ServerCheckTest : public servertest::ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    // The handler captures `this` and looks the members up at each request, so values a test
    // assigns after SetUp still take effect.
    Reply([this](const httplib::Request& req, httplib::Response& res) {
      auto it = replies.find(req.path);
      // A path missing from `replies` gets null records, which is how /pass/reward comes to print
      // "nothing (no records)".
      nlohmann::json records = it == replies.end() ? nlohmann::json() : it->second;
      // A refusal is only a different code in the JSON body: the HTTP status is left alone and the
      // records are still sent.
      int code = refused.count(req.path) ? refusedCode : 6000;
      if (req.path == "/login") {
        res.set_header("tk", "check-token-123");
        res.set_header("st", CFunc::EncodeBase64("S0_S1_b_S3_S4_S5_S6"));
      }
      res.set_content(nlohmann::json{{"code", code}, {"msg", "m"}, {"records", records}}.dump(), "application/json");
    });
  }
  // Records by request path. The nickname carries an escape character to test the printing, and
  // some numbers are sent as strings to test the reading.
  std::map<std::string, nlohmann::json> replies{
      {"/user/info", {{"nickname", "小明\x1b[31m"}, {"headImgUrl", "http://a/b.png"}, {"sex", 1}, {"id", "u-7"}}},
      {"/user/content/infoV2", {{"content1", R"({"level":2})"}, {"content3", "x&y"}}},
      {"/account/info", {{"coinTotal", "12.5"}}},
      {"/luckDraw/contents", nlohmann::json::array({{{"itemDode", "p1"}, {"amount", 5}}})},
      {"/pass/get/num", {{"passNumToday", "3"}}},
      {"/rate/getRate", {{"rate", 40}}},
      {"/account/withdraw/dictionary", {{"withdrawCode", "W-30"}}},
      {"/times/get/eightieth", {{"times", [] { return nlohmann::json::array(); }()}}},  // wrong shape
  };
  std::set<std::string> refused;
  int refusedCode = 8001;

  // Keys each line by its text up to the first space. Lines that don't start with "/" are dropped,
  // and a path printed twice would keep its last line.
  std::map<std::string, std::string> LinesByPath(const std::string& out) {
    std::map<std::string, std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("/")) lines[line.substr(0, line.find(' '))] = line;
    return lines;
  }
};

TEST_F(ServerCheckTest, OneLinePerEndpointWithWhatWasRead) {
  std::ostringstream out;
  EXPECT_EQ(app::RunServerCheck(out, /*write=*/true), 0) << out.str();
  const auto lines = LinesByPath(out.str());
  ASSERT_EQ(lines.size(), 26u) << out.str();
  // Must hold before the lookups below, since lines.at() throws for a path that has no line.
  for (const std::string* path : NetUrl::All()) ASSERT_TRUE(lines.count(*path)) << *path;

  // Each text need only occur somewhere in its line. The escape character in the nickname must
  // come out as "?", and content1 is shown by size alone: {"level":2} is 11 bytes.
  const std::pair<std::string, std::string> expected[] = {
      {"/login", "6000  WXCallBack read and dropped; signing key set, token stored"},
      {"/user/info", "userName=\"小明?[31m\" avatarUrl=\"http://a/b.png\" userGender=\"1\" UserUniqueID=\"u-7\""},
      {"/user/content/infoV2", "content1 (progress) 11 bytes"},
      {"/user/content/update", "6000  not read"},
      {"/account/info", "userCoinsNum=12.5"},
      {"/luckDraw/contents", "1 prizes: \"p1\" 5"},
      {"/pass/get/num", "PassNumToday=3"},
      {"/rate/getRate", "NowRate=40"},
      {"/times/get/eightieth", "nothing (TimeEightieth of the wrong shape)"},
      {"/pass/reward", "nothing (no records)"},
      {"/account/withdraw/dictionary", "withdrawCode=\"W-30\""},
      {"/scene/list", "-     reserved, not called"},
  };
  for (const auto& [path, part] : expected)
    EXPECT_NE(lines.at(path).find(part), std::string::npos) << lines.at(path);

  // 22 calls reached the server, each once; the slots read were written back
  // and the withdrawal used the dictionary's code.
  std::map<std::string, servertest::Arrival> byPath;
  // The map keeps one arrival per path and would hide a repeated call, so the count is taken from
  // Arrivals() itself.
  for (const auto& a : Arrivals()) byPath[a.path] = a;
  EXPECT_EQ(Arrivals().size(), 22u);
  EXPECT_EQ(byPath["/user/content/update"].Param("content1"), R"({"level":2})");
  // Sent unescaped, the "&" would cut this value short at "x".
  EXPECT_EQ(byPath["/user/content/update"].Param("content3"), "x&y");
  EXPECT_EQ(byPath["/account/withdraw/create"].Param("withdrawCode"), "W-30");
  EXPECT_EQ(byPath["/account/withdraw/create"].Header("Authorization"), "Bearer check-token-123");

  // Besides the token, this looks for the pieces of the login's "st" header joined in reverse
  // order without "b", so neither the header's parts nor a key built that way may be printed.
  for (const std::string secret : {"check-token-123", "S1S0", "S6S5S4S3S1S0", "server-check\""})
    EXPECT_EQ(out.str().find(secret), std::string::npos) << secret;
}

// Two refused paths with code 8001 give exit status 1 and a count of 2, while other endpoints
// still get their lines.
TEST_F(ServerCheckTest, RefusedCallsShowTheirCodeAndFailTheCheck) {
  refused = {"/rate/getRate", "/pass/add/num"};
  refusedCode = 8001;
  std::ostringstream out;
  EXPECT_EQ(app::RunServerCheck(out, /*write=*/true), 1);
  const auto lines = LinesByPath(out.str());
  EXPECT_NE(lines.at("/rate/getRate").find("8001  -"), std::string::npos) << lines.at("/rate/getRate");
  EXPECT_NE(lines.at("/pass/get/num").find("6000"), std::string::npos) << "the check goes on";
  EXPECT_NE(out.str().find("2 call(s) failed"), std::string::npos) << out.str();
}

// Same set-up as the refusal test but with code 7102: the line shows the code and no value, yet
// the exit status stays 0.
TEST_F(ServerCheckTest, AnswersAboutThePlayerAreNotFailures) {
  refused = {"/account/withdraw/create"};
  refusedCode = 7102;
  std::ostringstream out;
  EXPECT_EQ(app::RunServerCheck(out, /*write=*/true), 0) << out.str();
  EXPECT_NE(LinesByPath(out.str()).at("/account/withdraw/create").find("7102  -"), std::string::npos);
}

// Without --write the check is safe against any server: only the login (the
// check's own player) and the reads are sent; every other line says why not.
TEST_F(ServerCheckTest, ByDefaultOnlyCallsThatChangeNothingAreSent) {
  std::ostringstream out;
  EXPECT_EQ(app::RunServerCheck(out), 0) << out.str();
  const auto lines = LinesByPath(out.str());
  ASSERT_EQ(lines.size(), 26u) << out.str();
  std::set<std::string> sent;
  // The set drops repeats, so comparing its size with Arrivals() shows that no path was called
  // twice.
  for (const auto& a : Arrivals()) sent.insert(a.path);
  const std::set<std::string> reads = {"/login", "/user/info", "/user/content/infoV2", "/account/info",
                                       "/luckDraw/contents", "/account/withdraw/list", "/times/get/eightieth",
                                       "/pass/get/num", "/rate/getRate", "/project/getIndulgeStatus",
                                       "/account/withdraw/dictionary"};
  EXPECT_EQ(Arrivals().size(), sent.size()) << "each once";
  for (const std::string& path : sent) EXPECT_TRUE(reads.count(path)) << path << " changes the server";
  for (const char* write : {"/user/content/update", "/pass/reward", "/pass/add/num", "/account/withdraw/create",
                            "/turntable/cash/open", "/luckDraw/draw"}) {
    // A path that has no printed line is skipped, as lines.at() would throw on it.
    if (!lines.count(write)) continue;
    EXPECT_EQ(sent.count(write), 0u) << write;
    EXPECT_NE(lines.at(write).find("not sent: it moves money or writes records (--write sends it)"), std::string::npos)
        << lines.at(write);
  }
  // A value from the server's reply shows that reads are really made in this mode.
  EXPECT_NE(lines.at("/pass/get/num").find("PassNumToday=3"), std::string::npos);
  EXPECT_NE(out.str().find("(calls that change nothing)"), std::string::npos);
}

}  // namespace
