/*
 * Turns calendar fields, Unix seconds and text into DateTime's tick count and back. Everything
 * rests on two inverse day-number functions that count from 1970; a fixed day offset moves their
 * results to the year 1 origin of the ticks. Parsing runs a cursor over the text, collects plain
 * fields and hands them to one closing step, which validates them and applies the zone.
 * Conversions between local time and UTC ask the system for the offset at the instant concerned
 * and clamp results at the ends of the range.
 */
#include "game/util/date_time.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cctype>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace {

// Days from 0001-01-01 to 1970-01-01; must agree with UNIX_EPOCH_TICKS in the header.
constexpr int64_t DAYS_TO_UNIX_EPOCH = 719'162;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years run from March here, so January and February count to the year before and a leap day
  // falls at the year's end.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 0 for
  // March, 31 for April, 61 for May.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  // For 2000-03-01 the era is 5 and doe is 0, giving 730485 - 719468 = 11017.
  return era * 146097 + doe - 719468;
}

struct Civil {
  int year, month, day;
};

Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days gathered so far, so that dividing by 365 gives the year within the
  // era, 0 to 399.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
  // Undoes the March start: January and February belong to the next calendar year. Day 0 gives era
  // 4, yoe 369 and month 1, so 369 + 1600 + 1 = 1970.
  return {int(yoe + era * 400 + (m <= 2)), m, d};
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr std::array<int, 12> DAYS{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `m` must be 1 to 12, as it indexes the table unchecked.
  return m == 2 && IsLeap(y) ? 29 : DAYS[size_t(m - 1)];
}

bool ValidFields(int y, int mo, int d, int h, int mi, int s) {
  // The month is checked before DaysInMonth uses it as an index, so this order matters. A leap
  // second, written as 60, is refused.
  return y >= 1 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo) && h >= 0 && h < 24 &&
         mi >= 0 && mi < 60 && s >= 0 && s < 60;
}

int64_t FieldsToTicks(int y, int mo, int d, int h, int mi, int s) {
  // Expects fields that passed ValidFields; 0001-01-01 00:00:00 gives 0 ticks.
  const int64_t days = DaysFromCivil(y, mo, d) + DAYS_TO_UNIX_EPOCH;
  return days * DateTime::TICKS_PER_DAY + (int64_t(h) * 3600 + mi * 60 + s) * DateTime::TICKS_PER_SECOND;
}

// Rounds down where plain division rounds toward zero: -1 by 10 gives -1, not 0. Instants before
// 1970 need this to land in the right second.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The system zone's offset from UTC, in seconds, at a Unix instant.
int64_t LocalOffsetAt(int64_t unixSeconds) {
  std::time_t t = std::time_t(unixSeconds);
  std::tm out{};
  // Without zone data for the instant, local time is treated as UTC. The offset is positive east
  // of UTC and includes daylight saving time.
  if (!localtime_r(&t, &out)) return 0;
  return out.tm_gmtoff;
}

// A zone shift close to either end of the range can leave it; clamping keeps the DateTime
// constructor from throwing.
int64_t Clamp(int64_t ticks) { return std::clamp<int64_t>(ticks, 0, DateTime::MAX_TICKS); }

