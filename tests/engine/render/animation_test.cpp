// Animation clips: keyframed position, scale, alpha and active flag, clip
// lengths and wrap modes, and refusal of malformed clip files.
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/game_object.h"
#include "engine/render/animation.h"
#include "engine/render/sprite_renderer.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

AnimationClip Parse(const char* text) {
  AnimationClip c;
  std::string err;
  EXPECT_TRUE(AnimationClip::FromJson(nlohmann::json::parse(text), c, err)) << err;
  return c;
}

class AnimationTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    root = GameObject::Create("Envelope");
    icon = GameObject::Create("Icon", root->transform());
    sr = icon->AddComponent<SpriteRenderer>();
    anim = root->AddComponent<Animation>();
    anim->AddClip(Parse(R"({"name": "Pop", "curves": [
        {"path": "", "property": "localScale", "keys": [{"time": 0, "value": [0, 0, 1]}, {"time": 1, "value": [2, 2, 1]}]},
        {"path": "Icon", "property": "alpha", "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1}]},
        {"path": "Icon", "property": "localPosition", "keys": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [0, 3]}]},
        {"path": "Icon", "property": "active", "keys": [{"time": 0, "value": true}, {"time": 0.75, "value": false}]}]})"));
  }
  GameObject* root = nullptr;
  GameObject* icon = nullptr;
  SpriteRenderer* sr = nullptr;
  Animation* anim = nullptr;
};

TEST_F(AnimationTest, PlayDrivesEveryCurveOverTime) {
  ASSERT_TRUE(anim->Play("Pop"));
  EXPECT_TRUE(anim->IsPlaying("Pop"));
  EXPECT_EQ(root->transform()->localScale(), (Vector3{0, 0, 1})) << "the first key applies at once";
  Frames(15);  // 0.25 s
  EXPECT_NEAR(root->transform()->localScale().x, 0.5f, 1e-3f);
  EXPECT_NEAR(sr->color.a, 0.5f, 1e-3f);
  EXPECT_NEAR(icon->transform()->localPosition().y, 0.75f, 1e-3f);
  EXPECT_TRUE(icon->activeSelf());
  Frames(31);  // just past 0.75 s
  EXPECT_FALSE(icon->activeSelf()) << "active keys switch at their time";
  EXPECT_FLOAT_EQ(sr->color.a, 1.f) << "alpha holds its last key";
  Frames(20);  // past the end
  EXPECT_EQ(root->transform()->localScale(), (Vector3{2, 2, 1}));
  EXPECT_FALSE(anim->isPlaying()) << "a Once clip stops at its end";
}

TEST_F(AnimationTest, LengthIsTheLastKeyUnlessGiven) {
  EXPECT_FLOAT_EQ(anim->GetClip("Pop")->GetLength(), 1.f);
  AnimationClip c = Parse(R"({"name": "Long", "length": 2.5, "curves": []})");
  EXPECT_FLOAT_EQ(c.GetLength(), 2.5f);
  EXPECT_EQ(anim->GetClip("Nope"), nullptr);
}

TEST_F(AnimationTest, LoopWrapsAround) {
  anim->AddClip(Parse(R"({"name": "Bob", "wrapMode": "Loop", "curves": [
      {"property": "localPosition", "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 1, 0]}]}]})"));
  anim->Play("Bob");
  Frames(75);  // 1.25 s
  EXPECT_NEAR(root->transform()->localPosition().y, 0.25f, 1e-3f);
  EXPECT_TRUE(anim->IsPlaying("Bob"));
}

TEST_F(AnimationTest, SamplingAtATimeThatIsNotFiniteStaysOnTheKeys) {
  // One key per curve: a time that is not a number once stepped past the keys.
  anim->AddClip(Parse(R"({"name": "Hold", "curves": [
      {"path": "", "property": "localScale", "keys": [{"time": 0.5, "value": [3, 3, 1]}]},
      {"path": "Icon", "property": "localPosition", "keys": [{"time": 0, "value": [1, 1]}, {"time": 1, "value": [2, 2]}]}]})"));
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float time;
    float iconX;
  } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 1}, {-inf, 1}, {inf, 2}};
  for (const Case& c : cases) {
    anim->Sample("Hold", c.time);
    EXPECT_EQ(root->transform()->localScale(), (Vector3{3, 3, 1})) << c.time;
    EXPECT_FLOAT_EQ(icon->transform()->localPosition().x, c.iconX) << c.time;
  }
}

TEST_F(AnimationTest, UnknownClipIsRefused) {
  testsupport::LogRecorder log;
  EXPECT_FALSE(anim->Play("Missing"));
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_TRUE(log.Contains("Missing"));
}

TEST_F(AnimationTest, PlayAutomaticallyStartsTheDefaultClip) {
  GameObject* go = GameObject::Create("Auto");
  auto* a = go->AddComponent<Animation>();
  a->AddClip(Parse(R"({"name": "Grow", "curves": [
      {"property": "localScale", "keys": [{"time": 0, "value": [1, 1, 1]}, {"time": 1, "value": [3, 3, 3]}]}]})"));
  a->clip = "Grow";
  a->playAutomatically = true;
  Frames(31);
  EXPECT_NEAR(go->transform()->localScale().x, 2.f, 0.05f);
}

struct BadClipCase {
  const char* name;
  const char* json;
};

class BadClipTest : public ::testing::TestWithParam<BadClipCase> {};

TEST_P(BadClipTest, MalformedClipIsRefusedWithAReason) {
  AnimationClip c;
  std::string err;
  EXPECT_FALSE(AnimationClip::FromJson(nlohmann::json::parse(GetParam().json), c, err));
  EXPECT_FALSE(err.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Clips, BadClipTest,
    ::testing::Values(BadClipCase{"NoName", R"({"curves": []})"},
                      BadClipCase{"NoCurves", R"({"name": "A"})"},
                      BadClipCase{"UnknownProperty", R"({"name": "A", "curves": [{"property": "colour", "keys": [{"time": 0, "value": 1}]}]})"},
                      BadClipCase{"NoKeys", R"({"name": "A", "curves": [{"property": "alpha", "keys": []}]})"},
                      BadClipCase{"KeyWithoutTime", R"({"name": "A", "curves": [{"property": "alpha", "keys": [{"value": 1}]}]})"},
                      BadClipCase{"TextValue", R"({"name": "A", "curves": [{"property": "alpha", "keys": [{"time": 0, "value": "x"}]}]})"},
                      BadClipCase{"UnknownWrap", R"({"name": "A", "wrapMode": "Bounce", "curves": []})"},
                      BadClipCase{"NotObject", R"([1])"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
