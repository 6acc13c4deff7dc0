// Pointer routing: hit testing across canvases, blocking panels, clicks,
// drags and the pointer-over-UI question the board asks every frame.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_interfaces.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace engine;
using uitest::UITest;

namespace {

// Sends simulated pointer input at canvases built in each test and checks which object receives
// it. TopAt asks the raycast directly, while Tap, Down, Move and Up go the full way through the
// event system to a button's click counter. Both ways depend on the same order: a higher
// sortingOrder first, then later siblings above earlier ones. Positions are mostly offsets from
// CENTRE, where a box placed at (0, 0) on a canvas lies.
class EventSystemTest : public UITest {
protected:
  // Canvas centre in screen pixels: (540, 960).
  static constexpr Vector2 CENTRE{540, 960};

  Button* MakeButton(const char* name, Transform* parent, Vector2 pos, Vector2 size, int* clicks) {
    Image* img = MakeBox(name, parent, pos, size);
    auto* b = img->gameObject()->AddComponent<Button>();
    // The counter is captured by pointer, so it must outlive the button.
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  static GameObject* TopAt(Vector2 p) {
    // The list runs from the top down, so its front is the object a tap would reach; an empty list
    // gives null.
    auto hits = EventSystem::RaycastAll(p);
    return hits.empty() ? nullptr : hits.front().gameObject;
  }
};

TEST_F(EventSystemTest, TopmostTargetWinsAcrossCanvasesAndSiblings) {
  Canvas* low = MakeCanvas("Low", 0);
  Canvas* high = MakeCanvas("High", 5);
  Image* lowBox = MakeBox("LowBox", low->transform(), {0, 0}, {400, 400});
  Image* first = MakeBox("First", high->transform(), {-100, 0}, {300, 300});
  // The boxes overlap: around the centre, First covers x from -250 to 50 and Second from -50 to
  // 250, so the centre is in both and x = -200 in First but not Second. At a height of 180 both
  // have ended, at 150, while LowBox reaches 200.
  Image* second = MakeBox("Second", high->transform(), {100, 0}, {300, 300});

  struct Case {
    Vector2 point;
    GameObject* expected;
  };
  const std::vector<Case> cases = {
      {CENTRE, second->gameObject()},                    // both high boxes: the later sibling
      {CENTRE + Vector2{-200, 0}, first->gameObject()},  // only the first high box
      {CENTRE + Vector2{0, 180}, lowBox->gameObject()},  // above the high boxes, inside the low one
      {CENTRE + Vector2{0, 300}, nullptr},               // nothing
  };
  for (const Case& c : cases) EXPECT_EQ(TopAt(c.point), c.expected) << c.point.x << "," << c.point.y;

  // Raising the low canvas puts its box on top.
  low->sortingOrder = 10;
  // No frame runs in between, so the raycast has to use the new order at once.
  EXPECT_EQ(TopAt(CENTRE), lowBox->gameObject());
}

TEST_F(EventSystemTest, PanelBlocksWhatLiesUnderItUntilItStopsBlocking) {
  Canvas* canvas = MakeCanvas();
  int clicks = 0;
  MakeButton("Button", canvas->transform(), {0, 0}, {200, 100}, &clicks);
  // Created after the button, so it lies above it.
  Image* panel = MakeBox("Panel", canvas->transform(), {0, 0}, {1080, 1920}, {0, 0, 0, 0.5f});

  Tap(CENTRE);
  EXPECT_EQ(clicks, 0);

  struct Case {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Case> unblock = {
      {"raycastTarget off", [&] { panel->raycastTarget = false; }},
      {"group lets rays through", [&] { panel->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false; }},
      {"panel hidden", [&] { panel->gameObject()->SetActive(false); }},
  };
  for (const Case& c : unblock) {
    // Undoes what the previous case changed, so that a tap getting through can be put down to this
    // case alone; the first tap proves that the panel blocks again.
    panel->raycastTarget = true;
    panel->gameObject()->SetActive(true);
    if (auto* g = panel->GetComponent<CanvasGroup>()) DestroyImmediate(g);
    clicks = 0;
    Tap(CENTRE);
    EXPECT_EQ(clicks, 0) << c.what << " (before)";
    c.apply();
    Tap(CENTRE);
    EXPECT_EQ(clicks, 1) << c.what;
  }
}

TEST_F(EventSystemTest, ClickNeedsPressAndReleaseOnTheSameButton) {
  Canvas* canvas = MakeCanvas();
  int a = 0, b = 0;
  MakeButton("A", canvas->transform(), {-200, 0}, {200, 100}, &a);
  MakeButton("B", canvas->transform(), {200, 0}, {200, 100}, &b);
  const Vector2 onA = CENTRE + Vector2{-200, 0}, onB = CENTRE + Vector2{200, 0}, off = CENTRE + Vector2{0, 500};

  struct Case {
    const char* what;
    Vector2 press, release;
    int clicksA, clicksB;
  };
  const std::vector<Case> cases = {
      {"press and release on A", onA, onA, 1, 0},
      {"press on A, release on B", onA, onB, 0, 0},
      {"press on A, release outside", onA, off, 0, 0},
      {"press outside, release on A", off, onA, 0, 0},
  };
  for (const Case& c : cases) {
    a = b = 0;
    Down(c.press);
    Move(c.release);
    Up(c.release);
    EXPECT_EQ(a, c.clicksA) << c.what;
    EXPECT_EQ(b, c.clicksB) << c.what;
  }

  // A press and release within one frame is still a click.
  a = 0;
  // Both events arrive before a frame runs, so the press must still be processed although the
  // pointer is already up by then.
  Input::SimulatePointerDown(onA);
  Input::SimulatePointerUp(onA);
  Frames(1);
  EXPECT_EQ(a, 1);
}

TEST_F(EventSystemTest, DisabledButtonsDoNotClickAndPressedButtonsAreTinted) {
  Canvas* canvas = MakeCanvas();
  int clicks = 0;
  Button* b = MakeButton("B", canvas->transform(), {0, 0}, {200, 100}, &clicks);
  Graphic* g = b->targetGraphic.get();
  ASSERT_NE(g, nullptr);

  Down(CENTRE);
  EXPECT_EQ(g->stateTint, b->colors.pressedColor);
  Up(CENTRE);
  EXPECT_EQ(g->stateTint, b->colors.normalColor);
  EXPECT_EQ(clicks, 1);

  b->SetInteractable(false);
  Tap(CENTRE);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(g->stateTint, b->colors.disabledColor);

  // Switched back on so that the group on the canvas is the sole thing stopping the next click.
  b->SetInteractable(true);
  auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
  group->interactable = false;
  Tap(CENTRE);
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, DraggingAScrollViewCancelsTheClickOfTheButtonUnderThePointer) {
  Canvas* canvas = MakeCanvas();
  Image* view = MakeBox("View", canvas->transform(), {0, 0}, {600, 600});
  auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
  // Top anchors and pivot hang the 1500-unit content from the view's top edge. Its centre is 750
  // below that edge, so the row, 600 above the centre, is 150 below the edge and under the
  // pointer.
  RectTransform* content = MakeRect("Content", view->transform(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1500});
  scroll->content = Ref<RectTransform>(content);
  int clicks = 0;
  MakeButton("Row", content, {0, 600}, {500, 100}, &clicks);
  Frames(1);

  Vector2 start = CENTRE + Vector2{0, 150};  // the row: 150 units below the view's top edge
  Down(start);
  // Five steps of 40 add up to 200, which turns the press into a drag. The content follows by the
  // same 200, well within the 1500 - 600 = 900 it can scroll.
  for (int i = 1; i <= 5; ++i) Move(start + Vector2{0, 40.f * i});
  Up(start + Vector2{0, 200});
  EXPECT_EQ(clicks, 0);
  EXPECT_NEAR(content->anchoredPosition().y, 200, 1e-3f);

  // Dragging down past the top is clamped: the content never leaves a gap.
  Down(start);
  // From 200, a move by -800 would put the content at -600, so it stops at 0, the top, where the
  // normalized position is 1.
  Move(start + Vector2{0, -800});
  Up(start + Vector2{0, -800});
  EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-3f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);
}

TEST_F(EventSystemTest, PointerOverUIFollowsThePointer) {
  // No event system yet: the stand-in answers false and is never null.
  ASSERT_NE(EventSystem::current(), nullptr);
  // These checks must come before a canvas is made, after which current() gives answers from a
  // working system.
  EXPECT_TRUE(EventSystem::current()->isInert());
  EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());

