/*
 * Expands templates such as "{0,8:N2}" with values taken from a list. Format scans the template
 * once, splits each item into index, alignment and spec, and pads the text that FormatValue
 * returns. FormatValue sends numbers to FormatNumber and date-times to their own ToString; other
 * kinds ignore the spec. FormatNumber chooses between the one-letter formats and the digit
 * patterns of Custom, and both rely on Fixed for decimal rounding. Malformed templates and number
 * specs end in Fail, whose exception leaves the caller without a partial text.
 */
#include "game/util/text_format.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <variant>

namespace {

[[noreturn]] void Fail(const std::string& why) { throw std::invalid_argument("text format: " + why); }

// A number as the formats see it: an integer (signed or not) or a double.
struct Number {
  // Tells which of i, u and d holds the value; the other two stay 0.
  enum Kind { Signed, Unsigned, Real } kind = Real;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  bool IsInteger() const { return kind != Real; }
  double AsDouble() const { return kind == Signed ? double(i) : kind == Unsigned ? double(u) : d; }
};

// Answers false and leaves n alone for anything but a number. Flags and texts are not numbers
// here, so a text "5" is never formatted as one.
bool AsNumber(const LooseValue& v, Number& n) {
  const auto& s = v.storage();
  if (auto p = std::get_if<int64_t>(&s)) return n = {Number::Signed, *p, 0, 0}, true;
  if (auto p = std::get_if<uint64_t>(&s)) return n = {Number::Unsigned, 0, *p, 0}, true;
  if (auto p = std::get_if<double>(&s)) return n = {Number::Real, 0, 0, *p}, true;
  if (auto p = std::get_if<LooseValue::Single>(&s)) return n = {Number::Real, 0, 0, double(p->value)}, true;
  return false;
}

// "1234567.5" -> "1,234,567.5" (the sign, if any, stays in front).
std::string Group(const std::string& plain) {
  size_t start = (!plain.empty() && plain[0] == '-') ? 1 : 0;
  size_t end = plain.find('.');
  if (end == std::string::npos) end = plain.size();
  std::string out = plain.substr(0, start);
  for (size_t k = start; k < end; ++k) {
    out += plain[k];
    // Counts the integer digits still to come: in "1234567" a comma follows the 1 (six left) and
    // the 4 (three left).
    size_t left = end - k - 1;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out + plain.substr(end);
}

// Fixed point with `decimals` places, a midpoint rounded away from zero (so
// 1.25 with one place is "1.3"). The digits are printed 25 places further
// first, so a value just below a midpoint (2.675 is 2.67499999...) stays below.
std::string Fixed(double x, int decimals) {
  if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x > 0 ? "Infinity" : "-Infinity");
  const int extra = 25;
  // A finite double has at most 309 integer digits, so 352 extra characters also cover the point
  // and the terminator.
  std::string buf(size_t(decimals + extra) + 352, '\0');
  // Prints the magnitude only, so the carry below never meets a sign; the sign is put back at the
  // end.
  int n = std::snprintf(buf.data(), buf.size(), "%.*f", decimals + extra, std::fabs(x));
  buf.resize(size_t(n));
  size_t point = buf.find('.');
  size_t keep = point + 1 + size_t(decimals);  // digits kept, the point included
  // Looks at the first digit to be dropped. For 1.25 with one place, point is 1, keep is 3 and
  // buf[3] is '5', so "1.2" is rounded up.
  bool up = buf[keep] >= '5';
  buf.resize(decimals == 0 ? point : keep);
  // Carries leftwards across the point while digits are 9. For 9.96 with one place, "9.9" turns
  // into "0.0" with up still set, and the insertion after the loop makes it "10.0".
  for (size_t k = buf.size(); up && k-- > 0;) {
    if (buf[k] == '.') continue;
    if (buf[k] == '9') {
      buf[k] = '0';
    } else {
      buf[k]++;
      up = false;
    }
  }
  if (up) buf.insert(buf.begin(), '1');
  // No negative zero: -0.001 with two places reads "0.00".
  if (x < 0 && buf.find_first_not_of("0.") != std::string::npos) buf.insert(buf.begin(), '-');
  return buf;
}

std::string IntegerText(const Number& n) {
  return n.kind == Number::Signed ? std::to_string(n.i) : std::to_string(n.u);
}

// Patterns of '0', '#', ',' and '.': digits at least as many as the zeros,
// grouped when a ',' stands among the integer places.
std::string Custom(const Number& n, std::string_view pattern) {
  size_t point = pattern.find('.');
  // Without a '.', point is npos and substr takes the whole pattern.
  std::string_view whole = pattern.substr(0, point);
  std::string_view frac = point == std::string_view::npos ? std::string_view{} : pattern.substr(point + 1);
  int minWhole = 0, minFrac = 0, maxFrac = 0;
  bool grouped = false;
  for (char c : whole) {
    if (c == '0') ++minWhole;
    else if (c == ',') grouped = true;
    else if (c != '#') Fail("unknown number format \"" + std::string(pattern) + "\"");
  }
  for (char c : frac) {
    if (c == '0') ++minFrac, ++maxFrac;
    else if (c == '#') ++maxFrac;
    else Fail("unknown number format \"" + std::string(pattern) + "\"");
  }
  // Whole numbers without decimal places bypass double, which cannot hold every integer beyond
  // 2^53.
  std::string text = n.IsInteger() && maxFrac == 0 ? IntegerText(n) : Fixed(n.AsDouble(), maxFrac);
  bool negative = !text.empty() && text[0] == '-';
  // The sign comes off first so that zero padding goes between it and the digits.
  if (negative) text.erase(0, 1);
  size_t dot = text.find('.');
  std::string intPart = text.substr(0, dot);
  std::string fracPart = dot == std::string::npos ? "" : text.substr(dot + 1);
  while (int(fracPart.size()) > minFrac && fracPart.back() == '0') fracPart.pop_back();
  // A pattern without a whole-place zero drops a lone 0: 0.5 reads ".5" with "#.##" but "0.5" with
  // "0.##".
  if (intPart == "0" && minWhole == 0) intPart.clear();
  while (int(intPart.size()) < minWhole) intPart.insert(intPart.begin(), '0');
  // Grouping follows the padding, so filled-in zeros are grouped too: 12 with "0,000" reads
  // "0,012".
  if (grouped) intPart = Group(intPart);
  std::string out = intPart + (fracPart.empty() ? "" : "." + fracPart);
  if (negative && out.find_first_not_of("0.,") != std::string::npos) out.insert(out.begin(), '-');
  return out;
}

int Precision(std::string_view digits, int fallback, std::string_view spec) {
  if (digits.empty()) return fallback;
  int p = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) Fail("unknown number format \"" + std::string(spec) + "\"");
    p = p * 10 + (c - '0');
    // Tested after every digit, so a long run of digits fails before p can overflow.
    if (p > 99) Fail("precision out of range in \"" + std::string(spec) + "\"");
  }
  return p;
}

