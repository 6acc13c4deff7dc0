// A whole session with every log at its most verbose: the WeChat login of the
// desktop, every call of the server facade, the identity check of the login
// scene through the real service, then the log file and what reached stderr
// are searched for the credentials, the identity sign key and the ID number. None of them may appear in any form the game
// keeps them in.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game/login/login_fixture.h"

#include "engine/core/debug.h"
#include "game/sdk/desktop/wechat_login.h"
#include "game/server/web_data_manager.h"
#include "game/util/c_func.h"

namespace logintest {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Sends fd 2 to a file while it lives.
class StderrCapture {
public:
  explicit StderrCapture(std::string path) : path_(std::move(path)) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() { Restore(); }
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }

private:
  std::string path_;
  int saved_ = -1;
};

using SecretLogTest = LoginTest;

WebDataManager* facade() { return WebDataManager::inst(); }
bool Settled() { return facade()->RequestsInFlight() == 0; }

TEST_F(SecretLogTest, AWholeSessionAtDebugLevelLogsNoCredential) {
  const std::string dir = std::filesystem::temp_directory_path() / ("drovik-secrets-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string logPath = dir + "/session.log", errPath = dir + "/stderr.txt";
  const engine::LogType filter = engine::Debug::GetFilterLogType(), stderrLevel = engine::Debug::StderrLevel();
  std::string error;
  ASSERT_TRUE(engine::Debug::OpenLogFile(logPath, &error)) << error;
  engine::Debug::SetFilterLogType(engine::LogType::Debug);
  engine::Debug::SetFileLevel(engine::LogType::Debug);
  engine::Debug::SetStderrLevel(engine::LogType::Debug);
  engine::Debug::SetStderrEnabled(true);
  *UserData::inst() = UserData();
  StartBackend();
  {
    StderrCapture capture(errPath);
    // The login as the desktop plays it: the stand-in answers "WechatLogin" with its code.
    facade()->WXLoginFun();
    ASSERT_TRUE(Until([] { return !UserData::inst()->UserUniqueID.empty() && Settled(); })) << "the login did not land";
    facade()->GetUserInfo();
    facade()->GetUserContentInfo();
    facade()->SetUserContentInfo(2, "note");
    facade()->GetUserAccountInfo();
    facade()->GetUsersaveAttrCode("adid-123");
    facade()->GetPassRedEnvelope(true);
    facade()->GetPassReward(1, false);
    facade()->GetPassClearReward("10");
    facade()->PostTurntableCashOpen(1);
    facade()->GetTurntableCashDraw();
    facade()->GetPassAddNum();
    facade()->GetTimesAddEightieth();
    facade()->GetLuckDraw();
    facade()->GetLuckDrawResult();
    facade()->GetWithdrawalsRecord(1, 10);
    facade()->GetRate();
    facade()->GetIndulgeStatus();
    facade()->GetAccountWithdrawDictionary();
    ASSERT_TRUE(Until(Settled));
    UserData::inst()->SaveUserContent1();
    ASSERT_TRUE(Until(Settled));
    // The identity check: the login scene with a stored token goes to the panel.
    LoadLogin();
    Frames(125);
    ASSERT_TRUE(Shown(login->CertifictionPanel));
    Fill("张三", kAdultId);
    Tap(panel->GoTobtn.get());
    ASSERT_TRUE(Until([] { return SceneName() == "Game"; })) << "the check did not pass";
    ASSERT_TRUE(Until(Settled));
    std::fflush(stderr);
    capture.Restore();
  }
  engine::Debug::CloseLogFile();
  engine::Debug::SetStderrEnabled(false);
  engine::Debug::SetStderrLevel(stderrLevel);
  engine::Debug::SetFilterLogType(filter);

  const std::string code = VantorSDK::DevelopmentWechatCode();
  const std::string token = engine::PreferenceStore::GetProtectedString("WXToken");
  const std::string keyText = engine::PreferenceStore::GetProtectedString("tttk");
  const std::string key = WebRequest::ttttk;
  const struct {
    const char* name;
    std::string value;
  } secrets[] = {
      {"the login code", code},
      {"the token", token},
      {"the signing key", key},
      {"the stored signing-key text", keyText},
      {"the signing key in Base64", CFunc::EncodeBase64(key)},
      {"the identity sign key", kSignKey},
      {"the ID number", kAdultId},
  };
  for (const auto& s : secrets) ASSERT_GE(s.value.size(), 8u) << s.name << " was never set";

  const struct {
    const char* name;
    std::string text;
  } logs[] = {{"the log file", ReadAll(logPath)}, {"stderr", ReadAll(errPath)}};
  ASSERT_NE(logs[0].text.find("/user/info"), std::string::npos) << "the session was not logged at all";
  ASSERT_NE(logs[1].text.find("/user/info"), std::string::npos) << "nothing reached stderr";
  for (const auto& log : logs)
    for (const auto& s : secrets) {
      const size_t at = log.text.find(s.value);
      EXPECT_EQ(at, std::string::npos) << s.name << " is in " << log.name << ": ..."
                                       << log.text.substr(at == std::string::npos ? 0 : (at > 80 ? at - 80 : 0), 200);
    }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace logintest
