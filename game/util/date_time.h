// DateTime: a calendar date and time of day as ticks of 100 ns since
// 0001-01-01 00:00:00, marked as local wall-clock time or UTC.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class DateTimeKind { Local, Utc };

class DateTime {
public:
  static constexpr int64_t TICKS_PER_SECOND = 10'000'000;
  static constexpr int64_t TICKS_PER_DAY = 86'400 * TICKS_PER_SECOND;
  // 9999-12-31 23:59:59.9999999, the last representable instant.
  static constexpr int64_t MAX_TICKS = 3'652'059 * TICKS_PER_DAY - 1;
  // 1970-01-01 00:00:00.
  static constexpr int64_t UNIX_EPOCH_TICKS = 719'162 * TICKS_PER_DAY;

  // 0001-01-01 00:00:00, local.
  constexpr DateTime() = default;
  // Throws std::out_of_range when `ticks` is outside [0, MAX_TICKS].
  explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Local);
  // Throws std::out_of_range for a date or time that does not exist.
  DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
           DateTimeKind kind = DateTimeKind::Local);

  static DateTime MinValue() { return DateTime(); }
  static DateTime MaxValue() { return DateTime(MAX_TICKS); }
  // The clock now, as local wall-clock time or as UTC.
  static DateTime Now();
  static DateTime UtcNow();
  static DateTime FromUnixSeconds(int64_t seconds);  // UTC

  int64_t Ticks() const { return ticks_; }
  DateTimeKind Kind() const { return kind_; }
  int Year() const;
  int Month() const;  // 1 to 12
  int Day() const;    // 1 to 31
  int Hour() const { return int(ticks_ / (3600 * TICKS_PER_SECOND) % 24); }
  int Minute() const { return int(ticks_ / (60 * TICKS_PER_SECOND) % 60); }
  int Second() const { return int(ticks_ / TICKS_PER_SECOND % 60); }
  int Millisecond() const { return int(ticks_ / 10'000 % 1000); }
  int DayOfWeek() const { return int((ticks_ / TICKS_PER_DAY + 1) % 7); }  // 0 Sunday
  // Midnight of the same day, same kind.
  DateTime Date() const { return DateTime(ticks_ - ticks_ % TICKS_PER_DAY, kind_); }

  // Throw std::out_of_range when the result leaves the representable range.
  DateTime AddTicks(int64_t ticks) const;
  DateTime AddSeconds(double seconds) const;  // rounded to the nearest tick

  // Conversions between the two kinds through the system time zone; a value
  // already of the asked kind is returned as it is.
  DateTime ToLocalTime() const;
  DateTime ToUniversalTime() const;

  // Formats with the patterns yyyy, MM, dd, HH, mm, ss, fff (other characters
  // are copied). Default: "yyyy-MM-dd HH:mm:ss".
  std::string ToString(std::string_view pattern = "yyyy-MM-dd HH:mm:ss") const;

  // Reads, after trimming white space:
  //   "Wed, 23 Dec 2026 06:38:48 GMT" (the week day optional, checked when given),
  //   "yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.fffffff]]", with "/" or "-" in the
  //   date and " " or "T" before the time, month, day and time fields of one or
  //   two digits, optionally followed by "Z", "GMT", "UTC" or an offset "+08:00".
  // A text with a zone is converted to local time; without one it is local.
  static std::optional<DateTime> TryParse(std::string_view text);

  // Instants compare by ticks alone, whatever their kind.
  friend bool operator==(const DateTime& a, const DateTime& b) { return a.ticks_ == b.ticks_; }
  friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.ticks_ <=> b.ticks_; }

private:
  int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Local;
};
