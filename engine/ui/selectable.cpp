/*
 * Turns pointer events into pressed and hovered flags and writes the resulting state to the target
 * graphic as a tint. Enabling, updating and SetInteractable go through UpdateVisual, which asks
 * IsInteractable afresh, so a change in a CanvasGroup above shows up without a notification.
 */
#include "engine/ui/selectable.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas_group.h"

namespace engine {


void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = Ref<Graphic>(GetComponent<Graphic>());
}

void Selectable::OnDisable() {
  pressed_ = false;
  hovered_ = false;
  if (Graphic* g = targetGraphic.get()) g->stateTint = Color::white();
}

void Selectable::SetInteractable(bool v) {
  interactable_ = v;
  if (!v) pressed_ = false;
  UpdateVisual();
}

bool Selectable::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::InteractableAt(transform());
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  UpdateVisual();
}

// No IsInteractable check here: a press must end even if the widget became unusable while held.
void Selectable::OnPointerUp(PointerEventData&) {
  pressed_ = false;
  UpdateVisual();
}

void Selectable::OnPointerEnter(PointerEventData&) { hovered_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { hovered_ = false; }

void Selectable::UpdateVisual() {
  Graphic* g = targetGraphic.get();
  if (!g) return;
  if (transition != Transition::ColorTint) {
    g->stateTint = Color::white();
    return;
  }
  Color c = !IsInteractable() ? colors.disabledColor : pressed_ ? colors.pressedColor : colors.normalColor;
  float m = colors.colorMultiplier;
  // Channels are capped at 1: 0.78 with multiplier 2 gives 1, not 1.56.
  g->stateTint = {std::min(1.f, c.r * m), std::min(1.f, c.g * m), std::min(1.f, c.b * m), std::min(1.f, c.a * m)};
}

}  // namespace engine
