// The desktop's WeChat login: the activity's "WechatLogin" answers with the
// installation's development code, delivered as "WxLogin" to the object
// "WebDataManager" at the start of the next frame.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/platform/java/desktop_java_runtime.h"
#include "engine/platform/java/java_bridge.h"
#include "engine/platform/java/java_object.h"
#include "engine/storage/preference_store.h"
#include "game/sdk/desktop/wechat_login.h"
#include "tests/support/fixtures.h"

namespace {

// Stands where the server facade would: takes the platform's "WxLogin".
class LoginReceiver : public engine::Component {
  DROVIK_COMPONENT(LoginReceiver)
  std::vector<std::string> codes;

protected:
  void Awake() override {
    // The message is matched by name on the game object, so the handler has to be registered
    // before the frame that delivers it.
    RegisterMessage("WxLogin", [this](const std::string& code) { codes.push_back(code); });
  }
};

class WechatLoginTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The code is kept in the preference store, so a leftover from an earlier run would stop a
    // test from starting as a new installation.
    engine::PreferenceStore::DeleteProtectedKey("WechatDevCode");
    runtime_ = std::make_shared<engine::DesktopJavaRuntime>();
    // The runtime is shared by the whole process; the previous one is kept so that TearDown can
    // put it back.
    previous_ = engine::JavaBridge::SetRuntime(runtime_);
    VantorSDK::InstallWechatLogin(*runtime_);
  }
  void TearDown() override {
    engine::JavaBridge::SetRuntime(previous_);
    EngineTest::TearDown();
  }
  // Reads the static field through the current runtime, so it works only after SetUp has installed
  // one.
  static engine::JavaObject Activity() {
    return engine::JavaClass(engine::DesktopJavaRuntime::PLAYER_CLASS).GetStatic<engine::JavaObject>("currentActivity");
  }
  std::shared_ptr<engine::DesktopJavaRuntime> runtime_;
  std::shared_ptr<engine::JavaRuntime> previous_;
};

// The receiver is created under the name "WebDataManager" because the answer is addressed by
// object name. The login call itself must return first: codes stays empty until a frame has run,
// then holds exactly one entry.
TEST_F(WechatLoginTest, TheActivityAnswersWithTheCodeOnTheNextFrame) {
  auto* receiver = engine::GameObject::Create("WebDataManager")->AddComponent<LoginReceiver>();
  engine::JavaObject activity = Activity();
  ASSERT_TRUE(activity);
  EXPECT_TRUE(activity.Call<engine::JavaObject>("getApplicationContext")) << "what the activity answered before stays";
  activity.Call("WechatLogin");
  EXPECT_EQ(runtime_->CallsTo("WechatLogin").size(), 1u);
  EXPECT_TRUE(receiver->codes.empty()) << "not inside the Java call";
  Frames(1);
  ASSERT_EQ(receiver->codes.size(), 1u);
  EXPECT_EQ(receiver->codes[0], VantorSDK::DevelopmentWechatCode());
}

TEST_F(WechatLoginTest, TheCodeIsMadeOncePerInstallation) {
  const std::string code = VantorSDK::DevelopmentWechatCode();
  // "dev-" followed by exactly 32 lowercase hex digits.
  EXPECT_TRUE(std::regex_match(code, std::regex("dev-[0-9a-f]{32}"))) << code;
  EXPECT_EQ(VantorSDK::DevelopmentWechatCode(), code);
  // Deleting the stored key stands for a reinstall, after which a different code has to be made.
  engine::PreferenceStore::DeleteProtectedKey("WechatDevCode");
  EXPECT_NE(VantorSDK::DevelopmentWechatCode(), code) << "a new installation, a new player";
}

}  // namespace
