// The native SDK's callback message: a JSON object {"m": name, "d": payload}
// delivered to SDKManager::CommCallback, and the callback names it knows.
#pragma once
#include <optional>
#include <string>

namespace VantorSDK {

// Callback names; the text form of each is its name.
enum class MethodName {
  Callback = 0,                  // ad events -> AdsManager::Callback
  ImpressionCallback = 1,        // -> AdsManager::ImpressionCallback
  ReyunAttributionCallback = 2,  // -> AdsManager::ReyunAttributionCallback
  ReyunIdCallback = 3,           // accepted and dropped
  GetIDCallback = 4,             // accepted and dropped
  RewardSecretKeyCallback = 5,   // -> AdsManager::RewardSecretKeyCallback
  AttributionObject = 6,         // -> AdsManager::AttributionDataCallback
  SetLogLevel = 7,               // -> ToolsManager::SetLogLevel
  TransIdCallback = 9,           // -> AdsManager::onTransIdDataCallback
};

const char* MethodNameText(MethodName name);

struct SdkCallBackData {
  std::string m;  // callback name; "" when absent
  std::string d;  // payload, passed on unchanged; "" when absent

  // Reads a message. It must be a JSON object; "m" and "d", when present
  // and not null, must be texts. Other keys are ignored whatever they hold.
  // Anything else answers nothing, with the reason in `why`.
  static std::optional<SdkCallBackData> Parse(const std::string& message, std::string* why = nullptr);
  // The message text for these values (what the native side sends).
  std::string ToJson() const;
};

}  // namespace VantorSDK
