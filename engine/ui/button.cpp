#include "engine/ui/button.h"

namespace engine {

void Button::OnPointerClick(PointerEventData&) { Press(); }

UIEvent<>& Button::anyClicked() {
  static UIEvent<> event;
  return event;
}

void Button::Press() {
  if (!IsInteractable()) return;
  // First: a listener of onClick may destroy this button.
  anyClicked().Invoke();
  onClick.Invoke();
}

}  // namespace engine
