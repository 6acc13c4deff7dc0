// What the native SDK hands back inside a callback: any text as an
// attribution record (read whole or refused with a reason) and through the
// bridge's number and date conversions.
#include "game/sdk/attribution_data.h"
#include "game/sdk/sdk_func.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(sdk_attribution) {
  fuzz::QuietLogs();
  std::string text = fuzz::Text(data, size);
  std::string why;
  auto record = VantorSDK::AttributionData::Parse(text, &why);
  FUZZ_CHECK(record.has_value() == why.empty());
  VantorSDK::SDKFunc::ObjToInt32(text);
  VantorSDK::SDKFunc::ObjToDateTime(text);
  return 0;
}
