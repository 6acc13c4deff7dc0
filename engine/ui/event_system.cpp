/*
 * Routes one pointer through the UI, frame by frame. Process reads the mouse state, raycasts to
 * find the topmost hit, then passes it to ProcessEnter, ProcessPress and ProcessDrag, which call
 * handlers through Execute or ExecuteHierarchy. Those steps share pointer_, which carries the
 * pressed and dragged objects from one frame to the next, so their order matters. RaycastAll is
 * static and works without an event system; it reads the graphic lists kept by GraphicsOf. Enabled
 * systems register themselves in Systems(), from which current() picks.
 */
#include "engine/ui/event_system.h"

#include "engine/core/scene.h"

#include <algorithm>
#include <unordered_map>

#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask_2d.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
// Holds the enabled event systems in the order they were enabled; the first active one wins in
// current().
std::vector<EventSystem*>& Systems() {
  static std::vector<EventSystem*> v;
  return v;
}

template <class I, class F>
GameObject* ExecuteHierarchy(GameObject* start, F&& f) {
  GameObject* go = EventSystem::GetEventHandler<I>(start);
  if (!go) return nullptr;
  if (I* h = detail::FindHandlerOn<I>(go)) SafeCall(go, [&] { f(*h); });
  return go;
}

// Looks only at `go` itself, unlike ExecuteHierarchy, which climbs the parents. Returns whether a
// handler was found, so null or inactive objects give false.
template <class I, class F>
bool Execute(GameObject* go, F&& f) {
  I* h = detail::FindHandlerOn<I>(go);
  if (!h) return false;
  SafeCall(go, [&] { f(*h); });
  return true;
}
}  // namespace

EventSystem::EventSystem() = default;
EventSystem::EventSystem(InertTag) : inert_(true) {}
EventSystem::~EventSystem() { std::erase(Systems(), this); }

void EventSystem::OnEnable() {
  // OnDisable and the destructor both erase; the search here keeps one entry per system.
  if (std::find(Systems().begin(), Systems().end(), this) == Systems().end()) Systems().push_back(this);
}

void EventSystem::OnDisable() { std::erase(Systems(), this); }

EventSystem* EventSystem::current() {
  for (EventSystem* s : Systems())
    if (s->isActiveAndEnabled()) return s;
  // Never freed: it belongs to no scene and holds no resources.
  static EventSystem* inert = new EventSystem(InertTag{});
  return inert;
}

namespace {

// The graphics below each root canvas in drawing order, kept until the
// hierarchy changes (objects or components added, removed, moved, switched
// on or off, reordered): a canvas may hold many plain objects (a board of
// pieces) that walking every frame would cost more than the hit tests.
// Each canvas's list is checked against its own scene's change journal, so
// pieces coming and going on the board leave the kept HUD's lists alone.
const std::vector<Graphic*>& GraphicsOf(Canvas* canvas) {
  // A serial of ~0 never counts as current: a new entry is filled on first use, and a canvas
  // without a scene is collected again on each call.
  struct Entry {
    uint64_t serial = ~0ull;
    std::vector<Graphic*> graphics;
  };
  static std::unordered_map<const Canvas*, Entry> cache;
  const Scene* scene = canvas->gameObject()->scene();
  const uint64_t serial = scene ? scene->changes().hierarchy : ~0ull;
  // Clearing has to come before the lookup, since it invalidates references to entries. The list
  // returned below therefore holds only until a later call clears or refills it.
  if (cache.size() > 256) cache.clear();  // canvases that are gone
  Entry& e = cache[canvas];
  if (e.serial != serial || serial == ~0ull) {
    e.graphics = canvas->gameObject()->GetComponentsInChildren<Graphic>();
    e.serial = serial;
  }
  return e.graphics;
}

}  // namespace

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) {
  std::vector<RaycastResult> out;
  std::vector<Canvas*> canvases = Canvas::SortedRootCanvases();
  // Both loops run backwards through drawing order, so what was drawn last comes first. With
  // canvases at sortingOrder 0 and 10, every hit on the second precedes those on the first.
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas* canvas = *it;
    const Camera* cam = canvas->GetEventCamera();
    const std::vector<Graphic*>& graphics = GraphicsOf(canvas);
    for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
      Graphic* gr = *g;
      if (!gr->raycastTarget || !gr->isActiveAndEnabled()) continue;
      if (!CanvasGroup::BlocksRaycastsAt(gr->transform())) continue;
      if (!RectMask2D::PassesMasks(gr->transform(), screenPoint, cam)) continue;
      if (!gr->Raycast(screenPoint, cam)) continue;
      out.push_back({gr->gameObject(), gr, canvas, cam});
    }
  }
  return out;
}

