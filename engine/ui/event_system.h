// EventSystem: routes the primary pointer to the UI. Every frame (after
// input) it finds the topmost raycast target under the pointer across all
// canvases (higher sortingOrder first, then later in the hierarchy first)
// and sends down, up, click, enter/exit and drag events. A click is a press
// and a release on the same object; a drag that starts on another object
// (a scroll view under a button) cancels the click.
//
// A press that lands on a raycast target belongs to the UI for its whole
// life: the press, the drag and the release that follows (even when the
// release closed the popup and nothing is under the pointer any more).
// World input (the board's falling piece) asks IsPointerCapturedByUI()
// before taking the pointer, so every popup, panel and button gets this
// without code of its own.
//
// EventSystem::current() is never null: without an EventSystem in the scene
// it returns an inert stand-in for which IsPointerOverGameObject() is false.
#pragma once
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/event_interfaces.h"

namespace engine {

class Canvas;
class Graphic;

struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  Canvas* canvas = nullptr;
  const Camera* camera = nullptr;
};

class EventSystem : public Component {
  DROVIK_COMPONENT(EventSystem)

  EventSystem();
  ~EventSystem() override;

  int pixelDragThreshold = 10;  // pixels the pointer must move before a drag begins

  static EventSystem* current();
  // True when this is the stand-in returned while no EventSystem exists.
  bool isInert() const { return inert_; }

  // Whether the pointer is over a raycast target of any canvas, now.
  bool IsPointerOverGameObject() const;
  // True while the pointer belongs to the UI: over a raycast target now, or
  // the current press (or the release this frame) began on one. World input
  // leaves the pointer alone then. False for the inert stand-in.
  bool IsPointerCapturedByUI() const;
  // True from a press on a raycast target until the frame after its release.
  bool isPressOnUI() const { return pressOnUI_; }
  // Every raycast target under `screenPoint`, topmost first.
  static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  void SetSelectedGameObject(GameObject* go);

  // One frame of pointer routing (the UI module runs it after input).
  void Process();

  template <class V>
  void Fields(V& v) {
    v("pixelDragThreshold", pixelDragThreshold);
  }

  // Finds the handler of interface I on `go` or above it.
  template <class I>
  static GameObject* GetEventHandler(GameObject* go);

protected:
  void OnEnable() override;
  void OnDisable() override;

private:
  struct InertTag {};
  explicit EventSystem(InertTag);
  void ProcessPress(bool down, bool up, const RaycastResult* hit);
  void ProcessDrag();
  void ProcessEnter(GameObject* over);

  bool inert_ = false;
  bool pressOnUI_ = false;  // the press being routed began on a raycast target
  PointerEventData pointer_;
  Vector2 lastPosition_;
  bool hasLastPosition_ = false;
  uint64_t idleRects_ = ~0ull;  // structure seen by the last frame's raycast
  uint64_t idleTree_ = ~0ull;
  Ref<GameObject> selected_;
};

namespace detail {
// The first active and enabled component of `go` implementing I, or null.
template <class I>
I* FindHandlerOn(GameObject* go);
}

}  // namespace engine

#include "engine/core/game_object.h"

namespace engine {
namespace detail {
template <class I>
I* FindHandlerOn(GameObject* go) {
  if (!go || !go->activeInHierarchy()) return nullptr;
  for (auto& c : go->components())
    if (c && c->enabled())
      if (I* i = dynamic_cast<I*>(c.get())) return i;
  return nullptr;
}
}  // namespace detail

template <class I>
GameObject* EventSystem::GetEventHandler(GameObject* go) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    if (detail::FindHandlerOn<I>(t->gameObject())) return t->gameObject();
  return nullptr;
}
}  // namespace engine
