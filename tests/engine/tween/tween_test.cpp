// Tweens in the frame loop: end values, completion callbacks, kills,
// delays, destroyed targets and easing.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/tween/transform_tweens.h"
#include "engine/tween/tween.h"
#include "tests/support/fixtures.h"

using namespace engine;

namespace {

// Runs tweens through frames of fixed length and checks what they write to the transform and when
// OnComplete fires. SetUp gives each test a fresh target, and creating a tween is enough to start
// it, since Frames() then advances it. A tween reads its start value when it begins, writes its
// progress frame by frame, lands on the end value and calls back once; a kill or a destroyed
// target ends it earlier.
class TweenTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    go = GameObject::Create("Target");
    t = go->transform();
  }
  GameObject* go = nullptr;
  Transform* t = nullptr;
};

struct EaseCase {
  const char* name;
  Ease ease;
};

class TweenEaseTest : public TweenTest, public ::testing::WithParamInterface<EaseCase> {};

// 0.5 s in frames of 0.1 s: not there after 4 frames, exactly there after 5,
// and the callback runs once however long the loop goes on.
TEST_P(TweenEaseTest, EndsExactlyAtTheEndValueAtItsDurationAndCompletesOnce) {
  // Compared exactly, not nearly: the last frame must write the end value itself, because an
  // interpolated result could be off by a rounding error.
  const Vector3 end{3.3f, -7.1f, 0};
  int completed = 0;
  DOLocalMove(t, end, 0.5f).SetEase(GetParam().ease).OnComplete([&] { ++completed; });
  Frames(4, 0.1f);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(t->localPosition() == end);
  Frames(1, 0.1f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(t->localPosition(), end);
  t->SetLocalPosition({0, 0, 0});
  Frames(10, 0.1f);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(t->localPosition(), (Vector3{0, 0, 0}));  // a finished tween no longer writes
}

INSTANTIATE_TEST_SUITE_P(Eases, TweenEaseTest,
                         ::testing::Values(EaseCase{"Linear", Ease::Linear}, EaseCase{"OutQuad", Ease::OutQuad},
                                           EaseCase{"InOutSine", Ease::InOutSine}, EaseCase{"OutBack", Ease::OutBack},
                                           EaseCase{"OutElastic", Ease::OutElastic},
                                           EaseCase{"OutBounce", Ease::OutBounce}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, LinearTweenIsHalfwayAtHalfTime) {
  // The scale goes from 1 to 3, so half a second gives 1 + 2 × 0.5 = 2.
  DOScale(t, 3.f, 1.f).SetEase(Ease::Linear);
  Frames(5, 0.1f);
  EXPECT_NEAR(t->localScale().x, 2.f, 1e-5f);
}

TEST_F(TweenTest, RunsInGameTime) {
  // The time scale is static and would slow later tests, so it is put back at the end.
  Time::SetTimeScale(0.5f);
  int completed = 0;
  DOMove(t, {10, 0, 0}, 1.f).OnComplete([&] { ++completed; });
  Frames(10, 0.1f);  // 0.5 s of game time
  EXPECT_EQ(completed, 0);
  Frames(10, 0.1f);
  EXPECT_EQ(completed, 1);
  Time::SetTimeScale(1.f);
}

TEST_F(TweenTest, KillStopsWithoutCompletingUnlessAsked) {
  int completed = 0;
  Tween a = DOLocalMoveX(t, 10, 1.f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
  Frames(3, 0.1f);
  a.Kill();
  float x = t->localPosition().x;
  Frames(20, 0.1f);
  EXPECT_EQ(t->localPosition().x, x);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(a.IsActive());

  Tween b = DOLocalMoveY(t, 5, 1.f).OnComplete([&] { ++completed; });
  Frames(1, 0.1f);
  // Kill(true) jumps to the end value and runs the callback; a second call finds the tween already
  // over and must not call back again.
  b.Kill(true);
  EXPECT_EQ(t->localPosition().y, 5);
  EXPECT_EQ(completed, 1);
  b.Kill(true);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, KillOnATargetStopsOnlyItsTweens) {
  GameObject* other = GameObject::Create("Other");
  DOScale(t, 2.f, 1.f);
  DOLocalMove(t, {1, 1, 0}, 1.f);
  DOScale(other->transform(), 2.f, 1.f).SetEase(Ease::Linear);
  EXPECT_TRUE(DOTween::IsTweening(t));
  // Both tweens end before a frame has run, so the scale checked below is still the untouched one.
  EXPECT_EQ(DOTween::Kill(t), 2);
  EXPECT_FALSE(DOTween::IsTweening(t));
  Frames(10, 0.1f);
  EXPECT_EQ(t->localScale(), Vector3::one());
  EXPECT_EQ(other->transform()->localScale(), (Vector3{2, 2, 2}));
  // Killing by game object reaches the tweens of its components.
  DOScale(t, 4.f, 1.f);
  EXPECT_EQ(DOTween::Kill(go), 1);
}

TEST_F(TweenTest, DestroyedTargetEndsSilently) {
  int completed = 0;
  testsupport::LogRecorder log;
  DOMove(t, {5, 5, 0}, 0.5f).OnComplete([&] { ++completed; });
  Frames(2, 0.1f);
  // The tween has run for 0.2 of its 0.5 s; the frames after this must drop it without a callback
  // or a log entry.
  Destroy(go);
  Frames(10, 0.1f);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
  EXPECT_EQ(log.Count(LogType::Warning) + log.Count(LogType::Error) + log.Count(LogType::Exception), 0);
}

TEST_F(TweenTest, DelayPostponesTheStartAndTheStartValueIsReadThen) {
  DOLocalMoveX(t, 10, 0.5f).SetEase(Ease::Linear).SetDelay(0.3f);
  Frames(2, 0.1f);
  // Moved during the delay: the tween must start from 4, not from the position at its creation.
  // One frame into the 0.5 s run is a progress of 0.2, hence 4 + 6 × 0.2 = 5.2 below.
  t->SetLocalPosition({4, 0, 0});
  Frames(1, 0.1f);  // the delay ends here
  EXPECT_NEAR(t->localPosition().x, 4, 1e-4f);
  Frames(1, 0.1f);
  EXPECT_NEAR(t->localPosition().x, 4 + 6 * 0.2f, 1e-4f);
}

TEST_F(TweenTest, ChainedTweensStartFromOnComplete) {
  std::vector<float> ends;
  DOScale(t, 2.f, 0.2f).OnComplete([&] {
    ends.push_back(t->localScale().x);
    DOScale(t, 1.f, 0.2f).OnComplete([&] { ends.push_back(t->localScale().x); });
  });
  Frames(6, 0.1f);
  EXPECT_EQ(ends, (std::vector<float>{2.f, 1.f}));
}

TEST_F(TweenTest, CurveEaseFollowsTheCurve) {
  // Progress jumps to 1 halfway and stays: a held step.
  AnimationCurve step({{0, 0, 0, 0}, {0.5f, 0, 0, 0}, {0.5001f, 1, 0, 0}, {1, 1, 0, 0}});
  DOLocalMoveX(t, 8, 1.f).SetEase(step);
  Frames(4, 0.1f);
  EXPECT_NEAR(t->localPosition().x, 0, 1e-4f);
  Frames(2, 0.1f);
  EXPECT_NEAR(t->localPosition().x, 8, 1e-4f);
  // A curve without keys eases linearly.
  DOLocalMoveY(t, 10, 1.f).SetEase(AnimationCurve());
  Frames(3, 0.1f);
  // Evaluate on such a curve gives 0 and would hold the target still, so the tween has to treat it
  // as a special case: 10 × 0.3 = 3.
  EXPECT_NEAR(t->localPosition().y, 3, 1e-4f);
}

TEST_F(TweenTest, ExceptionInOnCompleteIsLoggedAndTheLoopGoesOn) {
  testsupport::LogRecorder log;
  int after = 0;
  // Both tweens end in the same frame, so the throw must not keep the second callback from
  // running.
  DOScale(t, 2.f, 0.1f).OnComplete([] { throw std::runtime_error("boom"); });
  DOLocalMoveX(t, 1, 0.1f).OnComplete([&] { ++after; });
  Frames(2, 0.1f);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(log.Count(LogType::Exception), 1);
}

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
  // Walks the enum by number, so it covers an ease placed between Linear and InOutBounce and
  // misses one added after them.
  for (int e = int(Ease::Linear); e <= int(Ease::InOutBounce); ++e) {
    EXPECT_EQ(EvaluateEase(Ease(e), 0.f), 0.f) << e;
    EXPECT_EQ(EvaluateEase(Ease(e), 1.f), 1.f) << e;
  }
  Ease parsed;
  EXPECT_TRUE(ParseEase("OutBack", parsed));
  EXPECT_EQ(parsed, Ease::OutBack);
  EXPECT_FALSE(ParseEase("Sideways", parsed));
}

}  // namespace