  Canvas* canvas = MakeCanvas();
  MakeBox("Box", canvas->transform(), {0, 0}, {200, 200});
  Move(CENTRE);
  EXPECT_TRUE(EventSystem::current()->IsPointerOverGameObject());
  Move(CENTRE + Vector2{300, 0});
  EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());
}

TEST_F(EventSystemTest, AHandlerThatDestroysItsButtonIsSafe) {
  Canvas* canvas = MakeCanvas();
  int clicks = 0;
  Button* b = MakeButton("B", canvas->transform(), {0, 0}, {200, 100}, &clicks);
  GameObject* go = b->gameObject();
  // Runs within the button's own click, so the dispatch still under way, and the two frames after
  // it, must not touch the destroyed object.
  b->onClick.AddListener([go] { DestroyImmediate(go); });
  Tap(CENTRE);
  EXPECT_EQ(clicks, 1);
  Frames(2);
  EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());
}

// Remembers pointer enter and exit events on its object.
struct HoverLog : Component, IPointerEnterHandler, IPointerExitHandler {
  DROVIK_COMPONENT(HoverLog)
  int enters = 0, exits = 0;
  void OnPointerEnter(PointerEventData&) override { ++enters; }
  void OnPointerExit(PointerEventData&) override { ++exits; }
};

