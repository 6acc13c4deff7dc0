// TextFormat: composite formatting of the game's texts. A format holds
// placeholders "{index[,alignment][:format]}" filled from the values in
// order ("{0}" is the first value), and "{{" / "}}" for literal braces.
// Every text the game fills with values (language texts, log lines, screen
// labels) goes through here, so all of them read placeholders the same way.
//
// Formats of numbers (integers, floats, doubles), invariant culture:
//   N[d]  grouped with "," and d decimals (default 2):      {0:N2} of 1234.5 -> "1,234.50"
//   F[d]  fixed point, d decimals (default 2):              {0:F1} of 2.25   -> "2.3"
//   D[d]  integers only, at least d digits:                  {0:D3} of 7      -> "007"
//   X[d]  integers only, hexadecimal (x: lower case)
//   P[d]  times 100, grouped, d decimals (default 2), " %"   {0:P0} of 0.5    -> "50 %"
//   E[d]  scientific, d decimals (default 6), exponent of at least 3 digits
//   G     or none: the value's plain text form
//   custom patterns of "0", "#", "," and ".": "0.00", "#,##0", "000"
// Date-times take the DateTime::ToString patterns ("yyyy-MM-dd"). Texts and
// flags ignore a format. The alignment pads with blanks to that width, on
// the left when positive, on the right when negative.
//
// A malformed format (an unmatched brace, an index that is not a number), an
// index with no value, or a number format that does not apply raises
// std::invalid_argument.
#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/util/loose_value.h"

class TextFormat {
public:
  static std::string Format(std::string_view format, std::span<const LooseValue> values);
  static std::string Format(std::string_view format, std::initializer_list<LooseValue> values) {
    return Format(format, std::span<const LooseValue>(values.begin(), values.size()));
  }
  static std::string Format(std::string_view format, const std::vector<LooseValue>& values) {
    return Format(format, std::span<const LooseValue>(values));
  }
  // One value under a format item: "N2", "D3", "yyyy-MM-dd", ... ("" = plain).
  static std::string FormatValue(const LooseValue& value, std::string_view spec);
};