bool EventSystem::IsPointerOverGameObject() const {
  if (inert_) return false;
  return !RaycastAll({Input::mousePosition().x, Input::mousePosition().y}).empty();
}

bool EventSystem::IsPointerCapturedByUI() const {
  if (inert_) return false;
  return pressOnUI_ || IsPointerOverGameObject();
}

void EventSystem::SetSelectedGameObject(GameObject* go) {
  GameObject* old = selected_.get();
  if (old == go) return;
  // Stored before the callbacks, so OnDeselect already sees the new selection. If that handler
  // selects something else, the check below keeps `go` from getting a stale OnSelect.
  selected_ = Ref<GameObject>(go);
  if (old) Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
  if (go && selected_ == Ref<GameObject>(go)) Execute<ISelectHandler>(go, [](ISelectHandler& h) { h.OnSelect(); });
}

void EventSystem::Process() {
  if (inert_) return;
  Vector3 mp = Input::mousePosition();
  Vector2 pos{mp.x, mp.y};
  pointer_.delta = hasLastPosition_ ? pos - lastPosition_ : Vector2{};
  pointer_.position = pos;
  bool moved = !hasLastPosition_ || pos != lastPosition_;
  lastPosition_ = pos;
  hasLastPosition_ = true;

  // A resting pointer over an unchanged screen hits what it hit last frame:
  // skip the raycast (it walks every graphic of every canvas).
  bool down = Input::GetMouseButtonDown(0);
  bool up = Input::GetMouseButtonUp(0);
  // The claim of a press ends on the frame after its release.
  if (!down && !up && !Input::GetMouseButton(0)) pressOnUI_ = false;
  bool idle = !moved && !down && !up && !Input::GetMouseButton(0) && RectTransform::moveSerial() == idleRects_ &&
              SceneManager::LoadedChanges().hierarchy == idleTree_;
  // Recorded before any handler runs, so a change made by a handler in this frame makes the next
  // frame raycast again.
  idleRects_ = RectTransform::moveSerial();
  idleTree_ = SceneManager::LoadedChanges().hierarchy;
  if (idle) return;

  std::vector<RaycastResult> hits = RaycastAll(pos);
  const RaycastResult* hit = hits.empty() ? nullptr : &hits.front();
  ProcessEnter(hit ? hit->gameObject : nullptr);

  // Set before the press is sent, so a handler that asks IsPointerCapturedByUI() during
  // OnPointerDown gets true. Press goes before release, so a tap that starts and ends within one
  // frame still clicks.
  if (down) pressOnUI_ = hit != nullptr;
  if (down) ProcessPress(true, false, hit);
  if (!down || !up) ProcessDrag();
  if (up) ProcessPress(false, true, hit);
}

// Sends exits from the old object upwards, then enters from the new one upwards. Moving from
// button A to its sibling B under panel P makes P the common ancestor: A exits, B enters, P hears
// nothing. With no object under the pointer, the whole old chain exits.
void EventSystem::ProcessEnter(GameObject* over) {
  GameObject* old = pointer_.pointerEnter.get();
  pointer_.enterEventCamera = nullptr;
  if (old == over) return;
  // Common ancestor: neither it nor its parents see an exit or an enter.
  Transform* common = nullptr;
  if (old && over)
    for (Transform* t = over->transform(); t && !common; t = t->parent())
      if (old->transform()->IsChildOf(t)) common = t;
  for (Transform* t = old ? old->transform() : nullptr; t && t != common; t = t->parent())
    Execute<IPointerExitHandler>(t->gameObject(), [&](IPointerExitHandler& h) { h.OnPointerExit(pointer_); });
  // Changed between the two loops: exit handlers still see the old object in pointerEnter, enter
  // handlers the new one.
  pointer_.pointerEnter = Ref<GameObject>(over);
  for (Transform* t = over ? over->transform() : nullptr; t && t != common; t = t->parent())
    Execute<IPointerEnterHandler>(t->gameObject(), [&](IPointerEnterHandler& h) { h.OnPointerEnter(pointer_); });
}

