// SDKFunc: the SDK bridge's log lines ("SDK:" + text) and the tolerant
// conversions it applies to what the native side hands back.
#pragma once
#include <string>

#include "game/util/date_time.h"
#include "game/util/loose_value.h"

namespace VantorSDK {

class SDKFunc {
public:
  // The fixed culture of the conversions: US month/day order, a point as
  // the decimal separator.
  static constexpr const char* culture = "en-us";

  // Information line "SDK:" + text.
  static void Log(const std::string& text);
  // Error line "SDK:" + text.
  static void LogError(const std::string& text);

  // "" for nothing, else the value's text form.
  static std::string ObjToStr(const LooseValue& obj);
  // The text form read as a decimal integer (white space around it and a
  // sign allowed); 0 for nothing, unreadable text or a value outside int.
  static int ObjToInt32(const LooseValue& obj);
  // The text form read as a date and time: the US forms "M/d/yyyy" and
  // "M/d/yyyy h:mm[:ss] [AM|PM]", and every form DateTime::TryParse reads.
  // DateTime::MinValue() for nothing or unreadable text.
  static DateTime ObjToDateTime(const LooseValue& obj);
};

}  // namespace VantorSDK
