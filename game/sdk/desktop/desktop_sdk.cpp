#include "game/sdk/desktop/desktop_sdk.h"

#include <cctype>
#include <chrono>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/debug.h"
#include "engine/platform/application.h"
#include "engine/platform/java/desktop_java_runtime.h"
#include "engine/platform/java/java_bridge.h"
#include "game/sdk/fake_ads.h"
#include "game/sdk/sdk_callback_data.h"
#include "game/sdk/sdk_manager.h"
#include "game/util/c_func.h"

namespace VantorSDK {

using engine::DesktopJavaClass;
using engine::DesktopJavaRuntime;
using engine::JavaInvocation;
using engine::JavaKind;
using engine::JavaValue;

namespace {

using Signature = std::vector<JavaKind>;
using Handler = std::function<JavaValue(const JavaInvocation&)>;

// Short names for the signature lists below. In {{STR}, {STR, STR}} each inner list is one
// accepted overload; {{}} is a single overload without arguments.
constexpr JavaKind STR = JavaKind::String, BOOL = JavaKind::Bool, INT = JavaKind::Int, LONG = JavaKind::Long,
                   DBL = JavaKind::Double, OBJ = JavaKind::Object;

std::string KindsText(const std::vector<JavaValue>& args) {
  std::string out;
  for (auto& a : args) out += (out.empty() ? "" : ", ") + std::string(engine::JavaKindName(a.kind()));
  return out;
}

// A handler that runs only for arguments of one of the given Java
// signatures; any other call fails as a device's method lookup would.
Handler Checked(const std::string& cls, const std::string& method, std::vector<Signature> sigs, Handler h) {
  // Captures by copy, because the handler is stored in the class and runs long after Checked has
  // returned.
  return [=](const JavaInvocation& c) -> JavaValue {
    for (auto& sig : sigs) {
      if (sig.size() != c.args.size()) continue;
      bool same = true;
      // Kinds must be equal, with no conversion: an Int where a Long is listed is refused, as are
      // right kinds in the wrong order.
      for (size_t i = 0; i < sig.size() && same; ++i) same = c.args[i].kind() == sig[i];
      if (same) return h(c);
    }
    // No overload fitted: the handler does not run and the caller gets an empty value.
    engine::Debug::LogError("JAVA: " + cls + "." + method + " takes no (" + KindsText(c.args) + ")");
    return JavaValue();
  };
}

// Wraps each handler in the signature check with its class and method name, so the definitions
// below only list what they accept.
void Method(DesktopJavaClass& cls, const std::string& name, std::vector<Signature> sigs, Handler h) {
  cls.Method(name, Checked(cls.name(), name, std::move(sigs), std::move(h)));
}
void Static(DesktopJavaClass& cls, const std::string& name, std::vector<Signature> sigs, Handler h) {
  cls.StaticMethod(name, Checked(cls.name(), name, std::move(sigs), std::move(h)));
}

// For calls with no effect to imitate. The signature check still runs, so wrong arguments are
// reported even here.
JavaValue Nothing(const JavaInvocation&) { return JavaValue(); }

nlohmann::json ArgJson(const JavaValue& v) {
  switch (v.kind()) {
    case JavaKind::String: return v.AsString();
    case JavaKind::Bool: return v.AsBool();
    case JavaKind::Int: return v.AsInt();
    case JavaKind::Long: return v.AsLong();
    case JavaKind::Float: return v.AsFloat();
    case JavaKind::Double: return v.AsDouble();
    case JavaKind::Object: return "(object)";
    case JavaKind::Void: break;
  }
  return nullptr;
}

// The calls that carry an event: their first argument names it.
bool NamesAnEvent(const std::string& method) {
  static const char* const EVENTS[] = {"logThinkingDataEvent", "logThinkingDataEventArgs", "logTaskEvent",
                                       "logTaskEventWithPage", "logClickEvent", "logShowEvent",
                                       "logPageViewBeginEvent", "logPageViewEndEvent", "logClickEventWithPage",
                                       "logShowEventWithPage", "logLaunchEventWithType", "logAppFlyerEvent",
                                       "logAppFlyerRevenue", "setTrackingEvent", "logTBAction", "logFirebaseEvent"};
  for (const char* e : EVENTS)
    if (method == e) return true;
  return false;
}

// A handler that writes the call as one JSON line to the analytics file (see
// DesktopSdkOptions::analyticsFile), then answers `answer`.
Handler Recorded(const std::shared_ptr<DesktopSdk>& sdk, const char* area, Handler answer = Nothing) {
  std::shared_ptr<DesktopSdk> state = sdk;
  return [state, area, answer](const JavaInvocation& c) {
    if (auto s = state) s->RecordAnalytics(area, c.method, c.args);
    return answer(c);
  };
}

void AdEvents(std::initializer_list<const char*> events) {
  // Each name is a message of its own, sent in the order listed.
  for (const char* e : events) DesktopSdk::SendCallback("Callback", e);
}

// Accepts just the form NewInstallId writes: 32 hex digits, lowercase. isxdigit also allows A to
// F, hence the second test; the casts are needed because these functions are undefined for
// negative char values.
bool IsInstallId(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string NewInstallId() {
  std::random_device device;
  static const char* HEX = "0123456789abcdef";
  std::string id;
  // The low four bits pick one digit: 43 & 15 is 11, which gives 'b'. 32 digits hold 128 random
  // bits.
  for (int i = 0; i < 32; ++i) id += HEX[device() & 15];
  return id;
}

void DefineControl(DesktopJavaRuntime& rt, const std::shared_ptr<DesktopSdk>& sdk) {
  auto& cls = rt.DefineClass(SDKManager::PACKAGE_NAME_Control);
  // The classes own the state; it holds nothing of the runtime.
  std::shared_ptr<DesktopSdk> state = sdk;
  Static(cls, "instance", {{}}, [state](const JavaInvocation& c) {
    auto s = state;
    return s ? s->Singleton(c.runtime, c.className) : JavaValue();
  });
  Method(cls, "init", {{OBJ}}, Nothing);
  Method(cls, "initAnalytics", {{}}, Nothing);
  // Answers with a fixed record. It contains "att_network", the text AttributionDataCallback looks
  // for before parsing a payload as AttributionData.
  Method(cls, "initAttribution", {{}}, [](const JavaInvocation&) {
    DesktopSdk::SendCallback(MethodNameText(MethodName::AttributionObject),
                             R"({"att_network":"Organic","att_campaign":"","att_adgroup":"","att_creative":""})");
    return JavaValue();
  });
  // Both overloads act alike; the flag of the second is not read.
  Method(cls, "initAds", {{OBJ}, {OBJ, BOOL}}, [state](const JavaInvocation&) {
    auto s = state;
    AdEvents({s && s->options.adsAvailable ? "INIT_SUCCEED" : "INIT_FAIL"});
    return JavaValue();
  });
}

void DefineAds(DesktopJavaRuntime& rt, const std::shared_ptr<DesktopSdk>& sdk) {
  auto& cls = rt.DefineClass(SDKManager::PACKAGE_NAME_Ads);
  // The classes own the state; it holds nothing of the runtime.
  std::shared_ptr<DesktopSdk> state = sdk;
  auto available = [state] {
    auto s = state;
    return s && s->options.adsAvailable;
  };
  // Answers a request with one list of events when ads are available and
  // another when they are not.
  auto answer = [available](std::initializer_list<const char*> ok, std::initializer_list<const char*> failed) {
    std::vector<const char*> yes(ok), no(failed);
    return [available, yes, no](const JavaInvocation&) {
      for (const char* e : available() ? yes : no) DesktopSdk::SendCallback("Callback", e);
      return JavaValue();
    };
  };
  auto has = [available](const JavaInvocation&) { return JavaValue(available()); };
  // The scene's simulated ad panels, when there are some and ads are available.
  auto panels = [state]() -> FakeAds* {
    auto s = state;
    return s && s->options.adsAvailable ? FakeAds::instance.get() : nullptr;
  };

  Static(cls, "instance", {{}}, [state](const JavaInvocation& c) {
    auto s = state;
    return s ? s->Singleton(c.runtime, c.className) : JavaValue();
  });
  Method(cls, "getRealCountry", {{}}, [state](const JavaInvocation&) {
    auto s = state;
    return JavaValue(s ? s->options.country : std::string());
  });
  Method(cls, "loadSplash", {{OBJ, BOOL}},
         answer({"SPLASH_REQUEST", "SPLASH_LOADED"}, {"SPLASH_REQUEST", "SPLASH_FAILED"}));
  Method(cls, "showSplash", {{OBJ}}, answer({"SPLASH_IMPRESSION"}, {"SPLASH_FAILED"}));
  auto bannerAnswer = answer({"BANNER_IMPRESSION"}, {"BANNER_FAILED"});
  Method(cls, "showBanner", {{OBJ, BOOL}}, [panels, bannerAnswer](const JavaInvocation& c) {
    if (FakeAds* fake = panels()) fake->ShowBanner(c.args[1].AsBool());
    else bannerAnswer(c);
    return JavaValue();
  });
  Method(cls, "hideBanner", {{}}, [](const JavaInvocation&) {
    if (FakeAds* fake = FakeAds::instance.get()) fake->HideBanner();
    return JavaValue();
  });
  Method(
      cls, "loadInterstitial", {{OBJ}},
      answer({"INTERSTITIAL_REQUESTING", "INTERSTITIAL_LOADED"}, {"INTERSTITIAL_REQUESTING", "INTERSTITIAL_FAILED"}));
  Method(cls, "hasInterstitial", {{OBJ}}, has);
  auto interstitialAnswer = answer({"INTERSTITIAL_OPEN", "INTERSTITIAL_CLOSE"}, {"INTERSTITIAL_FAILED"});
  Method(cls, "showInterstitial", {{OBJ, STR}}, [panels, interstitialAnswer](const JavaInvocation& c) {
    if (FakeAds* fake = panels()) fake->ShowInterstitial();
    else interstitialAnswer(c);
    return JavaValue();
  });
  Method(cls, "hasIntersPage", {{OBJ}}, has);
  Method(cls, "showIntersPage", {{OBJ, STR}}, answer({"INTERSPAGE_OPEN", "INTERSPAGE_CLOSE"}, {"INTERSPAGE_FAILED"}));
  Method(cls, "loadRewardVideo", {{OBJ}},
         answer({"REWARD_REQUESTING", "REWARD_LOADED"}, {"REWARD_REQUESTING", "REWARD_FAILED"}));
  Method(cls, "hasRewardVideo", {{OBJ}}, has);
  Method(cls, "showRewardVideo", {{OBJ, STR}}, [state, panels](const JavaInvocation& c) {
    auto s = state;
    if (!s || !s->options.adsAvailable) {
      AdEvents({"REWARD_PLAY_ERROR"});
    } else if (FakeAds* fake = panels()) {
      // The player watches the countdown and closes the panel; the panel tells the ad manager.
      fake->rewardPlacement = c.args[1].AsString();
      fake->ShowRewardVideo();
    } else {
      AdEvents({"REWARD_OPEN", s->options.rewardVideoWatched ? "REWARD_COMPLETE" : "REWARD_CLOSE"});
    }
    return JavaValue();
  });
  Method(cls, "agreeCOPPA", {{BOOL}}, Nothing);
  Method(cls, "loadNativeAd", {{OBJ, STR, STR}}, answer({"NATIVE_LOADED"}, {"NATIVE_FAILED"}));
  Method(cls, "hasNative", {{}}, has);
  Method(cls, "showNativeAd", {{OBJ, STR, STR}}, answer({"NATIVE_OPEN"}, {"NATIVE_FAILED"}));
  Method(cls, "hideNative", {{}}, answer({"NATIVE_CLOSE"}, {}));
}

void DefineAttribution(DesktopJavaRuntime& rt, const std::shared_ptr<DesktopSdk>& sdk) {
  auto& cls = rt.DefineClass(SDKManager::PACKAGE_NAME_Attribution);
  // The classes own the state; it holds nothing of the runtime.
  std::shared_ptr<DesktopSdk> state = sdk;
  Static(cls, "instance", {{}}, [state](const JavaInvocation& c) {
    auto s = state;
    return s ? s->Singleton(c.runtime, c.className) : JavaValue();
  });
  Method(cls, "logAppFlyerEvent", {{STR}, {STR, STR}}, Recorded(sdk, "attribution"));
  Method(cls, "logAppFlyerRevenue", {{STR, STR, DBL, STR}}, Recorded(sdk, "attribution"));
  Method(cls, "setTrackingEvent", {{STR}}, Recorded(sdk, "attribution"));
  Method(cls, "logReYunRevenue", {{STR, DBL, STR, STR}}, Recorded(sdk, "attribution"));
  Method(cls, "logTBAction", {{STR}}, Recorded(sdk, "attribution"));
  Method(cls, "logReYunRegister", {{STR}}, Recorded(sdk, "attribution"));
}

void DefineAnalytics(DesktopJavaRuntime& rt, const std::shared_ptr<DesktopSdk>& sdk) {
  auto& cls = rt.DefineClass(SDKManager::PACKAGE_NAME_Analytics);
  // The classes own the state; it holds nothing of the runtime.
  std::shared_ptr<DesktopSdk> state = sdk;
  Static(cls, "instance", {{}}, [state](const JavaInvocation& c) {
    auto s = state;
    return s ? s->Singleton(c.runtime, c.className) : JavaValue();
  });
  const auto recorded = Recorded(sdk, "analytics");
  Method(cls, "logLaunchEventWithType", {{STR, STR, STR}}, recorded);
  Method(cls, "logThinkingDataEvent", {{STR}}, recorded);
  Method(cls, "logThinkingDataEventArgs", {{STR, STR}}, recorded);
  Method(cls, "logTaskEventWithPage", {{STR, STR, STR, STR, STR}}, recorded);
  Method(cls, "logTaskEvent", {{STR, STR}}, recorded);
  for (const char* m : {"logPageViewBeginEventWithPage", "logPageViewEndEventWithPage", "logPageViewBeginEvent",
                        "logPageViewEndEvent", "logClickEvent", "logShowEvent"})
    Method(cls, m, {{STR, STR}}, recorded);
  Method(cls, "logClickEventWithPage", {{STR, STR, STR, STR}}, recorded);
  Method(cls, "logShowEventWithPage", {{STR, STR, STR, STR}}, recorded);
  Method(cls, "setUserProperty", {{STR, BOOL}}, recorded);
  Method(cls, "addUserProperty", {{STR}}, recorded);
  Method(cls, "setAttributionType", {{STR}}, recorded);
  Method(cls, "getDistinctId", {{}}, [state](const JavaInvocation&) {
    auto s = state;
    return JavaValue(s ? s->DistinctId() : std::string());
  });
  Method(cls, "subscribeAppContent", {{STR, STR, DBL, STR, STR}}, recorded);
  Method(cls, "purchaseAppContent", {{STR, DBL, STR, STR}}, recorded);
  Method(cls, "updateTrackerNetwork", {{STR, STR, STR, STR}}, recorded);
  Method(cls, "getAfId", {{}}, [state](const JavaInvocation&) {
    auto s = state;
    if (!s) return JavaValue(std::string());
    // Install time in milliseconds and a number, as the attribution service writes it.
    std::string digest = CFunc::CommonMD5("af:" + s->DistinctId());
    std::string digits;
    for (char ch : digest) digits += char('0' + std::stoi(std::string(1, ch), nullptr, 16) % 10);
    return JavaValue("17" + digits.substr(0, 11) + "-" + digits.substr(11, 19));
  });
}

void DefineTools(DesktopJavaRuntime& rt, const std::shared_ptr<DesktopSdk>& sdk) {
  auto& cls = rt.DefineClass(SDKManager::PACKAGE_NAME_Tools);
  // The classes own the state; it holds nothing of the runtime.
  std::shared_ptr<DesktopSdk> state = sdk;
  // Builds a getter for one text option. It holds a pointer to the member, not its value, so a
  // later change of the option is seen.
  auto text = [state](std::string DesktopSdkOptions::*field) {
    return [state, field](const JavaInvocation&) {
      auto s = state;
      return JavaValue(s ? (s->options).*field : std::string());
    };
  };
  // A user action's result goes back to the object and message named in the call.
  auto answerAction = [](const JavaInvocation& c) {
    // Reading the first two arguments needs no length check: the signatures registered with this
    // handler all begin with two strings, and Checked has matched them.
    const std::string objectName = c.args[0].AsString(), gameFuncName = c.args[1].AsString();
    // With either name empty there is nowhere to answer, so no message is sent.
    if (!objectName.empty() && !gameFuncName.empty()) engine::JavaBridge::SendMessage(objectName, gameFuncName, "1");
    return JavaValue();
  };

  Static(cls, "init", {{OBJ}}, Nothing);
  Static(cls, "shareInstagram", {{STR, STR, STR}}, answerAction);
  Static(cls, "shareNative", {{STR, STR, STR, STR}}, answerAction);
  Static(cls, "copyStringToClipboard", {{STR}}, [state](const JavaInvocation& c) {
    if (auto s = state) s->clipboard = c.args[0].AsString();
    return JavaValue();
  });
  // Registered for a Long only; a duration passed as an Int would be refused by the signature
  // check.
  Static(cls, "vibrator", {{LONG}}, [state](const JavaInvocation& c) {
    if (auto s = state) s->vibrations.push_back(c.args[0].AsLong());
    return JavaValue();
  });
  Static(cls, "checkPermission", {{STR}}, [state](const JavaInvocation& c) {
    auto s = state;
    return JavaValue(s && s->grantedPermissions.count(c.args[0].AsString()) > 0);
  });
  Static(cls, "requestPermission", {{OBJ, STR}}, [state](const JavaInvocation& c) {
    // Granted at once, with no prompt and no message back, so a checkPermission that follows
    // answers true. The name is the second argument, after the activity.
    if (auto s = state) s->grantedPermissions.insert(c.args[1].AsString());
    return JavaValue();
  });
  Static(cls, "saveToAlbum", {{STR, STR, STR, INT}}, answerAction);
  Static(cls, "copyFile", {{STR, STR}}, Nothing);
  Static(cls, "isAppInstall", {{STR}}, [](const JavaInvocation&) { return JavaValue(false); });
  Static(cls, "getDeviceId", {{}}, [state](const JavaInvocation&) {
    auto s = state;
    return JavaValue(s ? s->DeviceId() : std::string());
  });
  // Devices of this generation no longer hand out the IMEI.
  Static(cls, "getIMEI", {{}}, [](const JavaInvocation&) { return JavaValue(std::string()); });
  // A key not in the manifest gives an empty value rather than "", which keeps it distinct from a
  // key whose text is empty.
  Static(cls, "readValueFromManifestToString", {{STR}}, [state](const JavaInvocation& c) {
    auto s = state;
    if (!s) return JavaValue();
    auto it = s->options.manifest.find(c.args[0].AsString());
    return it == s->options.manifest.end() ? JavaValue() : JavaValue(it->second);
  });
  Static(cls, "readValueFromManifestForDebugModel", {{STR}}, [state](const JavaInvocation& c) {
    auto s = state;
    if (!s) return JavaValue(false);
    auto it = s->options.manifest.find(c.args[0].AsString());
    // Only the exact text "true" counts; "True", "1" or a missing key give false.
    return JavaValue(it != s->options.manifest.end() && it->second == "true");
  });
  Static(cls, "getPackageName", {{}}, text(&DesktopSdkOptions::packageName));
  Static(cls, "getVersionName", {{}}, text(&DesktopSdkOptions::versionName));
  Static(cls, "getVersionCode", {{}}, [state](const JavaInvocation&) {
    auto s = state;
    // The cast settles the type of the value, so it goes back as a 32-bit integer.
    return JavaValue(int32_t(s ? s->options.versionCode : 0));
  });
  Static(cls, "getSystemCountry", {{}}, text(&DesktopSdkOptions::country));
  Static(cls, "getSystemLanguage", {{}}, text(&DesktopSdkOptions::language));
  Static(cls, "registerDownloadApk", {{OBJ}}, Nothing);
  Static(cls, "downloadApk", {{STR}}, Nothing);
  Static(cls, "openChinaShop", {{STR, STR}}, Nothing);
  Static(cls, "showToast", {{OBJ, STR}}, [state](const JavaInvocation& c) {
    if (auto s = state) s->toasts.push_back(c.args[1].AsString());
    return JavaValue();
  });
  Static(cls, "showGDPR", {{OBJ, STR}}, Nothing);
  Static(cls, "jumpToCommentCN", {{}}, Nothing);
  Static(cls, "jumpToCommentGP", {{}}, Nothing);
  // Asks the runtime itself, so the answer for the Firebase class follows SetFirebasePresent.
  Static(cls, "checkClass", {{STR}},
         [](const JavaInvocation& c) { return JavaValue(c.runtime.HasClass(c.args[0].AsString())); });
}

}  // namespace

std::shared_ptr<DesktopSdk> DesktopSdk::Install(DesktopJavaRuntime& runtime, DesktopSdkOptions options) {
  // Has to be owned by a shared_ptr: SetFirebasePresent calls shared_from_this, which throws on an
  // object that is not.
  auto sdk = std::make_shared<DesktopSdk>();
  // Set before the classes are defined, as the Firebase step at the end reads its flag from here.
  sdk->options = std::move(options);
  DefineControl(runtime, sdk);
  DefineAds(runtime, sdk);
  DefineAttribution(runtime, sdk);
  DefineAnalytics(runtime, sdk);
  DefineTools(runtime, sdk);
  sdk->SetFirebasePresent(runtime, sdk->options.firebase);
  return sdk;
}

void DesktopSdk::SetFirebasePresent(DesktopJavaRuntime& runtime, bool present) {
  options.firebase = present;
  if (!present) {
    runtime.RemoveClass(FIREBASE_CLASS);
    return;
  }
  auto& cls = runtime.DefineClass(FIREBASE_CLASS);
  std::shared_ptr<DesktopSdk> state = shared_from_this();
  Static(cls, "instance", {{}}, [state](const JavaInvocation& c) { return state->Singleton(c.runtime, c.className); });
  Method(cls, "logFirebaseEvent", {{STR, STR}}, Recorded(state, "firebase"));
  Method(cls, "setFirebaseUserProperty", {{STR, STR}}, Recorded(state, "firebase"));
  Method(cls, "logFirebaseRevenueEvent", {{DBL, STR, STR}}, Recorded(state, "firebase"));
}

// All callbacks go to one object and one method. `m` says which callback is meant and `d` is its
// payload, both wrapped in one JSON text.
void DesktopSdk::SendCallback(const std::string& m, const std::string& d) {
  engine::JavaBridge::SendMessage(SDKManager::CALLBACK_OBJECT, SDKManager::CALLBACK_METHOD,
                                  SdkCallBackData{m, d}.ToJson());
}

JavaValue DesktopSdk::Singleton(DesktopJavaRuntime& runtime, const std::string& className) {
  // The first request for a class name adds an empty entry, filled on the next line; later
  // requests find it and get the same object, as a Java instance() would give.
  auto& ref = singletons_[className];
  if (!ref) ref = runtime.NewInstance(className).handle().ref;
  return JavaValue(engine::JavaObjectHandle{nullptr, ref});
}

std::string DesktopSdk::InstallIdPath() const {
  if (!options.installIdFile.empty()) return options.installIdFile;
  return engine::Application::persistentDataPath() + "/vantor_sdk/install_id";
}

// Looks in memory, then in the file, and only then makes a new identifier, so it stays the same
// within a run and, while the file remains, between runs.
std::string DesktopSdk::DistinctId() {
  if (!distinctId_.empty()) return distinctId_;
  std::string path = InstallIdPath();
  // A missing file reads as "". Trailing white space is then cut, which includes the line break
  // written below; with it the length would be 33 and the check would fail.
  std::string stored = CFunc::FileExists(path) ? CFunc::StreamReader(path) : std::string();
  while (!stored.empty() && std::isspace(static_cast<unsigned char>(stored.back()))) stored.pop_back();
  if (IsInstallId(stored)) {
    distinctId_ = stored;
    return distinctId_;
  }
  // Warns only when there was a file with unusable content; on a first run there is none and the
  // new identifier is made quietly.
  if (CFunc::FileExists(path))
    engine::Debug::LogWarning("SDK: unreadable install id in " + path + "; making a new one");
  // Kept in memory before it is written, so this run goes on with one identifier whatever becomes
  // of the file.
  distinctId_ = NewInstallId();
  CFunc::StreamWriter(path, distinctId_ + "\n");
  return distinctId_;
}

std::string DesktopSdk::AnalyticsPath() const {
  if (!options.analyticsFile.empty()) return options.analyticsFile;
  return engine::Application::persistentDataPath() + "/analytics.jsonl";
}

void DesktopSdk::RecordAnalytics(const std::string& area, const std::string& method,
                                 const std::vector<JavaValue>& args) {
  using clock = std::chrono::system_clock;
  const auto now = clock::now();
  const std::time_t seconds = clock::to_time_t(now);
  const int millis = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char day[16], time[40];
  std::strftime(day, sizeof day, "%Y-%m-%d", &utc);
  std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%S", &utc);
  nlohmann::json line = {{"time", std::string(time) + "." + (millis < 100 ? (millis < 10 ? "00" : "0") : "") +
                                       std::to_string(millis) + "Z"},
                         {"day", day},
                         {"sdk", area},
                         {"method", method},
                         {"distinct", DistinctId()}};
  nlohmann::json list = nlohmann::json::array();
  for (const JavaValue& a : args) list.push_back(ArgJson(a));
  if (NamesAnEvent(method) && !args.empty() && args[0].kind() == JavaKind::String) line["event"] = args[0].AsString();
  // The tracking event's properties: the one object of the list it carries.
  if (method == "logThinkingDataEventArgs" && args.size() == 2 && args[1].kind() == JavaKind::String) {
    nlohmann::json props = nlohmann::json::parse(args[1].AsString(), nullptr, false);
    if (props.is_array() && props.size() == 1 && props[0].is_object()) line["props"] = props[0];
  }
  line["args"] = std::move(list);
  const std::string path = AnalyticsPath();
  std::ofstream out(path, std::ios::app | std::ios::binary);
  // One line a call, written whole: a reader never sees half a line.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (!out || !out.write(text.data(), std::streamsize(text.size())) || !out.flush()) {
    if (!analyticsWarned_) engine::Debug::LogWarning("SDK: cannot write the analytics file " + path);
    analyticsWarned_ = true;
  }
}

// The first 16 hex digits of a digest over the install identifier, so it is as lasting as that
// one. The "device:" prefix gives it a different digest from the "af:" one used by getAfId.
std::string DesktopSdk::DeviceId() { return CFunc::CommonMD5("device:" + DistinctId()).substr(0, 16); }

}  // namespace VantorSDK
