// The shared view animations, on a ViewAni made at run time (linear easing).
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/screen.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/ui/framework/view_ani.h"
#include "tests/support/fixtures.h"

namespace {

using engine::RectTransform;

// Steps the shared panel and object animations frame by frame and checks positions, scales and
// visibility at known points of each tween. The numbers rest on the default durations and on the
// empty, linear curves of a ViewAni that Instance() creates when the scene has none. A
// quarter-second step puts both the half-way point and the end of a half-second tween on a frame.
class ViewAniTest : public testsupport::EngineTest {
protected:
  static constexpr float DT = 0.25f;  // exact in binary: tween ends land on frames
  // A panel with an image and a child "Interface", under a parent.
  RectTransform* Panel() {
    // The parent is there so that the test can see the panel being detached from it.
    auto* parent = engine::GameObject::Create("Parent")->AddComponent<RectTransform>();
    auto* panel = engine::GameObject::Create("Panel", parent)->AddComponent<RectTransform>();
    panel->gameObject()->AddComponent<engine::Image>();
    // The closing and enlarging animations scale this child, found by its name, and not the panel
    // itself.
    engine::GameObject::Create("Interface", panel)->AddComponent<RectTransform>();
    return panel;
  }
  static float ScaleOf(engine::Transform* t) { return t->localScale().x; }
};

TEST_F(ViewAniTest, InstanceIsMadeWithTheDefaultsWhenTheSceneHasNone) {
  ViewAni* ani = ViewAni::Instance();
  ASSERT_NE(ani, nullptr);
  EXPECT_EQ(ani->gameObject()->name, "ViewAni");
  EXPECT_EQ(ViewAni::Instance(), ani);
  EXPECT_EQ(ani->closeReduceDuration, 0.5f);
  EXPECT_EQ(ani->objMoveDuration, 2.f);
  // The default curve is empty, which gives the linear easing the other tests calculate with.
  EXPECT_TRUE(ani->closeReduceCurve.empty());
  EXPECT_FALSE(ani->canvas);
}

TEST_F(ViewAniTest, CloseReduceShrinksThenHidesAndDetachesThePanelAtFullSize) {
  for (bool withCallback : {true, false}) {
    SCOPED_TRACE(withCallback);
    RectTransform* panel = Panel();
    engine::Transform* inner = panel->Find("Interface");
    // The panel starts inactive and its child at 0.4, so the checks after the call prove that the
    // animation resets both itself.
    inner->SetLocalScale({0.4f, 0.4f, 0.4f});
    panel->gameObject()->SetActive(false);
    int calls = 0;
    bool hiddenAtCall = false;
    ViewAni::Instance()->CloseReduceAni(panel, withCallback ? std::function<void()>([&] {
      ++calls;
      // Records the state inside the callback, to show that hiding comes before the call.
      hiddenAtCall = !panel->gameObject()->activeSelf();
    })
                                                           : nullptr);
    EXPECT_TRUE(panel->gameObject()->activeSelf());
    EXPECT_EQ(ScaleOf(inner), 1.f);  // full size at the start, whatever it was
    Frames(1, DT);
    // Half way through the 0.5 s the scale is 0.95, so the shrink runs from 1 to 0.9.
    EXPECT_FLOAT_EQ(ScaleOf(inner), 0.95f);
    Frames(1, DT);
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    EXPECT_EQ(panel->parent(), nullptr);
    EXPECT_EQ(ScaleOf(inner), 1.f);
    EXPECT_TRUE(panel->GetComponent<engine::Image>()->enabled());
    // A further second would reveal a callback that runs a second time.
    Frames(4, DT);
    EXPECT_EQ(calls, withCallback ? 1 : 0);
    EXPECT_EQ(hiddenAtCall, withCallback);
  }
}

TEST_F(ViewAniTest, ThePulseOfAScaleTwoTargetGoesToThreeAndTwoPointFour) {
  auto* target = engine::GameObject::Create("Badge")->AddComponent<RectTransform>();
  target->SetLocalScale({2, 2, 2});
  ViewAni::Instance()->ObjPlayScaleAni(target);
  // Each half pulse lasts 0.5 s, two frames.
  const std::vector<float> peaks{3.f, 2.f, 2.4f, 2.f, 3.f, 2.f, 2.4f, 2.f};
  // The peaks are multiples of the scale the target had at the start: 2 * 1.5 = 3, then 2 * 1.2 =
  // 2.4, with a return to 2 after each. One cycle takes 2 s, and the list covers two cycles.
  for (size_t i = 0; i < peaks.size(); ++i) {
    SCOPED_TRACE(i);
    Frames(2, DT);
    EXPECT_FLOAT_EQ(ScaleOf(target), peaks[i]);
  }
}

TEST_F(ViewAniTest, TheSlideCrossesA1080WideScreenAndStartsAgain) {
  // The slide starts and ends just outside the screen: half the width plus half the strip is 540 +
  // 100 = 640. Going from -640 to 640 in 2 s makes 160 units for each 0.25 s frame.
  engine::Screen::SetResolution(1080, 1920);
  auto* target = engine::GameObject::Create("Strip")->AddComponent<RectTransform>();
  target->SetSizeDelta({200, 50});
  target->SetAnchoredPosition({0, 33});
  ViewAni::Instance()->ObjMoveAni(target);
  EXPECT_EQ(target->anchoredPosition().x, -640.f);
  EXPECT_EQ(target->anchoredPosition().y, 33.f);
  Frames(4, DT);  // 1 s: half way
  EXPECT_FLOAT_EQ(target->anchoredPosition().x, 0.f);
  Frames(3, DT);
  EXPECT_FLOAT_EQ(target->anchoredPosition().x, 480.f);
  Frames(1, DT);  // 2 s: at 640, then back to the start for the next slide
  EXPECT_EQ(target->anchoredPosition().x, -640.f);
  Frames(1, DT);
  // One frame into the second slide: -640 + 160 = -480.
  EXPECT_FLOAT_EQ(target->anchoredPosition().x, -480.f);
  // The resolution is static state shared with other tests, so it is changed back.
  engine::Screen::SetResolution(450, 800);
}

TEST_F(ViewAniTest, ShowAndCloseMoves) {
  ViewAni* ani = ViewAni::Instance();
  auto* canvas = engine::GameObject::Create("Canvas")->AddComponent<RectTransform>();
  canvas->SetSizeDelta({1080, 1920});
  // The show animation takes its starting offset from the canvas height, so the canvas must be set
  // before the call; 1920 high gives y = -1920.
  ani->canvas = engine::Ref<RectTransform>(canvas);
  auto* panel = engine::GameObject::Create("Panel", canvas)->AddComponent<RectTransform>();
  auto* fill = panel->gameObject()->AddComponent<engine::Image>();
  panel->gameObject()->SetActive(false);
  ani->ShowMoveAni(panel, fill);
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  EXPECT_EQ(panel->anchoredPosition().y, -1920.f);
  EXPECT_EQ(fill->fillAmount(), 0.f);
  Frames(2, DT);
  EXPECT_EQ(panel->anchoredPosition().y, 0.f);
  EXPECT_EQ(fill->fillAmount(), 1.f);
  ani->CloseMoveAni(panel, fill, true);
  Frames(2, DT);
  // Closing moves the panel down by only 20 units; it is the fill running to 0 that makes it
  // disappear.
  EXPECT_EQ(panel->anchoredPosition().y, -20.f);
  EXPECT_EQ(fill->fillAmount(), 0.f);
  EXPECT_TRUE(panel->gameObject()->activeSelf());  // neither hidden nor detached
  EXPECT_EQ(panel->parent(), canvas);
  // Pop in from 0.9 of full size.
  engine::Transform* inner = engine::GameObject::Create("Interface", panel)->transform();
  ani->ShowEnlargeAni(panel);
  // The smaller scale is applied by the call itself, before any frame has run.
  EXPECT_FLOAT_EQ(ScaleOf(inner), 0.9f);
  Frames(2, DT);
  EXPECT_EQ(ScaleOf(inner), 1.f);
}

}  // namespace
