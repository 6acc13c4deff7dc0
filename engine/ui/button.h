// Button: raises onClick when pressed and released on it while interactable.
#pragma once
#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
  DROVIK_COMPONENT(Button)

  UIEvent<> onClick;

  // Raised for every button's click, before the button's own listeners, for
  // what every press does alike (a game's click sound). Its listeners stay
  // until whoever added them removes them.
  static UIEvent<>& anyClicked();

  void OnPointerClick(PointerEventData&) override;
  // Clicks it from code (when interactable), as a tap would.
  void Press();

  template <class V>
  void Fields(V& v) {
    SelectableFields(v);
  }
};

}  // namespace engine
