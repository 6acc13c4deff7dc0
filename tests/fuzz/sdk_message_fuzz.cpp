// The native SDK's callback message {"m": name, "d": payload}: any text is
// read or refused with a reason, and a message read writes back to one that
// reads the same.
#include "game/sdk/sdk_callback_data.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(sdk_message) {
  fuzz::QuietLogs();
  std::string why;
  if (auto msg = VantorSDK::SdkCallBackData::Parse(fuzz::Text(data, size), &why)) {
    auto again = VantorSDK::SdkCallBackData::Parse(msg->ToJson());
    FUZZ_CHECK(again && again->m == msg->m && again->d == msg->d);
  } else {
    FUZZ_CHECK(!why.empty());
  }
  return 0;
}
