#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "game/util/fun.h"
#include "tests/support/fixtures.h"

namespace {

TEST(FunPicType, ReportsOnlyGif) {
  struct Case {
    std::vector<uint8_t> bytes;
    const char* expected;
  };
  // PNG and JPEG headers get the same "" as unknown data. The one-byte row shares its letter with
  // GIF, so the length has to be checked before the next byte is read.
  const std::vector<Case> cases{
      {{'G', 'I', 'F', '8', '9', 'a'}, "GIF"},
      {{0x89, 'P', 'N', 'G'}, ""},
      {{0xFF, 0xD8, 0xFF}, ""},
      {{'G'}, ""},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Fun::GetPicType(c.bytes), c.expected) << c.bytes.size() << " bytes";
}

// The count runs over UTF-16 code units, 1 for ASCII and 2 for the others, so "ab中" is 1 + 1 + 2.
// The emoji needs two units, a surrogate pair, and therefore counts 4.
TEST(FunTextLength, CountsWideCodeUnitsDouble) {
  const std::vector<std::pair<std::string, int>> cases{
      {"", 0}, {"ab", 2}, {"ab中", 4}, {"é", 2}, {"\xF0\x9F\x98\x80", 4}, {"a b\n", 4}};
  for (const auto& [in, out] : cases) EXPECT_EQ(Fun::TextLength(in), out) << in;
}

TEST(FunTimeCycle, CountsWholePeriodsSinceYearOne) {
  constexpr int DAY = 86400;
  const DateTime noon(2024, 3, 15, 13, 0, 0);
  const int day = Fun::TimeCycle(noon, DAY);
  EXPECT_EQ(day, 738959);  // days from 0001-01-01 to 2024-03-15
  // The period number drops the rest of the division, so going back gives the start of the period
  // and not 13:00.
  EXPECT_EQ(Fun::TimeCycleBack(day, DAY), DateTime(2024, 3, 15));
  EXPECT_EQ(Fun::TimeCycle(DateTime(2024, 3, 15, 23, 59, 59), DAY), day);
  EXPECT_EQ(Fun::TimeCycle(DateTime(2024, 3, 16), DAY), day + 1);
  EXPECT_EQ(Fun::TimeCycle(noon, 3600), 738959 * 24 + 13);
  // A period of zero answers 0 instead of dividing by it.
  EXPECT_EQ(Fun::TimeCycle(noon, 0), 0);
  // Seconds since year one do not fit 32 bits: the low 32 bits are kept.
  const int64_t seconds = noon.Ticks() / DateTime::TICKS_PER_SECOND;
  // Here 63846104400 seconds leave 3716562256 in the low 32 bits, which reads as -578405040 once
  // signed. Short periods can thus give negative numbers.
  EXPECT_EQ(Fun::TimeCycle(noon, 1), int32_t(uint32_t(uint64_t(seconds))));
}

// Day 3652058 is the last one of the calendar, and one more throws. INT_MAX periods of INT_MAX
// seconds are about 4.6e18 seconds, which no longer fit 64 bits as ticks, so the range must be
// checked without relying on that product.
TEST(FunTimeCycle, BackRefusesTimesOutsideTheCalendar) {
  EXPECT_EQ(Fun::TimeCycleBack(0, 86400), DateTime::MinValue());
  EXPECT_EQ(Fun::TimeCycleBack(3652058, 86400), DateTime(9999, 12, 31));
  EXPECT_THROW(Fun::TimeCycleBack(3652059, 86400), std::out_of_range);
  EXPECT_THROW(Fun::TimeCycleBack(-1, 86400), std::out_of_range);
  EXPECT_THROW(Fun::TimeCycleBack(INT_MAX, INT_MAX), std::out_of_range);
}

void ExpectColor(const engine::Color& got, float r, float g, float b, float a) {
  EXPECT_NEAR(got.r, r, 1e-5f);
  EXPECT_NEAR(got.g, g, 1e-5f);
  EXPECT_NEAR(got.b, b, 1e-5f);
  EXPECT_FLOAT_EQ(got.a, a);
}

TEST(FunLineColor, WalksTheWheel) {
  // The wheel has six legs of width a. On each leg one channel moves between lo and hi while the
  // other two rest on a bound. With a = 0.6, x = 0.3 is half-way up the red leg, 0.2 + 0.3 = 0.5,
  // and x = 1.5a is half-way down the blue one, 0.8 - 0.3 = 0.5.
  const float lo = 0.2f, hi = 0.8f, a = hi - lo;
  struct Case {
    float x, r, g, b;
  };
  const std::vector<Case> cases{
      {0, 0.2f, 0.2f, 0.8f},
      {0.3f, 0.5f, 0.2f, 0.8f},
      {a, 0.8f, 0.2f, 0.8f},
      {1.5f * a, 0.8f, 0.2f, 0.5f},
      {2.5f * a, 0.8f, 0.5f, 0.2f},
      {3.5f * a, 0.5f, 0.8f, 0.2f},
      {4.5f * a, 0.2f, 0.8f, 0.5f},
      {5.5f * a, 0.2f, 0.5f, 0.8f},
      {6 * a + 0.3f, 0.5f, 0.2f, 0.8f},  // repeats every 6a
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    ExpectColor(Fun::GetLineColor(c.x, 0.7f, 0, lo, hi), c.r, c.g, c.b, 0.7f);
    ExpectColor(Fun::GetLineColor(0, 0.7f, c.x, lo, hi), c.r, c.g, c.b, 0.7f);  // seed and step add up
  }
  // With equal bounds the wheel is 6a = 0 long, so a position cannot be reduced by its length.
  ExpectColor(Fun::GetLineColor(1, 1, 2, 0.5f, 0.5f), 0.5f, 0.5f, 0.5f, 1);  // a flat wheel has one colour
}

TEST(FunRandomColor, OneChannelVariesTheOthersAreTheBounds) {
  engine::Random::InitState(99);
  std::map<int, int> varying;
  for (int i = 0; i < 300; ++i) {
    const engine::Color c = Fun::GetRandomColor(0.4f, 0.25f, 0.75f);
    EXPECT_FLOAT_EQ(c.a, 0.4f);
    const float ch[3] = {c.r, c.g, c.b};
    // 0.25 and 0.75 are exact in binary, so == finds channels set to a bound. The random channel
    // may land on a bound too, which is why the checks below ask for at least one and not exactly
    // one.
    int atMin = 0, atMax = 0;
    for (float v : ch) {
      ASSERT_GE(v, 0.25f);
      ASSERT_LE(v, 0.75f);
      atMin += v == 0.25f;
      atMax += v == 0.75f;
    }
    EXPECT_GE(atMin, 1);
    EXPECT_GE(atMax, 1);
    for (int k = 0; k < 3; ++k)
      if (ch[k] != 0.25f && ch[k] != 0.75f) ++varying[k];
  }
  EXPECT_EQ(varying.size(), 3u) << "every channel can be the random one";
  for (int i = 0; i < 100; ++i) {
    // The seed is a starting position on the wheel, so its range is the full length, 6 * 0.6 =
    // 3.6.
    const float seed = Fun::GetLineColorSeed(0.2f, 0.8f);
    ASSERT_GE(seed, 0.f);
    ASSERT_LE(seed, 6 * (0.8f - 0.2f));
  }
}

TEST(FunFileName, TakesTheNameBetweenLastSlashAndLastDot) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"assets/ui/btn_ok.png", "btn_ok"},
      {"btn.ok.png", "btn.ok"},
      {"a.b/name", "name"},  // no extension after the last "/": the whole name
      {"name", "name"},
      {"dir/", ""},
      {"dir/.png", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Fun::GetFileName(in), out) << in;
}

