// The native SDK's callback messages: any text as the SDK could send it to
// the bridge object, through the message reader, the attribution record
// reader and the conversions the bridge applies to what the SDK hands back.
#include "game/sdk/attribution_data.h"
#include "game/sdk/sdk_callback_data.h"
#include "game/sdk/sdk_func.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(sdk_callback) {
  fuzz::QuietLogs();
  std::string text = fuzz::Text(data, size);
  std::string why;
  auto message = VantorSDK::SdkCallBackData::Parse(text, &why);
  FUZZ_CHECK(message.has_value() == why.empty());
  if (message) {
    // What the reader took comes back unchanged through the writer.
    auto again = VantorSDK::SdkCallBackData::Parse(message->ToJson());
    FUZZ_CHECK(again && again->m == message->m && again->d == message->d);
    VantorSDK::AttributionData::Parse(message->d);
    VantorSDK::SDKFunc::ObjToInt32(message->d);
    VantorSDK::SDKFunc::ObjToDateTime(message->d);
  }
  why.clear();
  auto record = VantorSDK::AttributionData::Parse(text, &why);
  FUZZ_CHECK(record.has_value() == why.empty());
  VantorSDK::SDKFunc::ObjToInt32(text);
  VantorSDK::SDKFunc::ObjToDateTime(text);
  return 0;
}