TEST_F(EventSystemTest, ARectMovingUnderARestingPointerIsEnteredAndLeft) {
  Canvas* canvas = MakeCanvas();
  Image* box = MakeBox("Box", canvas->transform(), {400, 0}, {200, 200});
  auto* hover = box->gameObject()->AddComponent<HoverLog>();
  auto* rt = ComponentCast<RectTransform>(box->transform());
  // The box starts 300 to 500 right of the centre, so the resting pointer is outside it.
  Move(CENTRE);
  Frames(2);
  EXPECT_EQ(hover->enters, 0);
  rt->SetAnchoredPosition({0, 0});  // slides under the pointer, which does not move
  // No input arrives in this frame, so the hover has to come from a fresh hit test, not from
  // pointer movement.
  Frames(1);
  EXPECT_EQ(hover->enters, 1);
  rt->SetAnchoredPosition({-400, 0});
  Frames(1);
  EXPECT_EQ(hover->exits, 1);
}

TEST_F(EventSystemTest, HitTestsFollowGraphicsThatComeAndGo) {
  Canvas* canvas = MakeCanvas();
  // A canvas may hold many plain objects beside its graphics.
  GameObject* plain = GameObject::Create("Plain", canvas->transform());
  for (int i = 0; i < 20; ++i) GameObject::Create("Leaf" + std::to_string(i), plain->transform());
  Image* a = MakeBox("A", canvas->transform(), {0, 0}, {200, 200});
  // The TopAt calls here run without a frame between them, so creation, destruction, reordering
  // and hiding must each show in the very next raycast.
  EXPECT_EQ(TopAt(CENTRE), a->gameObject());
  DestroyImmediate(a->gameObject());
  EXPECT_EQ(TopAt(CENTRE), nullptr);
  Image* b = MakeBox("B", canvas->transform(), {0, 0}, {200, 200});
  EXPECT_EQ(TopAt(CENTRE), b->gameObject());
  Image* c = MakeBox("C", canvas->transform(), {0, 0}, {100, 100});
  EXPECT_EQ(TopAt(CENTRE), c->gameObject()) << "the later sibling is on top";
  // As first sibling C goes beneath B although it was made later: sibling order decides, not age.
  c->transform()->SetAsFirstSibling();
  EXPECT_EQ(TopAt(CENTRE), b->gameObject()) << "reordering counts";
  b->gameObject()->SetActive(false);
  EXPECT_EQ(TopAt(CENTRE), c->gameObject());
}

// A press on a target is the UI's until the frame after its release, also
// when the click hides the target (a popup's close button) or the finger
// slides off it; a press that starts on nothing is never the UI's.
TEST_F(EventSystemTest, APressOnATargetStaysTheUIsThroughItsRelease) {
  Canvas* canvas = MakeCanvas();
  int clicks = 0;
  Button* close = MakeButton("Close", canvas->transform(), {0, 0}, {200, 100}, &clicks);
  close->onClick.AddListener([close] { close->gameObject()->SetActive(false); });
  EventSystem* es = EventSystem::current();
  const Vector2 off = CENTRE + Vector2{0, 400};

  Down(CENTRE);
  EXPECT_TRUE(es->IsPointerCapturedByUI());
  Move(off);  // slid off the button while held
  EXPECT_TRUE(es->IsPointerCapturedByUI());
  Move(CENTRE);
  Up(CENTRE);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(close->gameObject()->activeSelf());
  EXPECT_FALSE(es->IsPointerOverGameObject()) << "nothing is under the pointer now";
  EXPECT_TRUE(es->IsPointerCapturedByUI()) << "but the release still belongs to the press";
  Frames(1);
  EXPECT_FALSE(es->IsPointerCapturedByUI());

  // A press that starts on nothing is not the UI's.
  Down(off);
  EXPECT_FALSE(es->IsPointerCapturedByUI());
  Up(off);
  EXPECT_FALSE(es->IsPointerCapturedByUI());
  // Press and release inside one frame on a target: that frame is the UI's.
  close->gameObject()->SetActive(true);
  Frames(1);
  Input::SimulatePointerDown(CENTRE);
  Input::SimulatePointerUp(CENTRE);
  Frames(1);
  EXPECT_TRUE(es->IsPointerCapturedByUI());
  Frames(1);
  EXPECT_FALSE(es->IsPointerCapturedByUI());
}

}  // namespace