std::string FormatNumber(const Number& n, std::string_view spec) {
  // Needs a non-empty spec; FormatValue answers the empty one itself.
  const char letter = spec[0];
  const char upper = char(std::toupper(static_cast<unsigned char>(letter)));
  // A letter followed by something other than a digit goes to Custom, which rejects letters.
  const bool standard = std::isalpha(static_cast<unsigned char>(letter)) &&
                        (spec.size() == 1 || std::isdigit(static_cast<unsigned char>(spec[1])));
  if (!standard) return Custom(n, spec);
  const std::string_view digits = spec.substr(1);
  switch (upper) {
    case 'N': return Group(Fixed(n.AsDouble(), Precision(digits, 2, spec)));
    case 'F': return Fixed(n.AsDouble(), Precision(digits, 2, spec));
    case 'P': return Group(Fixed(n.AsDouble() * 100.0, Precision(digits, 2, spec))) + " %";
    case 'G': return n.IsInteger() ? IntegerText(n) : LooseValue(n.d).ToText();
    case 'D': {
      if (!n.IsInteger()) Fail("\"" + std::string(spec) + "\" needs a whole number");
      std::string t = IntegerText(n);
      bool negative = t[0] == '-';
      if (negative) t.erase(0, 1);
      // The width counts digits without the sign: -5 with "D3" reads "-005".
      int width = Precision(digits, 0, spec);
      while (int(t.size()) < width) t.insert(t.begin(), '0');
      return negative ? "-" + t : t;
    }
    case 'X': {
      if (!n.IsInteger()) Fail("\"" + std::string(spec) + "\" needs a whole number");
      // A negative number shows its 64-bit two's complement, so -1 with "X" is sixteen F's.
      uint64_t bits = n.kind == Number::Signed ? uint64_t(n.i) : n.u;
      char buf[32];
      std::snprintf(buf, sizeof buf, letter == 'x' ? "%llx" : "%llX", static_cast<unsigned long long>(bits));
      std::string t = buf;
      int width = Precision(digits, 0, spec);
      while (int(t.size()) < width) t.insert(t.begin(), '0');
      return t;
    }
    case 'E': {
      double x = n.AsDouble();
      // Fixed supplies the texts for NaN and the infinities, which have no exponent to pad.
      if (!std::isfinite(x)) return Fixed(x, 0);
      char buf[512];
      std::snprintf(buf, sizeof buf, letter == 'e' ? "%.*e" : "%.*E", Precision(digits, 6, spec), x);
      std::string t = buf;
      size_t e = t.find_first_of("eE");
      // Skips the letter and the sign. printf writes at least two exponent digits and this format
      // at least three: 1500 with "E1" goes from "1.5E+03" to "1.5E+003".
      std::string exp = t.substr(e + 2);
      while (exp.size() < 3) exp.insert(exp.begin(), '0');
      return t.substr(0, e + 2) + exp;
    }
    default: Fail("unknown number format \"" + std::string(spec) + "\"");
  }
}

}  // namespace

