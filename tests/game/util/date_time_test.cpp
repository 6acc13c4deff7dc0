/*
 * Checks a calendar value type: its fields against raw tick counts, its range limits, pattern
 * output, text parsing and zone conversion. Ticks are the common ground, 10000000 to the second
 * counted from 0001-01-01 00:00:00, and a table ties fixed counts to dates in both directions.
 * Tests whose result depends on the zone install a guard with a fixed zone before they touch local
 * time, so the machine's own zone does not matter.
 */
#include "game/util/date_time.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/game/util/tz_guard.h"

namespace {

struct FieldsCase {
  int y, mo, d, h, mi, s;
  int64_t ticks;
  // Counts from Sunday as 0, so Thursday 1970-01-01 has 4.
  int dayOfWeek;
};

class DateTimeFields : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(DateTimeFields, TicksAndFieldsAgree) {
  const auto& c = GetParam();
  const DateTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
  EXPECT_EQ(t.Ticks(), c.ticks);
  EXPECT_EQ(t.Year(), c.y);
  EXPECT_EQ(t.Month(), c.mo);
  EXPECT_EQ(t.Day(), c.d);
  EXPECT_EQ(t.Hour(), c.h);
  EXPECT_EQ(t.Minute(), c.mi);
  EXPECT_EQ(t.Second(), c.s);
  EXPECT_EQ(t.DayOfWeek(), c.dayOfWeek);
  // The way back: ticks alone must rebuild the same value.
  EXPECT_EQ(DateTime(c.ticks), t);
}

// The 1970 row can be checked by hand: 719162 days after 0001-01-01, times 86400 seconds, times
// 10000000 ticks. The first and last rows sit at the two ends of the calendar. The year 2000 has a
// 29 February because it divides by 400.
INSTANTIATE_TEST_SUITE_P(
    Calendar, DateTimeFields,
    ::testing::Values(FieldsCase{1, 1, 1, 0, 0, 0, 0, 1},
                      FieldsCase{1970, 1, 1, 0, 0, 0, 621355968000000000, 4},
                      FieldsCase{2000, 2, 29, 12, 0, 0, 630874224000000000, 2},
                      FieldsCase{2026, 12, 23, 6, 38, 48, 639336047280000000, 3},
                      FieldsCase{9999, 12, 31, 23, 59, 59, 3155378975990000000, 5}));

// 1900 divides by 100 but not by 400, so it has no 29 February, while 2024 has one. Hour 24 is
// refused and not read as the next midnight. Arithmetic obeys the same limits as construction: a
// step past either end throws instead of wrapping.
TEST(DateTime, RefusesDatesThatDoNotExist) {
  struct Bad {
    int y, mo, d, h;
  };
  for (const Bad& b : {Bad{2023, 2, 29, 0}, Bad{1900, 2, 29, 0}, Bad{0, 1, 1, 0}, Bad{2024, 13, 1, 0},
                       Bad{2024, 4, 31, 0}, Bad{2024, 1, 1, 24}, Bad{10000, 1, 1, 0}})
    EXPECT_THROW(DateTime(b.y, b.mo, b.d, b.h), std::out_of_range) << b.y << "-" << b.mo << "-" << b.d;
  EXPECT_NO_THROW(DateTime(2024, 2, 29));
  EXPECT_THROW(DateTime(-1), std::out_of_range);
  EXPECT_THROW(DateTime::MaxValue().AddTicks(1), std::out_of_range);
  EXPECT_THROW(DateTime::MinValue().AddSeconds(-1), std::out_of_range);
}

TEST(DateTime, FormatsWithPatterns) {
  // 1230000 ticks are 0.123 s. Only a pattern with "fff" shows them; the default form leaves the
  // fraction out.
  const DateTime t = DateTime(2026, 1, 5, 6, 8, 9).AddTicks(1230000);
  EXPECT_EQ(t.ToString(), "2026-01-05 06:08:09");
  EXPECT_EQ(t.ToString("yyyyMMddHHmmss"), "20260105060809");
  EXPECT_EQ(t.ToString("HH:mm:ss.fff"), "06:08:09.123");
  EXPECT_EQ(DateTime::MinValue().ToString(), "0001-01-01 00:00:00");
}

struct ParseCase {
  const char* text;
  bool ok;
  const char* local;  // expected local wall clock
  // Ticks beyond the whole second, checked apart because ToString does not show them: ".25" gives
  // 2500000.
  int64_t extraTicks = 0;
};

class DateTimeParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DateTimeParse, ReadsKnownFormsOnly) {
  // A POSIX zone text states what is added to local time to reach UTC, hence the minus sign for a
  // zone east of Greenwich.
  TzGuard tz("CST-8");  // UTC+8 all year
  const auto& c = GetParam();
  const auto t = DateTime::TryParse(c.text);
  // Stops on a mismatch, so that t is not dereferenced below without a value.
  ASSERT_EQ(t.has_value(), c.ok) << c.text;
  if (!c.ok) return;
  EXPECT_EQ(t->Kind(), DateTimeKind::Local);
  EXPECT_EQ(t->ToString(), c.local) << c.text;
  EXPECT_EQ(t->Ticks() % DateTime::TICKS_PER_SECOND, c.extraTicks) << c.text;
}

