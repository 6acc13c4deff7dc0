// Loose values: any JSON value (or plain text) as a server reply or a data
// table hands it over, through every tolerant conversion and text helper.
#include <nlohmann/json.hpp>

#include "game/util/c_func.h"
#include "game/util/fun.h"
#include "engine/assets/json_math.h"
#include "tests/fuzz/fuzz_target.h"

namespace {
void Convert(const LooseValue& v) {
  std::string text = v.ToText();
  FUZZ_CHECK(CFunc::ObjToStr(v) == text);
  CFunc::ObjToInt16(v);
  CFunc::ObjToInt32(v);
  CFunc::ObjToInt64(v);
  CFunc::ObjToDouble(v);
  CFunc::ObjToFloat(v);
  CFunc::ObjToDateTime(v);
}
}  // namespace

DROVIK_FUZZ_TARGET(loose_value) {
  fuzz::QuietLogs();
  std::string text = fuzz::Text(data, size);
  Convert(LooseValue(text));
  nlohmann::json j;
  try {
    j = engine::ParseJson(text);
  } catch (const std::exception&) {
    j = nlohmann::json::value_t::discarded;
  }
  if (!j.is_discarded()) {
    Convert(LooseValue(j));
    if (j.is_structured())
      for (auto& e : j) Convert(LooseValue(e));
    FUZZ_CHECK(CFunc::ObjToInt32(j) == CFunc::ObjToInt32(LooseValue(j)));
  }
  try {
    CFunc::StrToColor(text, 0.5f);
  } catch (const std::exception&) {
  }
  FUZZ_CHECK(Fun::TextLength(text) >= 0);
  Fun::GetPicType(std::span<const uint8_t>(data, size));
  Fun::GetFileName(text);
  CFunc::JsonFormat(text);
  return 0;
}
