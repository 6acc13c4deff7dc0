// DesktopSdk: the native SDK as the desktop plays it. It defines the SDK's
// Java classes (start-up, ads, attribution, analytics, tools and, when
// switched on, Firebase) on the engine's desktop Java stand-in, answers
// with plausible values, and answers ad requests by sending the callback
// messages a device's SDK would send ("REWARD_OPEN", then "REWARD_COMPLETE"),
// so the ad manager's events work end to end. Every analytics and
// attribution call is written to analytics.jsonl in the data folder. Where the scene has the
// simulated ad panels (FakeAds, the game scene's), rewarded videos,
// interstitials and banners show those instead: the player sees the ad and
// closes it, and the panel raises the ad manager's events. The runtime records every
// call; a call whose argument kinds match none of a method's Java
// signatures gets one "JAVA:" error and the empty answer, as on a device.
//
//   auto sdk = DesktopSdk::Install(*engine::JavaBridge::Desktop());
//   sdk->options.rewardVideoWatched = false;  // the next video is closed early
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/java/java_value.h"

namespace engine {
class DesktopJavaRuntime;
}

namespace VantorSDK {

struct DesktopSdkOptions {
  bool firebase = true;            // the Firebase class is present
  bool adsAvailable = true;        // ads load and show; otherwise loads and shows fail
  // Without ad panels in the scene: a shown video completes; otherwise the player closes it.
  bool rewardVideoWatched = true;
  // Where the installation's distinct identifier is kept; "" is
  // <persistent data folder>/vantor_sdk/install_id.
  std::string installIdFile;
  // Where every analytics, attribution and Firebase call is written, one JSON
  // line each (docs/sdk.md); "" is <persistent data folder>/analytics.jsonl.
  std::string analyticsFile = "";
  std::string packageName = "org.drovik.game";
  std::string versionName = "1.0.0";
  int versionCode = 1;
  std::string country = "CN";
  std::string language = "zh";
  // Values read through readValueFromManifestToString; a missing key reads
  // as Java's null.
  std::map<std::string, std::string> manifest{{"CHANNEL_NAME", "desktop"}, {"DEBUG_MODEL", "true"}};
};

class DesktopSdk : public std::enable_shared_from_this<DesktopSdk> {
public:
  static constexpr const char* FIREBASE_CLASS = "com.vantor.firebase.FireBaseManager";

  // Defines the SDK classes on `runtime` (replacing earlier definitions).
  // The returned state is what the classes answer from and note into; it
  // may be changed while they are in use.
  static std::shared_ptr<DesktopSdk> Install(engine::DesktopJavaRuntime& runtime, DesktopSdkOptions options = {});
  // Adds or removes the Firebase class.
  void SetFirebasePresent(engine::DesktopJavaRuntime& runtime, bool present);

  // Sends one callback message {"m": m, "d": d} to the bridge object, as the
  // native SDK does; it is delivered at the start of the next frame.
  static void SendCallback(const std::string& m, const std::string& d);

  // 32 lowercase hexadecimal digits, made once per installation and kept in
  // the install id file (made again, with a warning, when it is unreadable).
  std::string DistinctId();
  // 16 hexadecimal digits derived from the distinct id.
  std::string DeviceId();
  // Appends one analytics call to the analytics file: the UTC time and day,
  // the SDK area ("analytics", "attribution", "firebase"), the Java method,
  // the installation's distinct id, the arguments, and for event calls the
  // event's name ("event") and properties ("props").
  void RecordAnalytics(const std::string& area, const std::string& method, const std::vector<engine::JavaValue>& args);
  std::string AnalyticsPath() const;

  DesktopSdkOptions options;
  // What the tools were asked to do.
  std::string clipboard;
  std::vector<int64_t> vibrations;  // milliseconds
  std::vector<std::string> toasts;
  std::set<std::string> grantedPermissions;

  // The one instance of an SDK class, made on first use (the answer of
  // its static "instance").
  engine::JavaValue Singleton(engine::DesktopJavaRuntime& runtime, const std::string& className);

private:
  std::string InstallIdPath() const;
  std::string distinctId_;
  bool analyticsWarned_ = false;
  // Held without the runtime, which holds this state.
  std::map<std::string, std::shared_ptr<const engine::JavaRef>> singletons_;
};

}  // namespace VantorSDK