TEST(FunShield, FiltersNothing) {
  EXPECT_EQ(Fun::HaveShieldTxt("any text", 0), -1);
  EXPECT_EQ(Fun::GetShieldTxt("any text", "*"), "any text");
}

TEST(FunLog, WritesPrintLinesAndDropsErrors) {
  testsupport::LogRecorder log;
  Fun::Log(nullptr);
  Fun::Log("hello");
  Fun::Log(3);
  Fun::Log(nlohmann::json{{"a", 1}});
  Fun::LogError("must not appear");
  Fun::LogWarning(2.5);
  // Comparing the whole list fixes the order and shows that LogError adds no line. Warnings go out
  // without the "Print:" in front, and a null leaves the prefix alone.
  const std::vector<std::pair<engine::LogType, std::string>> expected{
      {engine::LogType::Log, "Print:"},
      {engine::LogType::Log, "Print:hello"},
      {engine::LogType::Log, "Print:3"},
      {engine::LogType::Log, "Print:{\"a\":1}"},
      {engine::LogType::Warning, "2.5"},
  };
  EXPECT_EQ(log.lines, expected);
}

class FunServerDate : public testsupport::EngineTest {
protected:
  void TearDown() override {
    Fun::SetServerClock(nullptr, nullptr);
    EngineTest::TearDown();
  }
};

