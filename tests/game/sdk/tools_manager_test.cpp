// Device tools as static calls on the Java tools class.
#include <gtest/gtest.h>

#include <functional>

#include "engine/platform/application.h"
#include "game/sdk/sdk_callback_data.h"
#include "game/sdk/tools_manager.h"
#include "tests/game/sdk/sdk_fixture.h"

using namespace VantorSDK;
using sdktest::ACTIVITY;
using sdktest::SdkTest;

namespace {

// Prefix of the expected call texts, since the tools are static calls on this one class.
const std::string TOOLS = SDKManager::PACKAGE_NAME_Tools;

// Restores the engine's log filter after a test that changes it.
class FilterGuard {
public:
  // The filter is global to the engine, so a level left behind would hide log lines from later
  // tests.
  FilterGuard() : saved_(engine::Debug::GetFilterLogType()) {}
  // Restoring in the destructor also covers the early return of a failed ASSERT.
  ~FilterGuard() { engine::Debug::SetFilterLogType(saved_); }

private:
  engine::LogType saved_;
};

}  // namespace

// The unit depends on the size of the number: below 999 it is multiplied by 1000, from 999 on it
// is passed unchanged. The result jumps down at the border: 998 gives 998000 ms, 999 gives 999 ms.
TEST_F(SdkTest, VibratorTakesSecondsBelow999AndMillisecondsFrom999On) {
  const std::vector<std::pair<int64_t, int64_t>> cases{{2, 2000}, {998, 998000}, {999, 999}, {1500, 1500}};
  StartBridge();
  for (auto& [second, ms] : cases) {
    // Taken anew in every round, so that the comparison sees just the one call made by this value.
    size_t before = runtime->Calls().size();
    ToolsManager::Vibrator(second);
    EXPECT_EQ(CallTexts(before), std::vector<std::string>{TOOLS + ".vibrator(long " + std::to_string(ms) + ")"})
        << second;
  }
  EXPECT_EQ(sdk->vibrations, (std::vector<int64_t>{2000, 998000, 999, 1500}));
}

struct LogLevelCase {
  // Sent as the text d of a "SetLogLevel" message, hence a string even for the numeric levels.
  std::string level;
  std::vector<std::string> lines;  // "SDK:" lines
  engine::LogType filter;          // afterwards
};

// Only "1", "2" and "3" are confirmed with a second line. "0", "loud" and "3.0" are logged but
// leave the filter as it was, which is Log here; "3.0" fails because the level is read as a whole
// decimal integer.
TEST_F(SdkTest, SetLogLevelFromTheNativeSideFiltersTheLog) {
  const std::vector<LogLevelCase> cases{
      {"3", {"SDK:SetLogLevel3", "SDK:log filter level set to 3"}, engine::LogType::Error},
      {"2", {"SDK:SetLogLevel2", "SDK:log filter level set to 2"}, engine::LogType::Warning},
      {"1", {"SDK:SetLogLevel1", "SDK:log filter level set to 1"}, engine::LogType::Log},
      {"0", {"SDK:SetLogLevel0"}, engine::LogType::Log},
      {"loud", {"SDK:SetLogLevelloud"}, engine::LogType::Log},
      {"3.0", {"SDK:SetLogLevel3.0"}, engine::LogType::Log},
  };
  StartBridge();
  SDKManager* bridge = SDKManager::CreateBridge();
  for (auto& c : cases) {
    SCOPED_TRACE(c.level);
    // One guard per round puts the starting filter back, so the rejected levels are tested against
    // it and not against the level set by the round before.
    FilterGuard guard;
    testsupport::LogRecorder log;
    bridge->CommCallback(SdkCallBackData{"SetLogLevel", c.level}.ToJson());
    std::vector<std::string> lines = SdkLines(log);
    ASSERT_FALSE(lines.empty());
    lines.erase(lines.begin());  // the "CommCallback" line
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(engine::Debug::GetFilterLogType(), c.filter);
    if (c.lines.size() > 1) {
      // For level "3" the warning must be written before the new filter takes hold, because
      // afterwards warnings no longer reach the recorder.
      EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
    }
    // What passes now.
    size_t seen = log.lines.size();
    engine::Debug::Log("info");
    engine::Debug::LogWarning("warn");
    engine::Debug::LogError("error");
    // Error lets one of the three lines through, Warning two and Log all three.
    size_t passing = c.filter == engine::LogType::Error ? 1u : c.filter == engine::LogType::Warning ? 2u : 3u;
    EXPECT_EQ(log.lines.size() - seen, passing);
  }
}

struct ToolCase {
  // Label for the trace, which tells the rows apart when one fails.
  const char* what;
  std::function<void()> call;
  // The exact Java calls in order; an empty list means that the tool must not reach Java.
  std::vector<std::string> calls;
};

