// AnimationCurve: Hermite evaluation, clamping outside the keys, JSON forms
// and configuration fields.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/field_loader.h"
#include "engine/core/game_object.h"
#include "engine/tween/animation_curve.h"

using namespace engine;

namespace {

// Checks a keyed curve as plain maths, as JSON and as a configuration field. Evaluate holds the
// first or last value outside the keys and blends by cubic Hermite between them, which the tests
// compare with closed formulas. FromJson puts keys in time order and throws on bad input, while
// FieldLoader records the failure in its LoadContext, so code that loads fields must check the
// context.
TEST(AnimationCurveTest, ClampsOutsideItsKeys) {
  AnimationCurve c({{0.2f, 3, 0, 5}, {0.8f, -1, 5, 0}});
  struct Case { float t, v; };
  for (Case k : {Case{-10, 3}, Case{0, 3}, Case{0.2f, 3}, Case{0.8f, -1}, Case{1, -1}, Case{99, -1}})
    EXPECT_FLOAT_EQ(c.Evaluate(k.t), k.v) << k.t;
  EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(0.5f), 0);
  EXPECT_FLOAT_EQ(AnimationCurve({{1, 7, 0, 0}}).Evaluate(-3), 7);
}

TEST(AnimationCurveTest, HermiteBetweenKeys) {
  // Tangents equal to the chord's slope give a straight line.
  AnimationCurve line = AnimationCurve::Linear(0, 0, 2, 4);
  for (float t : {0.25f, 0.5f, 1.f, 1.5f}) EXPECT_NEAR(line.Evaluate(t), 2 * t, 1e-5f) << t;
  // Flat tangents give smoothstep: 3s² - 2s³.
  AnimationCurve smooth = AnimationCurve::EaseInOut(0, 0, 1, 1);
  for (float s : {0.1f, 0.3f, 0.5f, 0.9f}) EXPECT_NEAR(smooth.Evaluate(s), 3 * s * s - 2 * s * s * s, 1e-5f) << s;
  // Overshoot from a steep out-tangent: h10 = s³ - 2s² + s at s = 0.5 is 0.125.
  AnimationCurve over({{0, 0, 0, 4}, {1, 1, 0, 0}});
  // The key values contribute 0.5 and the tangent 4 × 0.125 = 0.5, so the curve is already at 1
  // halfway.
  EXPECT_NEAR(over.Evaluate(0.5f), 0.5f + 4 * 0.125f, 1e-5f);
}

TEST(AnimationCurveTest, AddKeyKeepsTimeOrderAndReplacesEqualTimes) {
  AnimationCurve c;
  c.AddKey(1, 10);
  c.AddKey(0, 0);
  c.AddKey(1, 20);
  ASSERT_EQ(c.length(), 2);
  EXPECT_EQ(c.keys()[0].time, 0);
  EXPECT_EQ(c.keys()[1].value, 20);
}

TEST(AnimationCurveTest, ReadsBothJsonForms) {
  // An array key is time, value, in-tangent, out-tangent, and the two tangents may be left out.
  // The key at time 0 comes second in the text but first after loading.
  auto arrays = AnimationCurve::FromJson(nlohmann::json::parse(R"({"keys": [[1, 2, 0.5, 0.25], [0, 1]]})"));
  ASSERT_EQ(arrays.length(), 2);
  EXPECT_EQ(arrays.keys()[0].time, 0);
  EXPECT_EQ(arrays.keys()[1].inTangent, 0.5f);
  EXPECT_EQ(arrays.keys()[1].outTangent, 0.25f);
  auto objects = AnimationCurve::FromJson(
      nlohmann::json::parse(R"({"keys": [{"time": 0, "value": 1, "outTangent": 2}, {"time": 1, "value": 0}]})"));
  ASSERT_EQ(objects.length(), 2);
  EXPECT_EQ(objects.keys()[0].outTangent, 2);
  auto round = AnimationCurve::FromJson(objects.ToJson<nlohmann::json>());
  EXPECT_FLOAT_EQ(round.Evaluate(0.3f), objects.Evaluate(0.3f));
}

TEST(AnimationCurveTest, MalformedJsonIsRefusedWithAReason) {
  // In order: no "keys" member, not a list, a key without a value, a time that is no number, an
  // object without a value, and five numbers where four fit.
  const char* bad[] = {R"({"kees": []})", R"({"keys": 3})", R"({"keys": [[1]]})", R"({"keys": [["a", 1]]})",
                       R"({"keys": [{"time": 1}]})", R"({"keys": [[0, 1, 2, 3, 4]]})"};
  for (const char* j : bad) EXPECT_THROW(AnimationCurve::FromJson(nlohmann::json::parse(j)), std::invalid_argument) << j;
}

// A configuration component holding curves as fields, as the board's tuning record does.
struct CurveHolder {
  AnimationCurve growth;
  std::vector<AnimationCurve> more;
  template <class V>
  void Fields(V& v) {
    v("growth", growth);
    v("more", more);
  }
};

TEST(AnimationCurveTest, LoadsAsAField) {
  LoadContext ctx;
  CurveHolder h;
  // Inside a list a curve may also be a bare array of keys, and a curve with no keys is accepted.
  auto j = nlohmann::json::parse(R"({"growth": {"keys": [[0, 0, 0, 0], [1, 2, 0, 0]]}, "more": [[[0, 5]], {"keys": []}]})");
  FieldLoader loader(j, ctx, "$");
  h.Fields(loader);
  EXPECT_TRUE(ctx.ok());
  EXPECT_FLOAT_EQ(h.growth.Evaluate(1), 2);
  ASSERT_EQ(h.more.size(), 2u);
  EXPECT_FLOAT_EQ(h.more[0].Evaluate(3), 5);

  LoadContext bad;
  auto jb = nlohmann::json::parse(R"({"growth": {"keys": "no"}})");
  FieldLoader lb(jb, bad, "$");
  h.Fields(lb);
  // One error: the absent "more" field is not counted as another.
  ASSERT_EQ(bad.errors.size(), 1u);
  EXPECT_NE(bad.errors[0].find("$.growth"), std::string::npos);
}

}  // namespace
