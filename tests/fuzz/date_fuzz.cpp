// Dates and times read from text (server "Date" headers, stored dates,
// loose values): a parsed date prints and parses back to the same second.
#include <cstring>

#include "game/util/c_func.h"
#include "game/util/date_time.h"
#include "game/util/fun.h"
#include "tests/fuzz/fuzz_target.h"

DROVIK_FUZZ_TARGET(date) {
  fuzz::QuietLogs();
  std::string text = fuzz::Text(data, size);
  if (std::optional<DateTime> dt = DateTime::TryParse(text)) {
    FUZZ_CHECK(dt->Ticks() >= 0 && dt->Ticks() <= DateTime::MAX_TICKS);
    std::string printed = dt->ToString();
    std::optional<DateTime> again = DateTime::TryParse(printed);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->Ticks() == dt->Ticks() - dt->Ticks() % DateTime::TICKS_PER_SECOND);
    FUZZ_CHECK(CFunc::DateTime2Str(*dt) == printed);
    CFunc::ConvertDateTimeInt(*dt);
    dt->ToString("yyyy/MM/dd HH:mm:ss.fff");
    for (int cycle : {0, 1, 60, 86400, -1})
      if (int n = Fun::TimeCycle(*dt, cycle); cycle > 0) {
        try {
          Fun::TimeCycleBack(n, cycle);
        } catch (const std::out_of_range&) {
        }
      }
  }
  CFunc::ObjToDateTime(LooseValue(text));
  return 0;
}
