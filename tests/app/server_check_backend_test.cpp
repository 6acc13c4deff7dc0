// drovik --server-check against the real reference server on a free loopback
// port: every call passes the server's protocol checks, the login delivers a
// key, and nothing printed is a credential.
#include <gtest/gtest.h>

#include <sstream>

#include "app/server_check.h"
#include "engine/platform/settings.h"
#include "game/server/net_url.h"
#include "tests/game/server/live_backend.h"
#include "tests/game/server/server_fixture.h"

namespace {

class ServerCheckBackendTest : public testsupport::EngineTest {};

TEST_F(ServerCheckBackendTest, EveryCallIsAnsweredByTheReferenceServer) {
  servertest::LiveBackend backend;
  std::string error;
  // A withdrawal the check's earlier rewards cover, so that one is offered and made.
  backend::EconomyRules rules;
  rules.withdrawOptions = {{"cash001", "0.01元", 100}};
  ASSERT_TRUE(backend.Start("server-check", error, rules)) << error;
  globalData::formalUrl = backend.Url();
  for (const char* key : {"WXToken", "tttk"}) engine::PreferenceStore::DeleteProtectedKey(key);
  WebRequest::Reset();

  std::ostringstream out;
  EXPECT_EQ(app::RunServerCheck(out, /*write=*/true), 0) << out.str();
  const std::string text = out.str();
  EXPECT_NE(text.find("6000  WXCallBack read and dropped; signing key set, token stored"), std::string::npos) << text;
  int called = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("/")) continue;
    const std::string code = line.substr(31, 5);
    if (code.starts_with("-")) continue;
    ++called;
    EXPECT_TRUE(code.starts_with("6") || code.starts_with("7")) << line;
  }
  EXPECT_EQ(called, 22);
  EXPECT_NE(text.find("/pass/get/num                  6000  PassNumToday=1"), std::string::npos) << text;
  for (const std::string& secret : {engine::PreferenceStore::GetProtectedString("WXToken"),
                                   engine::PreferenceStore::GetProtectedString("tttk"), WebRequest::ttttk})
    EXPECT_EQ(text.find(secret), std::string::npos);
}

// The check an operator may run against any server: against a fresh
// reference server it passes and leaves no money moved and no record written
// but its own player.
TEST_F(ServerCheckBackendTest, ByDefaultItPassesAndLeavesTheLedgerEmpty) {
  servertest::LiveBackend backend;
  std::string error;
  ASSERT_TRUE(backend.Start("server-check-read", error)) << error;
  globalData::formalUrl = backend.Url();
  for (const char* key : {"WXToken", "tttk"}) engine::PreferenceStore::DeleteProtectedKey(key);
  WebRequest::Reset();

  std::ostringstream out;
  EXPECT_EQ(app::RunServerCheck(out), 0) << out.str();
  EXPECT_NE(out.str().find("every call was answered"), std::string::npos) << out.str();
  const backend::AccountTotals totals = backend.storage().Totals(1);  // the check's player
  EXPECT_EQ(totals.balance, 0);
  EXPECT_EQ(totals.withdrawn, 0);
  EXPECT_EQ(totals.withdrawPending, 0);
  const std::string log = backend.Log();
  for (const std::string& path : {NetUrl::getPassReward, NetUrl::getPassAddNum, NetUrl::getPassRedEnvelope,
                                  NetUrl::getAccountWithdrawCreate, NetUrl::userContentUpdateUrl})
    EXPECT_EQ(log.find(path + " "), std::string::npos) << path << " reached the server:\n" << log;
}

}  // namespace