TEST_F(FunServerDate, AdvancesWithGameTimeFromTheAnchor) {
  const DateTime anchor(2030, 6, 1, 12, 0, 0);
  Frames(60, 0.25f);  // 15 s of game time before the anchor is taken
  const float startTime = engine::Time::time();
  Fun::SetServerClock(&anchor, &startTime);
  EXPECT_EQ(Fun::GetServerDate(), anchor);
  Frames(40, 0.25f);
  EXPECT_EQ(Fun::GetServerDate().ToString(), "2030-06-01 12:00:10");
}

TEST_F(FunServerDate, FallsBackToLocalTimeWithoutAnAnchor) {
  Fun::SetServerClock(nullptr, nullptr);
  const DateTime before = DateTime::Now();
  const DateTime got = Fun::GetServerDate();
  EXPECT_LE(before, got);
  EXPECT_LE(got, DateTime::Now());
  EXPECT_EQ(got.Kind(), DateTimeKind::Local);
}

struct Profile {
  std::string name;
  std::vector<int> levels;
  std::map<std::string, double> balances;
  NLOHMANN_DEFINE_TYPE_INTRUSIVE(Profile, name, levels, balances)
};

// Has no JSON conversions, so the JsonRoundTrip check must turn it down at compile time.
struct NoSerialiser {
  int x = 0;
};

// Writes itself as a number but reads only texts: the round trip compiles and then fails at run
// time.
struct Picky {
  int x = 0;
};
void to_json(nlohmann::json& j, const Picky& p) { j = p.x; }
void from_json(const nlohmann::json& j, Picky& p) {
  if (!j.is_string()) throw std::runtime_error("Picky reads only texts");
  p.x = 0;
}

TEST(FunDeepCopy, CopiesTheWholeGraph) {
  Profile original{"张三", {1, 2, 3}, {{"cash", 0.3}}};
  Profile copy = Fun::DeepCopy(original);
  EXPECT_EQ(copy.name, original.name);
  EXPECT_EQ(copy.levels, original.levels);
  EXPECT_EQ(copy.balances, original.balances);
  // Growing the copy must leave the original at three levels, which shows that they share no
  // storage.
  copy.levels.push_back(4);
  EXPECT_EQ(original.levels.size(), 3u);
  static_assert(!JsonRoundTrip<NoSerialiser>, "a type without JSON conversions cannot be deep-copied");
  // The exception from from_json reaches the caller, who gets no half-filled copy.
  EXPECT_THROW(Fun::DeepCopy(Picky{1}), std::runtime_error);
}

}  // namespace