std::string TextFormat::FormatValue(const LooseValue& value, std::string_view spec) {
  if (spec.empty()) return value.ToText();
  Number n;
  if (AsNumber(value, n)) return FormatNumber(n, spec);
  if (auto t = std::get_if<DateTime>(&value.storage())) return t->ToString(spec);
  return value.ToText();
}

std::string TextFormat::Format(std::string_view format, std::span<const LooseValue> values) {
  std::string out;
  out.reserve(format.size());
  size_t k = 0;
  const size_t n = format.size();
  while (k < n) {
    char c = format[k];
    if (c == '}') {
      if (k + 1 < n && format[k + 1] == '}') {
        out += '}';
        k += 2;
        continue;
      }
      Fail("unmatched \"}\" at " + std::to_string(k));
    }
    if (c != '{') {
      out += c;
      ++k;
      continue;
    }
    // Doubled braces are handled before items, so "{{0}}" yields the literal text "{0}".
    if (k + 1 < n && format[k + 1] == '{') {
      out += '{';
      k += 2;
      continue;
    }
    // The item ends at the first '}', so a spec cannot contain one.
    size_t close = format.find('}', k + 1);
    if (close == std::string_view::npos) Fail("unmatched \"{\" at " + std::to_string(k));
    std::string_view item = format.substr(k + 1, close - k - 1);
    std::string_view spec;
    // The spec is cut off before the comma is looked for; otherwise the comma in "{0:#,##0}" would
    // be read as an alignment.
    if (size_t colon = item.find(':'); colon != std::string_view::npos) {
      spec = item.substr(colon + 1);
      item = item.substr(0, colon);
    }
    std::string_view align;
    if (size_t comma = item.find(','); comma != std::string_view::npos) {
      align = item.substr(comma + 1);
      item = item.substr(0, comma);
    }
    auto trim = [](std::string_view s) {
      while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
      return s;
    };
    item = trim(item);
    align = trim(align);
    // At most six digits, so stoul cannot run out of range.
    if (item.empty() || item.size() > 6 || item.find_first_not_of("0123456789") != std::string_view::npos)
      Fail("\"{" + std::string(format.substr(k + 1, close - k - 1)) + "}\" has no value index");
    size_t index = std::stoul(std::string(item));
    if (index >= values.size())
      Fail("index " + std::to_string(index) + " but " + std::to_string(values.size()) + " value(s) given");
    int width = 0;
    bool left = false;
    if (!align.empty()) {
      std::string_view a = align;
      // A minus sign means flush left: "ab" with "{0,-5}" is followed by three spaces.
      if (a.front() == '-') left = true, a.remove_prefix(1);
      if (a.empty() || a.size() > 4 || a.find_first_not_of("0123456789") != std::string_view::npos)
        Fail("bad alignment \"" + std::string(align) + "\"");
      width = std::stoi(std::string(a));
    }
    std::string text = FormatValue(values[index], spec);
    int length = 0;  // characters, not bytes
    // UTF-8 continuation bytes (binary 10xxxxxx) are not counted, so a two-byte "é" has length 1.
    for (unsigned char b : text) length += (b & 0xC0) != 0x80;
    // The width is a minimum; longer text is never cut.
    if (length < width) {
      std::string pad(size_t(width - length), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
    k = close + 1;
  }
  return out;
}
