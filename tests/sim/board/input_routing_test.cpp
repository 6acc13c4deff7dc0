// A press that lands on the UI belongs to the UI: closing a popup, or a tap on
// a bare HUD panel, never drops the hanging piece, on the press nor on the
// release that follows (the release often closes the popup, so nothing is
// under the pointer any more when the board looks).
#include "tests/sim/board/board_fixture.h"

#include <functional>
#include <optional>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/game_main_view.h"
#include "game/ui/screens/rewards/user_view.h"

namespace boardtest {
namespace {

// The screen point at the middle of a widget, as a finger would press it.
std::optional<engine::Vector2> MiddleOf(const engine::Component* c) {
  auto* rt = c ? dynamic_cast<engine::RectTransform*>(c->transform()) : nullptr;
  if (!rt || !c->gameObject()->activeInHierarchy()) return std::nullopt;
  engine::Vector3 corners[4];
  rt->GetWorldCorners(corners);
  engine::Canvas* canvas = c->GetComponentInParent<engine::Canvas>();
  if (canvas) canvas = canvas->rootCanvas();
  const engine::Camera* camera =
      canvas && canvas->renderMode != engine::RenderMode::ScreenSpaceOverlay ? canvas->worldCamera.get() : nullptr;
  return engine::RectTransformUtility::WorldToScreenPoint(camera, (corners[0] + corners[2]) * 0.5f);
}

GameMainView* Hud() { return UIManager::Instance()->GetView<GameMainView>(UIType::Game_Main_View); }

engine::Transform* HudChild(const char* path) {
  GameMainView* hud = Hud();
  return hud ? hud->transform()->Find(path) : nullptr;
}

struct PressCase {
  const char* what;
  // Shows what is to be pressed and answers the component to press.
  std::function<engine::Component*()> prepare;
  bool closes;  // the press closes what it was on
};

class InputRoutingTest : public BoardTest {};

TEST_F(InputRoutingTest, PressesOnPopupsAndHudPanelsDropNoCandy) {
  const PressCase cases[] = {
      {"the close button of the big candy popup",
       [] {
         engine::Transform* popup = HudChild("SynthesisPopup");
         if (!popup) return (engine::Component*)nullptr;
         popup->gameObject()->SetActive(true);
         engine::Transform* close = popup->Find("Panel/CloseBtn");
         return close ? (engine::Component*)close->gameObject()->GetComponent<engine::Button>() : nullptr;
       },
       true},
      {"the close button of the settings screen",
       [] {
         auto* view = UIManager::Instance()->ShowView<UserView>(UIType::Game_User_View);
         return view ? (engine::Component*)view->closeBtn.get() : nullptr;
       },
       true},
      {"the bare bar telling what is left to withdraw",
       [] {
         engine::Transform* bar = HudChild("CashPopup");
         if (bar) bar->gameObject()->SetActive(true);
         return bar ? (engine::Component*)bar : nullptr;
       },
       false},
      {"the bare score panel", [] { return (engine::Component*)HudChild("Score"); }, false},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.what);
    LoadGame();
    Quorbex::Fruit* f = WaitForHangingPiece();
    ASSERT_NE(f, nullptr);
    engine::Component* target = c.prepare();
    ASSERT_NE(target, nullptr);
    StepFrames(1);
    std::optional<engine::Vector2> p = MiddleOf(target);
    ASSERT_TRUE(p.has_value());
    // The press lands on the UI.
    ASSERT_FALSE(engine::EventSystem::RaycastAll(*p).empty());
    Down(*p);
    Move(*p + engine::Vector2{0, 2});
    Up(*p + engine::Vector2{0, 2});
    if (c.closes) EXPECT_FALSE(target->gameObject()->activeInHierarchy()) << "the press closed it";
    StepFrames(80);
    EXPECT_EQ(f->m_Rigidbody2D()->bodyType(), engine::RigidbodyType2D::Static) << "not dropped";
    EXPECT_EQ(fm()->CurFruit(), f) << "no next piece";
    EXPECT_EQ(PiecesOnBoard(), 1);
    // The next press on the board is the board's again.
    Down(BoardPoint(SCREEN_W * 0.5f));
    Up(BoardPoint(SCREEN_W * 0.5f));
    StepFrames(2);
    EXPECT_EQ(f->m_Rigidbody2D()->bodyType(), engine::RigidbodyType2D::Dynamic) << "a board tap still drops";
  }
}

}  // namespace
}  // namespace boardtest
