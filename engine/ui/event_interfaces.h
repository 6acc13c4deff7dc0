// Pointer event data and the handler interfaces the event system calls on
// components. A handler is looked up from the object under the pointer
// upwards: the first active and enabled component implementing the
// interface receives the event.
#pragma once
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Camera;
class GameObject;

struct PointerEventData {
  Vector2 position;       // pixels
  Vector2 delta;          // pixels moved since the last frame
  Vector2 pressPosition;  // where the press began
  Ref<GameObject> pointerEnter;     // the object under the pointer
  Ref<GameObject> pointerPress;     // the object that received the press (click candidate)
  Ref<GameObject> rawPointerPress;  // the object hit at the press
  Ref<GameObject> pointerDrag;      // the object receiving drag events
  const Camera* pressEventCamera = nullptr;
  const Camera* enterEventCamera = nullptr;
  bool dragging = false;
  bool eligibleForClick = false;
  int clickCount = 0;
};

class IPointerDownHandler { public: virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData&) = 0; };
class IPointerUpHandler { public: virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData&) = 0; };
class IPointerClickHandler { public: virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData&) = 0; };
class IPointerEnterHandler { public: virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData&) = 0; };
class IPointerExitHandler { public: virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData&) = 0; };
class IBeginDragHandler { public: virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData&) = 0; };
class IDragHandler { public: virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData&) = 0; };
class IEndDragHandler { public: virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData&) = 0; };
// Selection: a pressed object with an ISelectHandler becomes the selected
// object; the previous one gets OnDeselect.
class ISelectHandler { public: virtual ~ISelectHandler() = default; virtual void OnSelect() = 0; };
class IDeselectHandler { public: virtual ~IDeselectHandler() = default; virtual void OnDeselect() = 0; };

}  // namespace engine
