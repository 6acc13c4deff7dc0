// Test fixture for the board: loads the real game scene on a 450 × 800
// screen, steps frames with a fixed delta and drives the simulated pointer.
#pragma once
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/polygon_collider2d.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "sim/board/fruit.h"
#include "sim/board/fruit_manager.h"
#include "sim/board/game_config.h"
#include "sim/board/game_manager.h"
#include "tests/support/fixtures.h"

namespace boardtest {

constexpr float DT = 1.f / 60.f;
constexpr int SCREEN_W = 450;
constexpr int SCREEN_H = 800;
constexpr int GAME_SCENE = 1;

inline void StepFrames(int n) {
  for (int i = 0; i < n; ++i) engine::Engine::Step(DT);
}
inline Quorbex::GameManager* gm() { return Quorbex::GameManager::Instance(); }
inline Quorbex::FruitManager* fm() { return gm()->m_FruitManager.get(); }
inline engine::Transform* anchor() { return fm()->m_SpawnFruitPosTrans.get(); }

// Steps until a piece hangs at the spawn point (at most 3 s).
inline Quorbex::Fruit* WaitForHangingPiece() {
  for (int i = 0; i < 180; ++i) {
    if (fm()->CurFruit() && fm()->m_IsSpeedUp && !fm()->m_IsFalled) return fm()->CurFruit();
    StepFrames(1);
  }
  return nullptr;
}

inline void Down(engine::Vector2 p) { engine::Input::SimulatePointerDown(p); StepFrames(1); }
inline void Move(engine::Vector2 p) { engine::Input::SimulatePointerMove(p); StepFrames(1); }
inline void Up(engine::Vector2 p) { engine::Input::SimulatePointerUp(p); StepFrames(1); }
// A middle-of-the-board point clear of the HUD.
inline engine::Vector2 BoardPoint(float x) { return {x, SCREEN_H * 0.45f}; }

// A piece of `kind` standing still with its collider on, not the current piece.
inline Quorbex::Fruit* PlaceStaticPiece(Quorbex::FruitSeriesType kind, engine::Vector3 pos) {
  Quorbex::Fruit* f = fm()->SpawnFruit(kind, pos, anchor(), false);
  if (!f) return nullptr;
  f->EnableFruit();
  f->m_Rigidbody2D()->SetBodyType(engine::RigidbodyType2D::Static);
  return f;
}
// A free piece of `kind` at `pos`, under gravity.
inline Quorbex::Fruit* PlaceFallingPiece(Quorbex::FruitSeriesType kind, engine::Vector3 pos) {
  Quorbex::Fruit* f = fm()->SpawnFruit(kind, pos, anchor(), false);
  if (f) f->EnableFruit();
  return f;
}
// A screen point on a HUD button, or (-1, -1) when there is none.
inline engine::Vector2 HudButtonPoint() {
  for (int y = SCREEN_H - 10; y > 0; y -= 20)
    for (int x = 10; x < SCREEN_W; x += 20) {
      auto hits = engine::EventSystem::RaycastAll({float(x), float(y)});
      if (!hits.empty() && hits.front().gameObject->GetComponentInParent<engine::Button>())
        return {float(x), float(y)};
    }
  return {-1, -1};
}
inline int PiecesOnBoard() {
  int n = 0;
  for (engine::Transform* c : anchor()->children())
    if (c->gameObject()->GetComponent<Quorbex::Fruit>() && !c->gameObject()->IsDestroyRequested()) ++n;
  return n;
}

class BoardTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    testsupport::EngineTest::SetUp();
    engine::Input::Reset();
    engine::Screen::SetResolution(SCREEN_W, SCREEN_H);
    engine::Random::InitState(777);
    LoadGame();
  }

  // Loads the game scene and runs its first frames (GameStart's Start).
  void LoadGame() {
    ASSERT_TRUE(engine::SceneManager::LoadScene(GAME_SCENE));
    StepFrames(2);
    ASSERT_NE(fm(), nullptr);
  }
};

}  // namespace boardtest