// A few rows fix choices that are easy to miss. A media type outside the enum's known values is
// sent as 1, the same as Video. DownLoadAndroidApk registers with the activity before it starts
// the download. Rows with a return value check it inside the lambda, so the answer and the call
// are verified together.
TEST_F(SdkTest, ToolsCallTheToolsClassWithTheirArguments) {
  const std::vector<ToolCase> cases{
      {"SaveMedia Video",
       [] { ToolsManager::SaveMedia("Panel", "OnSaved", "/tmp/a.mp4", MediaType::Video); },
       {TOOLS + ".saveToAlbum(string \"Panel\", string \"OnSaved\", string \"/tmp/a.mp4\", int 1)"}},
      {"SaveMedia Picture",
       [] { ToolsManager::SaveMedia("Panel", "OnSaved", "/tmp/a.png", MediaType::Picture); },
       {TOOLS + ".saveToAlbum(string \"Panel\", string \"OnSaved\", string \"/tmp/a.png\", int 0)"}},
      {"SaveMedia other",
       [] { ToolsManager::SaveMedia("P", "F", "x", static_cast<MediaType>(7)); },
       {TOOLS + ".saveToAlbum(string \"P\", string \"F\", string \"x\", int 1)"}},
      {"ShareNative",
       [] { ToolsManager::ShareNative("P", "F", "/tmp/s.png", "Look"); },
       {TOOLS + ".shareNative(string \"P\", string \"F\", string \"/tmp/s.png\", string \"Look\")"}},
      {"ShareInstagram",
       [] { ToolsManager::ShareInstagram("P", "F", "/tmp/s.png"); },
       {TOOLS + ".shareInstagram(string \"P\", string \"F\", string \"/tmp/s.png\")"}},
      {"CopyTextToClipboard",
       [] { ToolsManager::CopyTextToClipboard("ABC123"); },
       {TOOLS + ".copyStringToClipboard(string \"ABC123\")"}},
      {"RequestAndroidPermission",
       [] { ToolsManager::RequestAndroidPermission("android.permission.CAMERA"); },
       {TOOLS + ".requestPermission(" + ACTIVITY + ", string \"android.permission.CAMERA\")"}},
      {"CopyFile", [] { ToolsManager::CopyFile("a", "b"); }, {TOOLS + ".copyFile(string \"a\", string \"b\")"}},
      {"DownLoadAndroidApk",
       [] { ToolsManager::DownLoadAndroidApk("https://example.invalid/a.apk"); },
       {TOOLS + ".registerDownloadApk(" + ACTIVITY + ")",
        TOOLS + ".downloadApk(string \"https://example.invalid/a.apk\")"}},
      {"OpenAndroidAppStore",
       [] { ToolsManager::OpenAndroidAppStore("org.drovik.game", "u"); },
       {TOOLS + ".openChinaShop(string \"org.drovik.game\", string \"u\")"}},
      {"ShowToast",
       [] { ToolsManager::ShowToast("已复制"); },
       {TOOLS + ".showToast(" + ACTIVITY + ", string \"已复制\")"}},
      {"ShowGDPR",
       [] { ToolsManager::ShowGDPR("https://p"); },
       {TOOLS + ".showGDPR(" + ACTIVITY + ", string \"https://p\")"}},
      {"JumpToComment CN", [] { ToolsManager::JumpToComment(true); }, {TOOLS + ".jumpToCommentCN()"}},
      {"JumpToComment GP", [] { ToolsManager::JumpToComment(false); }, {TOOLS + ".jumpToCommentGP()"}},
      {"GetChannelName",
       [] { EXPECT_EQ(ToolsManager::GetChannelName(), "desktop"); },
       {TOOLS + ".readValueFromManifestToString(string \"CHANNEL_NAME\")"}},
      {"GetAndroidId", [] { EXPECT_EQ(ToolsManager::GetAndroidId().size(), 16u); }, {TOOLS + ".getDeviceId()"}},
      {"GetVerCode", [] { EXPECT_EQ(ToolsManager::GetVerCode(), 1); }, {TOOLS + ".getVersionCode()"}},
      {"GetVerName", [] { EXPECT_EQ(ToolsManager::GetVerName(), "1.0.0"); }, {TOOLS + ".getVersionName()"}},
      {"GetSystemCountry", [] { EXPECT_EQ(ToolsManager::GetSystemCountry(), "CN"); }, {TOOLS + ".getSystemCountry()"}},
      {"IsDebugOrRelease",
       [] { EXPECT_EQ(ToolsManager::IsDebugOrRelease(), 1); },
       {TOOLS + ".readValueFromManifestForDebugModel(string \"DEBUG_MODEL\")"}},
      {"CheckClass",
       [] { EXPECT_FALSE(ToolsManager::CheckClass("com.x.Missing")); },
       {TOOLS + ".checkClass(string \"com.x.Missing\")"}},
      {"Apple-only", [] { EXPECT_FALSE(ToolsManager::CheckAppleCameraPermission()); }, {}},
      {"Answered without Java",
       [] {
         // Fixed answer that needs no Java call, unlike GetSystemCountry above, which asks the
         // tools class.
         EXPECT_EQ(ToolsManager::GetLacation(), "CN");
         EXPECT_EQ(ToolsManager::GetIOSIDFA(), "");
         EXPECT_FALSE(ToolsManager::IsPad());
       },
       {}},
  };
  StartBridge();
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    size_t before = runtime->Calls().size();
    testsupport::LogRecorder log;
    c.call();
    EXPECT_EQ(CallTexts(before), c.calls);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0);
  }
  // These checks read what the table's rows left behind in the desktop SDK, so they have to stay
  // after the loop.
  EXPECT_EQ(sdk->clipboard, "ABC123");
  EXPECT_EQ(sdk->toasts, std::vector<std::string>{"已复制"});
  // A row above requested CAMERA, while RECORD_AUDIO was not requested anywhere in this test.
  EXPECT_TRUE(ToolsManager::CheckAndroidPermission("android.permission.CAMERA"));
  EXPECT_FALSE(ToolsManager::CheckAndroidPermission("android.permission.RECORD_AUDIO"));
}

