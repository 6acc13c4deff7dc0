/*
 * Turns a kind's number into its name; the smallest carries no digit, so 0 and 1 give different
 * names.
 */
#include "sim/board/fruit_series_type.h"

namespace Quorbex {

std::string FruitSeriesTypeName(FruitSeriesType type) {
  int v = static_cast<int>(type);
  if (v == 0) return "SoftCandy";
  if (v > 0 && v < static_cast<int>(FruitSeriesType::SUM_COUNT)) return "SoftCandy" + std::to_string(v);
  if (type == FruitSeriesType::SUM_COUNT) return "SUM_COUNT";
  return "";
}

}  // namespace Quorbex
