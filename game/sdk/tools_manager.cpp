/*
 * Forwards each device operation to a static method of the Java tools class through AJO, which Set
 * copies from SDKManager. SDKManager::Awake must therefore have filled SDK_Tools and HostActivity
 * before Set runs. Results come back directly as return values, or later through the object and
 * message names passed along. E-mail goes through the engine's OpenURL instead, the log level acts
 * on the engine's own log filter, and the Apple operations only write a log line.
 */
#include "game/sdk/tools_manager.h"

#include "engine/core/debug.h"
#include "engine/platform/application.h"
#include "game/sdk/sdk_func.h"
#include "game/sdk/sdk_manager.h"

namespace VantorSDK {

namespace {

// Says that the call has no effect on the current platform; shared by the Apple-only operations at
// the end.
constexpr const char* NOT_ON_THIS_PLATFORM = "当前平台调用无效";

// Every byte but the unreserved characters of an address as %XX, so that an
// '&', '#', '?' or a line break in the text stays inside its field.
std::string PercentEncode(const std::string& text) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned because a signed char of 0x80 or more would be negative and
  // index HEX out of bounds.
  for (unsigned char c : text) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~';
    if (keep) {
      out += char(c);
    } else {
      out += '%';
      // High half first, then low half: '&' is 0x26 and becomes "%26", and a two-byte UTF-8
      // character such as C3 A9 becomes "%C3%A9".
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

}  // namespace

void ToolsManager::Set() {
  SDKFunc::Log("设置归因");
  AJO = SDKManager::SDK_Tools;
  // GetContext also fills SDKManager's context cache here if it is still empty and there is an
  // activity.
  if (AJO) AJO.CallStatic("init", SDKManager::GetContext());
}

// Returns nothing itself; the two names let the Java side report the outcome.
void ToolsManager::ShareInstagram(const std::string& objectName, const std::string& gameFuncName,
                                  const std::string& path) {
  if (AJO) AJO.CallStatic("shareInstagram", objectName, gameFuncName, path);
}

// Recipients go in as given; only the other two fields are encoded. Subject "A & B" with body
// "Game" ends in "?subject=A%20%26%20B&body=Game", so the '&' in the subject does not start a new
// field.
std::string ToolsManager::MailtoAddress(const std::string& recipients, const std::string& subjects,
                                        const std::string& productName) {
  return "mailto:" + recipients + "?subject=" + PercentEncode(subjects) + "&body=" + PercentEncode(productName);
}

void ToolsManager::SendEmail(const std::string& recipients, const std::string& subjects,
                             const std::string& productName) {
  engine::Application::OpenURL(MailtoAddress(recipients, subjects, productName));
}

// Has the callback names in its signature but ignores them: opening an address reports no result.
void ToolsManager::SendEmail(const std::string&, const std::string&, const std::string& recipients,
                             const std::string& subjects, const std::string& productName) {
  SendEmail(recipients, subjects, productName);
}

void ToolsManager::ShareNative(const std::string& objectName, const std::string& gameFuncName, const std::string& path,
                               const std::string& title) {
  if (AJO) AJO.CallStatic("shareNative", objectName, gameFuncName, path, title);
}

void ToolsManager::CopyTextToClipboard(const std::string& text) {
  if (AJO) AJO.CallStatic("copyStringToClipboard", text);
}

void ToolsManager::Vibrator(int64_t second) {
  // 2 becomes 2000 and 998 becomes 998000, while 999 and 1500 pass unchanged, so a duration under
  // 999 milliseconds cannot be asked for directly.
  int64_t duration = second < 999 ? second * 1000 : second;
  if (AJO) AJO.CallStatic("vibrator", duration);
}

// False can mean either that the Java side said no or that there is no tools class yet.
bool ToolsManager::CheckAndroidPermission(const std::string& permission) {
  return AJO && AJO.CallStatic<bool>("checkPermission", permission);
}

void ToolsManager::RequestAndroidPermission(const std::string& permission) {
  if (AJO) AJO.CallStatic("requestPermission", SDKManager::HostActivity, permission);
}

void ToolsManager::SaveMedia(const std::string& objectName, const std::string& gameFuncName,
                             const std::string& filePath, MediaType mediaType) {
  // The Java side gets a plain 32-bit integer: 0 for a picture, 1 for anything else.
  int32_t kind = mediaType == MediaType::Picture ? 0 : 1;
  if (AJO) AJO.CallStatic("saveToAlbum", objectName, gameFuncName, filePath, kind);
}

void ToolsManager::CopyFile(const std::string& fromFile, const std::string& toFile) {
  if (AJO) AJO.CallStatic("copyFile", fromFile, toFile);
}

bool ToolsManager::IsAppInstall(const std::string& packageNameOrUrlSchemes) {
  return AJO && AJO.CallStatic<bool>("isAppInstall", packageNameOrUrlSchemes);
}

std::string ToolsManager::GetAndroidId() { return AJO ? AJO.CallStatic<std::string>("getDeviceId") : ""; }

std::string ToolsManager::GetAndroidIMEI() { return AJO ? AJO.CallStatic<std::string>("getIMEI") : ""; }

std::string ToolsManager::GetChannelName() { return ReadValueFromManifest("CHANNEL_NAME"); }

std::string ToolsManager::ReadValueFromManifest(const std::string& Manifestkey) {
  // A Java null answer reads as "".
  return AJO ? AJO.CallStatic<std::string>("readValueFromManifestToString", Manifestkey) : "";
}

std::string ToolsManager::GetPackageName() { return AJO ? AJO.CallStatic<std::string>("getPackageName") : ""; }

std::string ToolsManager::GetVerName() { return AJO ? AJO.CallStatic<std::string>("getVersionName") : ""; }

// 0 stands for "no tools class yet", so it should not be read as a real version.
int ToolsManager::GetVerCode() { return AJO ? AJO.CallStatic<int>("getVersionCode") : 0; }

std::string ToolsManager::GetSystemCountry() { return AJO ? AJO.CallStatic<std::string>("getSystemCountry") : ""; }

std::string ToolsManager::GetSystemLanguage() { return AJO ? AJO.CallStatic<std::string>("getSystemLanguage") : ""; }

void ToolsManager::DownLoadAndroidApk(const std::string& downloadUrl) {
  if (!AJO) return;
  // The activity is registered before the download is requested, and the early return above skips
  // both calls together.
  AJO.CallStatic("registerDownloadApk", SDKManager::HostActivity);
  AJO.CallStatic("downloadApk", downloadUrl);
}

void ToolsManager::OpenAndroidAppStore(const std::string& targetAppBundleID, const std::string& downloadUrl) {
  if (AJO) AJO.CallStatic("openChinaShop", targetAppBundleID, downloadUrl);
}

void ToolsManager::ShowToast(const std::string& msg) {
  if (AJO) AJO.CallStatic("showToast", SDKManager::HostActivity, msg);
}

void ToolsManager::ShowGDPR(const std::string& PrivacyUrl) {
  SDKFunc::Log("ShowGDPR");
  if (AJO) AJO.CallStatic("showGDPR", SDKManager::HostActivity, PrivacyUrl);
}

int ToolsManager::IsDebugOrRelease() {
  SDKFunc::Log("IsDebugOrRelease");
  // Unlike the other queries, a missing tools class does not answer 0 here: without a manifest to
  // ask, the build counts as debug.
  if (!AJO) return 1;
  // The key is wrapped in std::string so that it is passed as the same argument type as in the
  // other calls, not as a bare character pointer.
  return AJO.CallStatic<bool>("readValueFromManifestForDebugModel", std::string("DEBUG_MODEL")) ? 1 : 0;
}

void ToolsManager::SetLogLevel(const LooseValue& loglevel) {
  SDKFunc::Log("SetLogLevel" + SDKFunc::ObjToStr(loglevel));
  int level = SDKFunc::ObjToInt32(loglevel);
  // ObjToInt32 gives 0 for unreadable text, so a bad payload from the native side ends here and
  // leaves the filter as it was.
  if (level <= 0) return;
  // Logged before the filter changes; after a switch to level 3 this warning would itself be held
  // back.
  engine::Debug::LogWarning("SDK:log filter level set to " + std::to_string(level));
  // Levels 1 and 4, for example, match neither case and keep the current filter. Level 2 after
  // level 3 lets warnings through again.
  if (level == 3) engine::Debug::SetFilterLogType(engine::LogType::Error);
  else if (level == 2) engine::Debug::SetFilterLogType(engine::LogType::Warning);
}

void ToolsManager::JumpToComment(bool isCNShow) {
  SDKFunc::Log("JumpToComment");
  // The flag only selects the Java method; neither one takes arguments.
  if (AJO) AJO.CallStatic(isCNShow ? "jumpToCommentCN" : "jumpToCommentGP");
}

bool ToolsManager::CheckClass(const std::string& className) {
  SDKFunc::Log("CheckClass");
  return AJO && AJO.CallStatic<bool>("checkClass", className);
}

bool ToolsManager::CheckAppleCameraPermission() {
  SDKFunc::Log(NOT_ON_THIS_PLATFORM);
  return false;
}
bool ToolsManager::CheckAppleAlbumPermission() {
  SDKFunc::Log(NOT_ON_THIS_PLATFORM);
  return false;
}
bool ToolsManager::IsIphoneXAboveDivice() {
  SDKFunc::Log(NOT_ON_THIS_PLATFORM);
  return false;
}
// The request forms below ignore their arguments, callback names included, so a caller waiting for
// an answer gets none.
void ToolsManager::RequestAppleCameraPermission() { SDKFunc::Log(NOT_ON_THIS_PLATFORM); }
void ToolsManager::RequestAppleCameraPermission(const std::string&, const std::string&) {
  SDKFunc::Log(NOT_ON_THIS_PLATFORM);
}
void ToolsManager::RequestAppleAblumPermission() { SDKFunc::Log(NOT_ON_THIS_PLATFORM); }
void ToolsManager::RequestAppleAblumPermission(const std::string&, const std::string&) {
  SDKFunc::Log(NOT_ON_THIS_PLATFORM);
}
void ToolsManager::RequestIDFAPermission(const std::string&, const std::string&) { SDKFunc::Log(NOT_ON_THIS_PLATFORM); }
void ToolsManager::ShowAppleSystemCommentDialog() { SDKFunc::Log(NOT_ON_THIS_PLATFORM); }
void ToolsManager::CheckUpdate(const std::string&, const std::string&, const std::string&, const std::string&,
                               const std::string&) {
  SDKFunc::Log(NOT_ON_THIS_PLATFORM);
}
void ToolsManager::RequestiOSIDFAPermission() { SDKFunc::Log(NOT_ON_THIS_PLATFORM); }

}  // namespace VantorSDK
