// ToolsManager: the native SDK's device tools (sharing, e-mail, clipboard,
// vibration, permissions, saving media, device and app identifiers,
// manifest values, store pages, toasts, the consent page, the native log
// level, class checks), each one static call on the Java tools class.
// Every Java call is skipped while the class handle is empty; the
// operation then answers "", 0 or false unless said otherwise.
// `objectName` and `gameFuncName` name the scene object and message the
// native side calls back with the result of a user action.
#pragma once
#include <cstdint>
#include <string>

#include "engine/platform/java/java_object.h"
#include "game/util/loose_value.h"

namespace VantorSDK {

enum class MediaType { Picture = 0, Video = 1 };

// Answers of the album and camera permission requests.
enum class Permission { GRANTED_ALBUM = 0, REFUSE_ALBUM = 1, GRANTED_CAMERA = 2, REFUSE_CAMERA = 3 };

class ToolsManager {
public:
  // The tools class (SDKManager::SDK_Tools), taken by Set().
  static inline engine::JavaClass AJO;

  // Takes the tools class and initialises it with the application context.
  static void Set();

  static void ShareInstagram(const std::string& objectName, const std::string& gameFuncName, const std::string& path);
  // Opens "mailto:" + recipients + "?subject=" + subject + "&body=" + body
  // with the subject and body percent-encoded; no Java call.
  static void SendEmail(const std::string& recipients, const std::string& subjects, const std::string& productName);
  static void SendEmail(const std::string& objectName, const std::string& gameFuncName, const std::string& recipients,
                        const std::string& subjects, const std::string& productName);
  static void ShareNative(const std::string& objectName, const std::string& gameFuncName, const std::string& path,
                          const std::string& title);
  static void CopyTextToClipboard(const std::string& text);
  // Below 999 `second` is seconds (×1000); from 999 on it is milliseconds.
  static void Vibrator(int64_t second);
  static bool CheckAndroidPermission(const std::string& permission);
  static void RequestAndroidPermission(const std::string& permission);
  static void SaveMedia(const std::string& objectName, const std::string& gameFuncName, const std::string& filePath,
                        MediaType mediaType);
  static void CopyFile(const std::string& fromFile, const std::string& toFile);
  static bool IsAppInstall(const std::string& packageNameOrUrlSchemes);
  static std::string GetAndroidId();
  static std::string GetAndroidIMEI();
  // The manifest's "CHANNEL_NAME"; "" when it has none.
  static std::string GetChannelName();
  static std::string ReadValueFromManifest(const std::string& Manifestkey);
  static std::string GetPackageName();
  static std::string GetVerName();
  static int GetVerCode();
  static std::string GetSystemCountry();
  static std::string GetSystemLanguage();
  static void DownLoadAndroidApk(const std::string& downloadUrl);
  static void OpenAndroidAppStore(const std::string& targetAppBundleID, const std::string& downloadUrl);
  static void ShowToast(const std::string& msg);
  static void ShowGDPR(const std::string& PrivacyUrl);
  // 1 for a debug build (also while the tools class is empty), 0 for release.
  static int IsDebugOrRelease();
  // 3: only errors pass the engine's log from now on; 2: warnings and
  // errors; other positive levels only log; 0, less or not a number: nothing.
  static void SetLogLevel(const LooseValue& loglevel);
  static void JumpToComment(bool isCNShow);
  static bool CheckClass(const std::string& className);

  // Answered by the platform without Java.
  static std::string GetIOSIDFA() { return ""; }
  static std::string GetLacation() { return "CN"; }
  static double getScreenHeight(double) { return 0; }
  static bool IsPad() { return false; }
  // Apple-only: log "当前平台调用无效" (and answer false).
  static bool CheckAppleCameraPermission();
  static bool CheckAppleAlbumPermission();
  static bool IsIphoneXAboveDivice();
  static void RequestAppleCameraPermission();
  static void RequestAppleCameraPermission(const std::string& objectName, const std::string& gameFuncName);
  static void RequestAppleAblumPermission();
  static void RequestAppleAblumPermission(const std::string& objectName, const std::string& gameFuncName);
  static void RequestIDFAPermission(const std::string& objectName, const std::string& gameFuncName);
  static void ShowAppleSystemCommentDialog();
  static void CheckUpdate(const std::string& appStoreID, const std::string& titleText,
                          const std::string& positiveButtonText, const std::string& cancelButtonText,
                          const std::string& customMessageText);
  static void RequestiOSIDFAPermission();

  // The mailto address SendEmail opens.
  static std::string MailtoAddress(const std::string& recipients, const std::string& subjects,
                                   const std::string& productName);
};

}  // namespace VantorSDK