class NoChannelTest : public SdkTest {
protected:
  DesktopSdkOptions Options() override {
    DesktopSdkOptions o;
    // Replaces the whole manifest, so the channel that SdkTest reads as "desktop" is absent here.
    o.manifest = {{"DEBUG_MODEL", "false"}};
    return o;
  }
};

// A key missing from the manifest reads as "", while DEBUG_MODEL "false" gives 0, the opposite of
// the 1 that the default options give.
TEST_F(NoChannelTest, ManifestWithoutValuesAnswersEmptyAndRelease) {
  StartBridge();
  EXPECT_EQ(ToolsManager::GetChannelName(), "");
  EXPECT_EQ(ToolsManager::ReadValueFromManifest("UMENG_KEY"), "");
  EXPECT_EQ(ToolsManager::IsDebugOrRelease(), 0);
}

// Without StartBridge each tool must return a neutral value and leave Java alone. IsDebugOrRelease
// is the exception to note: it answers 1, the same as for a debug manifest. Three of the tools
// write their log line even so; the others stay silent.
TEST_F(SdkTest, ToolsBeforeStartUpAnswerTheirEmptyValues) {
  testsupport::LogRecorder log;
  ToolsManager::Vibrator(2);
  ToolsManager::SaveMedia("P", "F", "x", MediaType::Video);
  EXPECT_EQ(ToolsManager::GetChannelName(), "");
  EXPECT_EQ(ToolsManager::GetVerCode(), 0);
  EXPECT_FALSE(ToolsManager::CheckClass("com.vantor.firebase.FireBaseManager"));
  EXPECT_EQ(ToolsManager::IsDebugOrRelease(), 1);
  ToolsManager::ShowGDPR("u");
  EXPECT_TRUE(runtime->Calls().empty());
  EXPECT_EQ(SdkLines(log), (std::vector<std::string>{"SDK:CheckClass", "SDK:IsDebugOrRelease", "SDK:ShowGDPR"}));
}

TEST_F(SdkTest, AppleOnlyToolsLogThatTheyDoNothingHere) {
  StartBridge();
  testsupport::LogRecorder log;
  size_t before = runtime->Calls().size();
  EXPECT_FALSE(ToolsManager::CheckAppleAlbumPermission());
  EXPECT_FALSE(ToolsManager::IsIphoneXAboveDivice());
  ToolsManager::RequestAppleCameraPermission("P", "F");
  ToolsManager::RequestiOSIDFAPermission();
  ToolsManager::CheckUpdate("1", "t", "ok", "no", "m");
  // One identical line for each of the five calls, including the two that return false.
  EXPECT_EQ(SdkLines(log), std::vector<std::string>(5, "SDK:当前平台调用无效"));
  EXPECT_EQ(runtime->Calls().size(), before);
}

// Reserved characters in the subject or body must be percent-encoded, or an "&" would start a new
// field and a "#" would cut the address short. "Q&A: coins?" becomes "Q%26A%3A%20coins%3F"; spaces
// become %20, not "+", and the line break %0A.
TEST_F(SdkTest, SendEmailKeepsSubjectAndBodyInsideTheirFields) {
  std::vector<std::string> opened;
  // Catches the address so that no mail program opens. The lambda refers to the local vector, so
  // the previous opener must be back in place before the test returns.
  auto previousOpener = engine::Application::SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  ToolsManager::SendEmail("help@drovik.example", "Q&A: coins?", "Drovik 1.0\nline two");
  // The longer overload takes a receiver object and method first; neither shows up in the address.
  ToolsManager::SendEmail("Panel", "OnSent", "help@drovik.example", "100% #1", "a=b");
  engine::Application::SetUrlOpener(previousOpener);
  EXPECT_EQ(opened, (std::vector<std::string>{
                        "mailto:help@drovik.example?subject=Q%26A%3A%20coins%3F&body=Drovik%201.0%0Aline%20two",
                        "mailto:help@drovik.example?subject=100%25%20%231&body=a%3Db",
                    }));
}