// A text with a zone is moved to local time, one without is taken as local already. At UTC+8
// "06:38:48Z" becomes 14:38:48, while "06:38:48-0130" is 08:08:48 UTC and so 16:08:48. The weekday
// must fit the date: 23 December 2026 is a Wednesday, so "Thu" is refused. Both date separators
// must be the same, a decimal point needs a digit after it, and only blanks may surround the text.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateTimeParse,
    ::testing::Values(ParseCase{"Wed, 23 Dec 2026 06:38:48 GMT", true, "2026-12-23 14:38:48"},
                      ParseCase{"23 Dec 2026 06:38:48 GMT", true, "2026-12-23 14:38:48"},
                      ParseCase{"Wed, 23 Dec 2026 22:38:48 UTC", true, "2026-12-24 06:38:48"},
                      ParseCase{"Thu, 23 Dec 2026 06:38:48 GMT", false, ""},
                      ParseCase{"Wed, 32 Dec 2026 06:38:48 GMT", false, ""},
                      ParseCase{"Wed, 23 Dex 2026 06:38:48 GMT", false, ""},
                      ParseCase{"2026-12-23 06:38:48", true, "2026-12-23 06:38:48"},
                      ParseCase{"2026/12/23 06:38:48", true, "2026-12-23 06:38:48"},
                      ParseCase{"  2026-1-5 6:08:09 ", true, "2026-01-05 06:08:09"},
                      ParseCase{"2026-12-23", true, "2026-12-23 00:00:00"},
                      ParseCase{"2026-12-23 06:38", true, "2026-12-23 06:38:00"},
                      ParseCase{"2026-12-23T06:38:48Z", true, "2026-12-23 14:38:48"},
                      ParseCase{"2026-12-23T06:38:48+08:00", true, "2026-12-23 06:38:48"},
                      ParseCase{"2026-12-23T06:38:48-0130", true, "2026-12-23 16:08:48"},
                      ParseCase{"2026-12-23 06:38:48.25", true, "2026-12-23 06:38:48", 2500000},
                      ParseCase{"", false, ""}, ParseCase{"abc", false, ""},
                      ParseCase{"2026-13-01 00:00:00", false, ""}, ParseCase{"2026-02-30", false, ""},
                      ParseCase{"2026-12-23 25:00:00", false, ""}, ParseCase{"2026-12/23", false, ""},
                      ParseCase{"2026-12-23 06:38:48 junk", false, ""}, ParseCase{"12/23/2026", false, ""},
                      ParseCase{"2026-12-23 06:38:48.", false, ""}));

TEST(DateTime, ConvertsBetweenKindsThroughTheZone) {
  TzGuard tz("CST-8");
  const DateTime utc(1970, 1, 1, 0, 0, 0, DateTimeKind::Utc);
  const DateTime local = utc.ToLocalTime();
  EXPECT_EQ(local.Kind(), DateTimeKind::Local);
  EXPECT_EQ(local.ToString(), "1970-01-01 08:00:00");
  EXPECT_EQ(local.ToUniversalTime(), utc);
  EXPECT_EQ(local.ToUniversalTime().Kind(), DateTimeKind::Utc);
  EXPECT_EQ(local.ToLocalTime(), local);  // already local: unchanged
  // 1710507600 is 2024-03-15 13:00:00 UTC. The value must come back marked as UTC, because
  // ToLocalTime leaves a local one as it is.
  EXPECT_EQ(DateTime::FromUnixSeconds(1710507600).ToLocalTime().ToString(), "2024-03-15 21:00:00");
}

TEST(DateTime, CrossesADaylightSavingChange) {
  // UTC+1 with an hour added from the last Sunday in March to the last Sunday in October. The two
  // checks need offsets of two hours and one hour, so a single fixed offset would fail one of
  // them. Both values are built without naming a kind, and ToUniversalTime has to take them as
  // local.
  TzGuard tz("CET-1CEST,M3.5.0,M10.5.0/3");
  // 2024-03-31 01:30 UTC is 03:30 summer time; 2024-03-30 12:00 UTC is 13:00 winter time.
  const DateTime summer(2024, 3, 31, 3, 30, 0);
  EXPECT_EQ(summer.ToUniversalTime().ToString(), "2024-03-31 01:30:00");
  const DateTime winter(2024, 3, 30, 13, 0, 0);
  EXPECT_EQ(winter.ToUniversalTime().ToString(), "2024-03-30 12:00:00");
}

}  // namespace
