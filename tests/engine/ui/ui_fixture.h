// Shared helpers of the UI tests: a canvas on a chosen screen, rects built
// in one line, and taps through the simulated pointer.
#pragma once
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/fixtures.h"

namespace uitest {

using namespace engine;

class UITest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    Screen::SetResolution(1080, 1920);
  }
  void TearDown() override {
    EngineTest::TearDown();
    Screen::SetResolution(450, 800);
  }

  // An overlay canvas (no scaling unless asked), with an event system.
  Canvas* MakeCanvas(const char* name = "Canvas", int sortingOrder = 0, bool scaler = false) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<RectTransform>();
    if (scaler) go->AddComponent<CanvasScaler>();
    auto* c = go->AddComponent<Canvas>();
    c->sortingOrder = sortingOrder;
    Canvas::ForceUpdateCanvases();
    if (!FindObjectOfType<EventSystem>()) GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    return c;
  }

  static RectTransform* MakeRect(const char* name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
                                 Vector2 pivot, Vector2 pos, Vector2 size) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return rt;
  }
  // A centred box of `size` at `pos` from the parent's centre, with an image.
  static Image* MakeBox(const char* name, Transform* parent, Vector2 pos, Vector2 size, Color color = Color::white()) {
    RectTransform* rt = MakeRect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    auto* img = rt->gameObject()->AddComponent<Image>();
    img->color = color;
    return img;
  }

  static void Down(Vector2 p) { Input::SimulatePointerDown(p); Frames(1); }
  static void Move(Vector2 p) { Input::SimulatePointerMove(p); Frames(1); }
  static void Up(Vector2 p) { Input::SimulatePointerUp(p); Frames(1); }
  static void Tap(Vector2 p) { Down(p); Up(p); }
};

}  // namespace uitest
