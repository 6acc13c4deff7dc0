// AttributionData: the install-attribution record the native SDK reports
// (network, campaign, ad group, creative), read from its JSON payload.
#pragma once
#include <optional>
#include <string>

namespace VantorSDK {

struct AttributionData {
  std::string att_network;
  std::string att_campaign;
  std::string att_adgroup;
  std::string att_creative;

  // Reads a JSON object. Texts are taken as they are, numbers and flags in
  // their JSON text, null or a missing key as "". Other keys are ignored.
  // Not JSON, not an object, or one of the four holding an object or an
  // array: nothing, with the reason in `why`.
  static std::optional<AttributionData> Parse(const std::string& text, std::string* why = nullptr);
};

}  // namespace VantorSDK