// A small cursor over the text being parsed.
struct Reader {
  // A view, so the text must outlive the reader. Copying a Reader saves the position, which allows
  // a trial read.
  std::string_view s;
  size_t i = 0;
  bool End() const { return i >= s.size(); }
  char Peek() const { return End() ? '\0' : s[i]; }
  bool Eat(char c) {
    if (Peek() != c) return false;
    ++i;
    return true;
  }
  void Blanks() {
    while (!End() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  // Reads between `lo` and `hi` decimal digits.
  bool Number(int lo, int hi, int& out) {
    // Stops after `hi` digits and leaves further ones unread. Digits already read stay consumed
    // when the result is false.
    int n = 0;
    int v = 0;
    while (n < hi && !End() && s[i] >= '0' && s[i] <= '9') {
      v = v * 10 + (s[i] - '0');
      ++i;
      ++n;
    }
    out = v;
    return n >= lo;
  }
  bool Word(std::string_view w) {
    // Case is ignored, and the cursor moves only on a full match. What follows the word is not
    // checked, so "Mon" also matches the start of "Monday".
    if (s.size() - i < w.size()) return false;
    for (size_t k = 0; k < w.size(); ++k)
      if (std::tolower(static_cast<unsigned char>(s[i + k])) != std::tolower(static_cast<unsigned char>(w[k])))
        return false;
    i += w.size();
    return true;
  }
};

constexpr std::array<std::string_view, 12> MONTHS{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> WEEKDAYS{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Reads an optional zone. `offsetSeconds` is east of UTC; false on a malformed zone.
bool ReadZone(Reader& r, std::optional<int64_t>& offsetSeconds) {
  r.Blanks();
  // No zone is valid and leaves `offsetSeconds` empty, which Finish takes as local time.
  if (r.End()) return true;
  if (r.Word("GMT") || r.Word("UTC") || r.Word("Z")) {
    offsetSeconds = 0;
    r.Blanks();
    return r.End();
  }
  const char sign = r.Peek();
  if (sign != '+' && sign != '-') return false;
  ++r.i;
  int hh = 0, mm = 0;
  if (!r.Number(2, 2, hh)) return false;
  // The colon is optional: "+08:00" and "+0800" both give 28800.
  r.Eat(':');
  if (!r.Number(2, 2, mm) || hh > 14 || mm > 59) return false;
  offsetSeconds = (sign == '-' ? -1 : 1) * (int64_t(hh) * 3600 + mm * 60);
  r.Blanks();
  return r.End();
}

std::optional<DateTime> Finish(int y, int mo, int d, int h, int mi, int s, int64_t fraction,
                               std::optional<int64_t> offset) {
  if (!ValidFields(y, mo, d, h, mi, s)) return std::nullopt;
  int64_t ticks = FieldsToTicks(y, mo, d, h, mi, s) + fraction;
  if (!offset) return DateTime(ticks, DateTimeKind::Local);
  // The offset is east of UTC, so it is subtracted: 06:38 at +08:00 is 22:38 UTC on the day
  // before. The range check below returns nothing where the constructor would throw.
  ticks -= *offset * DateTime::TICKS_PER_SECOND;
  if (ticks < 0 || ticks > DateTime::MAX_TICKS) return std::nullopt;
  return DateTime(ticks, DateTimeKind::Utc).ToLocalTime();
}

// "Wed, 23 Dec 2026 06:38:48 GMT"
std::optional<DateTime> ParseHttpDate(std::string_view text) {
  Reader r{text};
  int weekday = -1;
  for (int k = 0; k < 7; ++k) {
    // The trial works on a copy, so `r` advances only when both the day name and its comma are
    // there.
    Reader probe = r;
    if (probe.Word(WEEKDAYS[size_t(k)]) && probe.Eat(',')) {
      weekday = k;
      r = probe;
      break;
    }
  }
  r.Blanks();
  int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
  if (!r.Number(1, 2, d)) return std::nullopt;
  r.Blanks();
  for (int k = 0; k < 12 && mo == 0; ++k)
    if (r.Word(MONTHS[size_t(k)])) mo = k + 1;
  if (mo == 0) return std::nullopt;
  r.Blanks();
  if (!r.Number(4, 4, y)) return std::nullopt;
  r.Blanks();
  if (!r.Number(1, 2, h) || !r.Eat(':') || !r.Number(1, 2, mi) || !r.Eat(':') || !r.Number(1, 2, s))
    return std::nullopt;
  std::optional<int64_t> offset;
  if (!ReadZone(r, offset)) return std::nullopt;
  // Must precede the week day check, whose DateTime constructor throws on a date that does not
  // exist.
  if (!ValidFields(y, mo, d, h, mi, s)) return std::nullopt;
  // Compares with the date as written, before any zone shift.
  if (weekday >= 0 && DateTime(y, mo, d).DayOfWeek() != weekday) return std::nullopt;
  return Finish(y, mo, d, h, mi, s, 0, offset);
}

// "yyyy-MM-dd[ HH:mm[:ss[.fffffff]]][zone]", "/" allowed for "-", "T" for " ".
std::optional<DateTime> ParseNumeric(std::string_view text) {
  Reader r{text};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  int64_t fraction = 0;
  if (!r.Number(4, 4, y)) return std::nullopt;
  const char sep = r.Peek();
  if (sep != '-' && sep != '/') return std::nullopt;
  ++r.i;
  // The second separator must equal the first, so "2026-12/23" is refused.
  if (!r.Number(1, 2, mo) || !r.Eat(sep) || !r.Number(1, 2, d)) return std::nullopt;
  std::optional<int64_t> offset;
  if (r.End()) return Finish(y, mo, d, 0, 0, 0, 0, offset);
  if (!r.Eat('T')) {
    if (r.Peek() != ' ') return std::nullopt;
    r.Blanks();
  }
  // From here on a time of day is required; a zone directly after the date is not accepted.
  if (!r.Number(1, 2, h) || !r.Eat(':') || !r.Number(1, 2, mi)) return std::nullopt;
  if (r.Eat(':')) {
    if (!r.Number(1, 2, s)) return std::nullopt;
    if (r.Eat('.')) {
      int64_t scale = DateTime::TICKS_PER_SECOND;
      int digits = 0;
      while (!r.End() && r.Peek() >= '0' && r.Peek() <= '9') {
        // Each digit is worth a tenth of the one before: ".25" adds 2,000,000 and 500,000 ticks.
        // Digits past the seventh are read but dropped, not rounded.
        if (digits < 7) {
          scale /= 10;
          fraction += (r.Peek() - '0') * scale;
        }
        ++digits;
        ++r.i;
      }
      if (digits == 0) return std::nullopt;
    }
  }
  if (!ReadZone(r, offset)) return std::nullopt;
  return Finish(y, mo, d, h, mi, s, fraction, offset);
}

}  // namespace

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : ticks_(ticks), kind_(kind) {
  if (ticks < 0 || ticks > MAX_TICKS) throw std::out_of_range("DateTime: ticks outside 0001-01-01 to 9999-12-31");
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind) : kind_(kind) {
  if (!ValidFields(year, month, day, hour, minute, second))
    throw std::out_of_range("DateTime: no such date or time of day");
  ticks_ = FieldsToTicks(year, month, day, hour, minute, second);
}

DateTime DateTime::UtcNow() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
  return DateTime(Clamp(UNIX_EPOCH_TICKS + ticks), DateTimeKind::Utc);
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

DateTime DateTime::FromUnixSeconds(int64_t seconds) {
  const int64_t limit = (MAX_TICKS - UNIX_EPOCH_TICKS) / TICKS_PER_SECOND;
  // Checked before multiplying, so a huge argument cannot overflow.
  if (seconds < -UNIX_EPOCH_TICKS / TICKS_PER_SECOND || seconds > limit)
    throw std::out_of_range("DateTime: Unix time outside the representable range");
  return DateTime(UNIX_EPOCH_TICKS + seconds * TICKS_PER_SECOND, DateTimeKind::Utc);
}

int DateTime::Year() const { return CivilFromDays(ticks_ / TICKS_PER_DAY - DAYS_TO_UNIX_EPOCH).year; }
int DateTime::Month() const { return CivilFromDays(ticks_ / TICKS_PER_DAY - DAYS_TO_UNIX_EPOCH).month; }
int DateTime::Day() const { return CivilFromDays(ticks_ / TICKS_PER_DAY - DAYS_TO_UNIX_EPOCH).day; }

DateTime DateTime::AddTicks(int64_t ticks) const {
  // Compares against the room left instead of adding first, since the sum itself could overflow.
  if ((ticks > 0 && ticks > MAX_TICKS - ticks_) || (ticks < 0 && ticks < -ticks_))
    throw std::out_of_range("DateTime: result outside 0001-01-01 to 9999-12-31");
  return DateTime(ticks_ + ticks, kind_);
}

DateTime DateTime::AddSeconds(double seconds) const {
  const double ticks = std::round(seconds * double(TICKS_PER_SECOND));
  // Rules out NaN, infinity and values too large for the cast to int64_t, which would be
  // undefined; AddTicks then does the exact range check.
  if (!std::isfinite(ticks) || std::fabs(ticks) > double(MAX_TICKS))
    throw std::out_of_range("DateTime: result outside 0001-01-01 to 9999-12-31");
  return AddTicks(int64_t(ticks));
}

DateTime DateTime::ToLocalTime() const {
  if (kind_ == DateTimeKind::Local) return *this;
  const int64_t unix = FloorDiv(ticks_ - UNIX_EPOCH_TICKS, TICKS_PER_SECOND);
  return DateTime(Clamp(ticks_ + LocalOffsetAt(unix) * TICKS_PER_SECOND), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
  if (kind_ == DateTimeKind::Utc) return *this;
  // The offset depends on the instant we are looking for: guess with the wall
  // clock read as UTC, then correct once (enough across a DST change).
  const int64_t wall = FloorDiv(ticks_ - UNIX_EPOCH_TICKS, TICKS_PER_SECOND);
  int64_t offset = LocalOffsetAt(wall);
  offset = LocalOffsetAt(wall - offset);
  return DateTime(Clamp(ticks_ - offset * TICKS_PER_SECOND), DateTimeKind::Utc);
}

std::string DateTime::ToString(std::string_view pattern) const {
  const Civil c = CivilFromDays(ticks_ / TICKS_PER_DAY - DAYS_TO_UNIX_EPOCH);
  auto pad = [](int v, int width) {
    std::string s = std::to_string(v);
    return std::string(s.size() < size_t(width) ? size_t(width) - s.size() : 0, '0') + s;
  };
  std::string out;
  size_t i = 0;
  while (i < pattern.size()) {
    // substr shortens near the end of the pattern, so a partial token just fails to match and is
    // copied as text.
    auto at = [&](std::string_view token) { return pattern.substr(i, token.size()) == token; };
    if (at("yyyy")) { out += pad(c.year, 4); i += 4; }
    else if (at("MM")) { out += pad(c.month, 2); i += 2; }
    else if (at("dd")) { out += pad(c.day, 2); i += 2; }
    else if (at("HH")) { out += pad(Hour(), 2); i += 2; }
    else if (at("mm")) { out += pad(Minute(), 2); i += 2; }
    else if (at("ss")) { out += pad(Second(), 2); i += 2; }
    else if (at("fff")) { out += pad(Millisecond(), 3); i += 3; }
    else out += pattern[i++];
  }
  return out;
}

std::optional<DateTime> DateTime::TryParse(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  if (text[0] >= '0' && text[0] <= '9') {
    // A leading digit may also start "23 Dec 2026 06:38:48 GMT", so a failed numeric read falls
    // through to the other form.
    if (auto v = ParseNumeric(text)) return v;
  }
  return ParseHttpDate(text);
}