void EventSystem::ProcessPress(bool down, bool up, const RaycastResult* hit) {
  GameObject* over = hit ? hit->gameObject : nullptr;
  if (down) {
    pointer_.eligibleForClick = true;
    pointer_.delta = {};
    pointer_.dragging = false;
    pointer_.pressPosition = pointer_.position;
    pointer_.pressEventCamera = hit ? hit->camera : nullptr;
    if (!isActiveAndEnabled()) return;
    // Pressing something with no select handler on it or above it gives null here, which clears
    // the selection.
    GameObject* sel = GetEventHandler<ISelectHandler>(over);
    if (sel != selected_.get()) SetSelectedGameObject(sel);
    GameObject* press =
        ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(pointer_); });
    // A widget that handles clicks but not pointer-down still has to become pointerPress, or the
    // release would find nothing to click.
    if (!press) press = GetEventHandler<IPointerClickHandler>(over);
    pointer_.pointerPress = Ref<GameObject>(press);
    pointer_.rawPointerPress = Ref<GameObject>(over);
    pointer_.pointerDrag = Ref<GameObject>(GetEventHandler<IDragHandler>(over));
    pointer_.clickCount = 0;
  }
  if (up) {
    // The release goes to the object that took the press, wherever the pointer is now. A click
    // also needs the click handler under the pointer to be that same object: if a child took the
    // pointer-down and only its parent handles clicks, none is sent.
    GameObject* press = pointer_.pointerPress.get();
    if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(pointer_); });
    GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(over);
    if (press && press == clickHandler && pointer_.eligibleForClick) {
      pointer_.clickCount = 1;
      Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(pointer_); });
    }
    GameObject* drag = pointer_.pointerDrag.get();
    if (drag && pointer_.dragging) Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(pointer_); });
    pointer_.eligibleForClick = false;
    pointer_.pointerPress.reset();
    pointer_.rawPointerPress.reset();
    pointer_.pointerDrag.reset();
    pointer_.dragging = false;
  }
}

void EventSystem::ProcessDrag() {
  GameObject* drag = pointer_.pointerDrag.get();
  if (!drag || !Input::GetMouseButton(0)) return;
  bool began = false;
  if (!pointer_.dragging) {
    Vector2 moved = pointer_.position - pointer_.pressPosition;
    float th = float(pixelDragThreshold);
    // Compares squares to avoid a root. With the default threshold of 10, a move of (6, 7) gives
    // 85 and waits, while (6, 8) gives 100 and begins the drag.
    if (moved.sqrMagnitude() < th * th) return;
    Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(pointer_); });
    pointer_.dragging = true;
    began = true;
  }
  GameObject* press = pointer_.pointerPress.get();
  // Clearing pointerPress keeps the later release from sending a second pointer-up. When one
  // object takes both press and drag, it stays eligible and can still be clicked after the drag.
  if (press && press != drag) {
    // The drag belongs to something else (a scroll view): no click here.
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(pointer_); });
    pointer_.eligibleForClick = false;
    pointer_.pointerPress.reset();
    pointer_.rawPointerPress.reset();
  }
  // The frame that begins a drag sends OnDrag even without movement in that frame. pointerDrag is
  // read again because the handlers called above may have changed it.
  if (began || pointer_.delta.sqrMagnitude() > 0)
    if (GameObject* d = pointer_.pointerDrag.get())
      Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(pointer_); });
}

}  // namespace engine
