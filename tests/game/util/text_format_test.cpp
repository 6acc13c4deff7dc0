/*
 * Pins down formatting of texts with numbered placeholders, each with an optional width and an
 * optional number or date pattern, as in "{0,6:N1}". One table lists results that must match
 * exactly, the other lists formats and value lists that must raise.
 */
#include "game/util/text_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* format;
  std::vector<LooseValue> values;
  const char* expected;
};

TEST(TextFormatTest, FillsPlaceholders) {
  // Midpoints round away from zero, 2.75 to 2.8 and -2.5 to -3, but the stored binary value
  // decides. A result that rounds to zero loses its minus sign. D3 counts digits only, so -7
  // becomes "-007". A positive width aligns right, a negative one left.
  const Case cases[] = {
      {"plain", {}, "plain"},
      {"{0}+{1}={2}", {1, 2, 3}, "1+2=3"},
      {"{1}{0}{1}", {"a", "b"}, "bab"},
      {"{{0}} is {0}", {7}, "{0} is 7"},
      {"}}{{", {}, "}{"},
      {"{0:N2}", {1234.5}, "1,234.50"},
      {"{0:N0}", {1234567}, "1,234,567"},
      {"{0:N2}", {-0.001}, "0.00"},
      {"{0:N1}", {-9876.54f}, "-9,876.5"},
      {"{0:F1}", {2.75}, "2.8"},
      {"{0:F}", {3}, "3.00"},
      {"{0:D3}", {7}, "007"},
      {"{0:D3}", {-7}, "-007"},
      {"{0:X}", {255}, "FF"},
      {"{0:x4}", {255}, "00ff"},
      {"{0:P0}", {0.5}, "50 %"},
      {"{0:E2}", {12345.0}, "1.23E+004"},
      {"{0:0.00}", {3.14159}, "3.14"},
      {"{0:0.##}", {2.5}, "2.5"},
      {"{0:#,##0}", {1234567}, "1,234,567"},
      {"{0:000}", {5}, "005"},
      {"{0:G}", {2.5}, "2.5"},
      {"[{0,4}]", {"ab"}, "[  ab]"},
      {"[{0,-4}]", {"ab"}, "[ab  ]"},
      {"[{0,3}]", {"元"}, "[  元]"},
      {"[{0,6:N1}]", {1.25}, "[   1.3]"},
      {"{0:F2}", {2.675}, "2.67"},  // 2.675 is stored just below the midpoint
      {"{0:N0}", {-2.5}, "-3"},
      {"{0:F0}", {9.5}, "10"},
      {"{0:N2}", {"text"}, "text"},  // a text ignores a number format
      {"{0}", {nullptr}, ""},
      {"{0}", {true}, "true"},
      {"{0:yyyy-MM}", {DateTime(2026, 12, 24, 1, 2, 3)}, "2026-12"},
      {"{ 0 }", {"x"}, "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextFormat::Format(c.format, c.values), c.expected) << c.format;
}

TEST(TextFormatTest, MalformedFormatsAndMissingValuesRaise) {
  // The expected field belongs to the shared struct and is not looked at here.
  const Case cases[] = {
      {"{0} and {1}", {"one"}, ""},  // more placeholders than values
      {"open {0", {1}, ""},         {"close }", {}, ""},   {"{}", {1}, ""},    {"{a}", {1}, ""}, {"{-1}", {1}, ""},
      {"{0:D2}", {2.5}, ""},  // D needs a whole number
      {"{0:Q}", {1}, ""},           {"{0:0.0x}", {1}, ""}, {"{0,x}", {1}, ""},
  };
  for (const Case& c : cases) EXPECT_THROW(TextFormat::Format(c.format, c.values), std::invalid_argument) << c.format;
}

}  // namespace
