#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "game/util/c_func.h"
#include "game/util/fun.h"
#include "tests/game/util/tz_guard.h"
#include "tests/support/fixtures.h"

using nlohmann::json;

namespace {

struct TextCase {
  LooseValue in;
  std::string text;
};

TEST(CFuncObjToStr, GivesTheTextForm) {
  // A JSON string gives its bare text, without the quotes, and a JSON object its compact form.
  // 0.1f must give 0.1, so a float is formatted in its own precision; widened to double first it
  // would be about 0.10000000149.
  const std::vector<TextCase> cases{
      {LooseValue(), ""},
      {nullptr, ""},
      {static_cast<const char*>(nullptr), ""},
      {"abc", "abc"},
      {json("中文"), "中文"},
      {json(3), "3"},
      {json(2.5), "2.5"},
      {json(3.0), "3"},
      {json(-0.1), "-0.1"},
      {json(nullptr), ""},
      {json(true), "true"},
      {json::parse(R"({"a":1,"b":[1,2]})"), R"({"a":1,"b":[1,2]})"},
      {0.1, "0.1"},
      {0.1f, "0.1"},
      {1e20, "1e+20"},
      {int64_t(-7), "-7"},
      {std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
      {DateTime(2026, 12, 23, 6, 38, 48), "2026-12-23 06:38:48"},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(CFunc::ObjToStr(cases[i].in), cases[i].text) << "case " << i;
}

struct IntCase {
  LooseValue in;
  int expected;
};

TEST(CFuncObjToInt32, ReadsTheTextFormAsADecimalInteger) {
  // Text is either a whole decimal integer in range or it counts as 0: 2147483648 is one past
  // INT_MAX and gives 0, with no wrap and no clamp. Blanks around the number and a sign are
  // accepted. Passing json(2.5) ends up at the text 2.5 and so at 0.
  const std::vector<IntCase> cases{
      {"42", 42},
      {" -17 ", -17},
      {"+5", 5},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"2147483648", 0},
      {"99999999999999999999999", 0},
      {"2.5", 0},
      {"1,000", 0},
      {"0x10", 0},
      {"12a", 0},
      {"", 0},
      {"-", 0},
      {"\xEF\xBC\x91\xEF\xBC\x92", 0},  // full-width digits are not decimal digits here
      {LooseValue(), 0},
      {json(12), 12},
      {json("12"), 12},
      {json(2.5), 0},  // a JSON number is read through its text
      {json(nullptr), 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(CFunc::ObjToInt32(cases[i].in), cases[i].expected) << "case " << i;
  const json reply = json::parse(R"({"code": 6000, "ratio": 2.5})");
  EXPECT_EQ(CFunc::ObjToInt32(reply["code"]), 6000);
  EXPECT_EQ(CFunc::ObjToInt32(reply["ratio"]), 0);
}

TEST(CFuncObjToInt32, RoundsDoublesHalfToEven) {
  // Rounding comes before the range check. 2147483647.5 rounds to the even 2147483648, which no
  // longer fits and gives 0, while -2147483648.5 rounds to the even -2147483648 and still fits.
  const std::vector<std::pair<double, int>> cases{
      {2.5, 2},   {3.5, 4},   {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {0.5, 0}, {1.5, 2},
      {2147483647.4, INT_MAX},  {2147483647.5, 0},  {-2147483648.5, INT_MIN}, {-2147483649.0, 0},
      {1e10, 0}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0},
  };
  for (auto [in, out] : cases) EXPECT_EQ(CFunc::ObjToInt32(in), out) << in;
  EXPECT_EQ(CFunc::ObjToInt32(7), 7);
  EXPECT_EQ(CFunc::ObjToInt32(2.5f), 2);
}

TEST(CFuncObjToInt16, KeepsToSixteenBits) {
  const std::vector<IntCase> cases{{"32767", 32767}, {"-32768", -32768}, {"32768", 0}, {"-32769", 0},
                                   {"12a", 0},       {json(300), 300},   {LooseValue(), 0}};
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(CFunc::ObjToInt16(cases[i].in), cases[i].expected) << "case " << i;
}

TEST(CFuncObjToInt64, ConvertsByKind) {
  struct Case {
    LooseValue in;
    int64_t expected;
  };
  // The stored kind decides: text must be an integer, so the text 2.5 gives 0, while the numbers
  // 2.5 and 3.5 round half to even to 2 and 4. A number outside int64, such as 1e30f or the
  // largest uint64, gives 0, as do dates and JSON objects.
  const std::vector<Case> cases{
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", 0},
      {"2.5", 0},
      {2.5, 2},
      {3.5, 4},
      {json(2.5), 2},  // unlike ObjToInt32, numbers convert by value
      {json(-5), -5},
      {json(true), 1},
      {false, 0},
      {1e30f, 0},
      {std::numeric_limits<uint64_t>::max(), 0},
      {json::object(), 0},
      {DateTime(2020, 1, 1), 0},
      {LooseValue(), 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(CFunc::ObjToInt64(cases[i].in), cases[i].expected) << "case " << i;
}

TEST(CFuncObjToDouble, ReadsInvariantNumbers) {
  struct Case {
    LooseValue in;
    double expected;
  };
  // 0.1f has to come out as the double 0.1; plain widening would give about 0.10000000149 and
  // fail. Hex forms, inf, nan, a comma and an overflow such as 1e400 give 0.
  const std::vector<Case> cases{
      {"2.5", 2.5},   {" -1e3 ", -1000}, {".5", 0.5}, {"+7", 7},   {"1,5", 0},    {"abc", 0}, {"inf", 0},
      {"nan", 0},     {"", 0},           {"1e400", 0}, {"0x1p3", 0}, {json(0.1), 0.1}, {json("3.25"), 3.25},
      {json(3), 3},   {0.1f, 0.1},       {LooseValue(), 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_DOUBLE_EQ(CFunc::ObjToDouble(cases[i].in), cases[i].expected) << "case " << i;
  EXPECT_FLOAT_EQ(CFunc::ObjToFloat("0.1"), 0.1f);
  EXPECT_FLOAT_EQ(CFunc::ObjToFloat(json(-2.75)), -2.75f);
  EXPECT_EQ(CFunc::ObjToFloat("1e39"), 0.f);  // beyond single precision
  EXPECT_EQ(CFunc::ObjToFloat("x"), 0.f);
}

TEST(CFuncFloatToInt100, ScalesInSinglePrecisionThenFloors) {
  // The product is floored, not truncated: -0.015 × 100 is about -1.5 and gives -2. 1e10 × 100
  // does not fit an int and gives 0.
  struct Case {
    float value;
    int t, expected;
  };
  // 0.29f × 100 is 28.9999992 in double precision but rounds to 29 in single.
  for (const Case& c : {Case{0.29f, 100, 29}, Case{1.15f, 100, 115}, Case{1.999f, 1, 1}, Case{-0.015f, 100, -2},
                        Case{2.5f, 1, 2}, Case{1e10f, 100, 0}})
    EXPECT_EQ(CFunc::FloatToInt100(c.value, c.t), c.expected) << c.value << " x " << c.t;
}

class CFuncServerClock : public ::testing::Test {
protected:
  void SetUp() override {
    startTime_ = engine::Time::time();
    Fun::SetServerClock(&serverTime_, &startTime_);
  }
  void TearDown() override { Fun::SetServerClock(nullptr, nullptr); }
  DateTime serverTime_{2030, 1, 1, 12, 0, 0};
  float startTime_ = 0;
};

TEST_F(CFuncServerClock, ObjToDateTimeFallsBackToTheServerClock) {
  const DateTime server(2030, 1, 1, 12, 0, 0);
  struct Case {
    LooseValue in;
    DateTime expected;
  };
  const std::vector<Case> cases{
      {"2026-12-23 06:38:48", DateTime(2026, 12, 23, 6, 38, 48)},
      {json("2026/12/23 06:38:48"), DateTime(2026, 12, 23, 6, 38, 48)},
      {DateTime(2001, 2, 3), DateTime(2001, 2, 3)},
      {LooseValue(), server},
      {json(nullptr), server},
      {"not a date", server},
      {json(20261223), server},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(CFunc::ObjToDateTime(cases[i].in), cases[i].expected) << "case " << i;
}

TEST(CFuncText, LayerIdDropsLineThenBlock) {
  // The order of the removals shows in blolineck5: taking out line leaves block5, and taking out
  // block then leaves 5. The other way round, block would remain and the result would be 0.
  const std::vector<std::pair<std::string, int>> cases{
      {"line12", 12}, {"block3", 3}, {"lineblock7", 7}, {"blolineck5", 5}, {"layer2", 0}, {"", 0}};
  for (const auto& [in, out] : cases) EXPECT_EQ(CFunc::getLayerID(in), out) << in;
}

TEST(CFuncText, JsonFormatDropsOnlyCrLf) {
  EXPECT_EQ(CFunc::JsonFormat("{\r\n\"a\":1\r\n}"), "{\"a\":1}");
  EXPECT_EQ(CFunc::JsonFormat("a\nb\rc"), "a\nb\rc");
}

TEST(CFuncText, EndNumberCountsDigitsFromTheEnd) {
  struct Case {
    const char* openid;
    int iWhere, expected;
  };
  // Other characters are skipped, so in o9p8q7 the second digit from the end is 8. A position
  // below 1 counts as 1, and one past the number of digits gives 0.
  for (const Case& c : {Case{"abc123", 1, 3}, Case{"abc123", 2, 2}, Case{"abc123", 3, 1}, Case{"abc123", 4, 0},
                        Case{"a1b2", 0, 2}, Case{"a1b2", -5, 2}, Case{"12", 3, 0}, Case{"", 1, 0},
                        Case{"x9中文", 1, 9}, Case{"o9p8q7", 2, 8}, Case{"oXyZ", 1, 0}})
    EXPECT_EQ(CFunc::Get_EndNumber(c.openid, c.iWhere), c.expected) << c.openid << " " << c.iWhere;
}

TEST(CFuncText, RecordIdSuffixWrapsAfter991) {
  const std::vector<std::pair<int, std::string>> cases{
      {0, "001"}, {9, "010"}, {989, "990"}, {990, "991"}, {991, "001"}, {5000, "001"}};
  for (const auto& [start, suffix] : cases) {
    // The counter is raised before it is written: 990 gives 991, and 991 starts again at 001. The
    // id is 14 clock digits followed by these 3.
    CFunc::iRDID2 = start;
    const std::string id = CFunc::GetRecordID();
    ASSERT_EQ(id.size(), 17u);
    EXPECT_EQ(id.substr(14), suffix) << "from " << start;
  }
  CFunc::iRDID2 = 0;
  std::string last;
  for (int i = 0; i < 992; ++i) last = CFunc::GetRecordID();
  EXPECT_EQ(last.substr(14), "001");
}

TEST(CFuncText, RecordIdStartsWithTheLocalClock) {
  const std::string before = DateTime::Now().ToString("yyyyMMddHHmmss");
  const std::string id = CFunc::GetRecordID();
  const std::string after = DateTime::Now().ToString("yyyyMMddHHmmss");
  EXPECT_LE(before, id.substr(0, 14));
  EXPECT_GE(after, id.substr(0, 14));
}

TEST(CFuncText, DateTime2StrPadsEveryField) {
  EXPECT_EQ(CFunc::DateTime2Str(DateTime(987, 3, 4, 5, 6, 7)), "0987-03-04 05:06:07");
  EXPECT_EQ(CFunc::DateTime2Str(DateTime(2026, 12, 23, 23, 59, 59)), "2026-12-23 23:59:59");
}

TEST(CFuncText, ConvertDateTimeIntGivesUnixSecondsOfLocalTimes) {
  // In POSIX notation the sign is reversed: CST-8 is eight hours ahead of UTC, so 08:00 on 1
  // January 1970 is second 0.
  TzGuard tz("CST-8");
  struct Case {
    DateTime time;
    int expected;
  };
  // A tick is 100 ns, so 5000000 ticks are half a second: 07:59:58 plus that is -1.5 s and becomes
  // -1. Times outside the int range clamp to INT_MAX or INT_MIN instead of giving 0.
  const std::vector<Case> cases{
      {DateTime(1970, 1, 1, 8, 0, 0), 0},
      {DateTime(2024, 3, 15, 21, 0, 0), 1710507600},
      {DateTime(1970, 1, 1, 8, 0, 0, DateTimeKind::Utc), 0},  // the kind is not looked at
      {DateTime(1970, 1, 1, 7, 59, 59).AddTicks(5000000), 0},  // -0.5 s: toward zero
      {DateTime(1970, 1, 1, 7, 59, 58).AddTicks(5000000), -1},
      {DateTime(2100, 1, 1), INT_MAX},
      {DateTime::MinValue(), INT_MIN},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(CFunc::ConvertDateTimeInt(cases[i].time), cases[i].expected) << "case " << i;
}

TEST(CFuncText, CultureMonthReadsTextIds3801To3812) {
  EXPECT_THROW(CFunc::GetCultureMonth(0), std::out_of_range);
  EXPECT_THROW(CFunc::GetCultureMonth(13), std::out_of_range);
  EXPECT_EQ(CFunc::GetCultureMonth(1), "");  // no language table yet
  const CFunc::LangTable texts{{3801, "text3801"}, {3812, "text{{3812}}"}}, other;
  CFunc::SetLangLookup(&texts);
  EXPECT_EQ(CFunc::GetCultureMonth(1), "text3801");
  EXPECT_EQ(CFunc::GetCultureMonth(12), "text{3812}") << "formatted with no values";
  EXPECT_EQ(CFunc::GetCultureMonth(2), "") << "a month the table lacks";
  CFunc::UnregisterLangLookup(&other);
  EXPECT_EQ(CFunc::GetCultureMonth(1), "text3801") << "only the source in use unregisters itself";
  CFunc::UnregisterLangLookup(&texts);
  EXPECT_EQ(CFunc::GetCultureMonth(1), "");
}

TEST(CFuncColor, ReadsSixAndEightHexDigits) {
  struct Case {
    const char* hex;
    engine::Color expected;
  };
  const float h = 128.f / 255.f;
  // The last six digits hold red, green and blue. In 80FF8000 the leading 80 is ignored, and alpha
  // comes from the argument. Short input reads as a number with leading zeros, so 0 is black.
  for (const Case& c : {Case{"FF8000", {1, h, 0, 0.5f}}, Case{"80FF8000", {1, h, 0, 0.5f}},
                        Case{"ff8000", {1, h, 0, 0.5f}}, Case{"0", {0, 0, 0, 0.5f}},
                        Case{"FFFFFFFF", {1, 1, 1, 0.5f}}, Case{"0000FF", {0, 0, 1, 0.5f}}}) {
    const engine::Color got = CFunc::StrToColor(c.hex, 0.5f);
    EXPECT_FLOAT_EQ(got.r, c.expected.r) << c.hex;
    EXPECT_FLOAT_EQ(got.g, c.expected.g) << c.hex;
    EXPECT_FLOAT_EQ(got.b, c.expected.b) << c.hex;
    EXPECT_FLOAT_EQ(got.a, 0.5f) << c.hex;
  }
  for (const char* bad : {"#FF8000", "", "GG0000", "0x10", " FF"})
    EXPECT_THROW(CFunc::StrToColor(bad, 1), std::invalid_argument) << bad;
  EXPECT_THROW(CFunc::StrToColor("123456789", 1), std::out_of_range);
}

TEST(CFuncRandom, StaysInRange) {
  struct Case {
    int min, max;
  };
  // max itself is excluded. The last range is wider than an int can express, so max - min must not
  // be computed in int.
  for (const Case& c : {Case{100000, 900000}, Case{-3, -1}, Case{0, 1}, Case{INT_MIN, INT_MAX}}) {
    for (int i = 0; i < 500; ++i) {
      const int n = CFunc::myRandom(c.min, c.max);
      ASSERT_GE(n, c.min);
      ASSERT_LT(n, c.max);
    }
  }
  EXPECT_EQ(CFunc::myRandom(5, 5), 5);
  EXPECT_EQ(CFunc::myRandom(5, 4), 5);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(CFunc::myRandom(0, 3));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST(CFuncRandom, FollowsAChosenEngineSeed) {
  const uint64_t saved = engine::Random::seed();
  // Reseeding the engine must be enough for CFunc to start its sequence over; no ResetRandom() is
  // called here.
  auto draw = [](uint64_t seed) {
    engine::Random::InitState(seed, true);
    std::vector<int> v;
    for (int i = 0; i < 16; ++i) v.push_back(CFunc::myRandom(0, 1000000));
    return v;
  };
  const auto a = draw(777), b = draw(778), again = draw(777);
  EXPECT_EQ(a, again);
  EXPECT_NE(a, b);
  engine::Random::InitState(saved, true);
  CFunc::ResetRandom();
  const auto first = CFunc::myRandom(0, 1000000);
  CFunc::ResetRandom();
  EXPECT_EQ(CFunc::myRandom(0, 1000000), first);
}

class CFuncScene : public testsupport::EngineTest {};

TEST_F(CFuncScene, ClearChildObejctDestroysEveryChildAtOnce) {
  auto* list = engine::GameObject::Create("List");
  // A Ref turns false once its object is destroyed, where a raw pointer would dangle.
  std::vector<engine::Ref<engine::GameObject>> children;
  for (int i = 0; i < 3; ++i) children.emplace_back(engine::GameObject::Create("Item", list->transform()));
  engine::Ref<engine::GameObject> grandchild = engine::GameObject::Create("Icon", children[0]->transform());
  CFunc::ClearChildObejct(list);
  EXPECT_EQ(list->transform()->childCount(), 0);
  for (auto& c : children) EXPECT_FALSE(c);
  EXPECT_FALSE(grandchild);
  CFunc::ClearChildObejct(nullptr);
  CFunc::ClearChildObejct(list);  // already empty
  EXPECT_EQ(list->transform()->childCount(), 0);
}

}  // namespace
