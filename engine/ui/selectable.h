// Selectable: base of the interactive widgets (Button, Toggle, Slider,
// InputField). It knows whether the widget can be used (its own
// `interactable` and every CanvasGroup above) and tints its target graphic
// for the normal, pressed and disabled looks.
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/event_interfaces.h"
#include "engine/ui/graphic.h"

namespace engine {

struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor = Color::white();
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1.f;

  template <class V>
  void Fields(V& v) {
    v("normalColor", normalColor);
    v("highlightedColor", highlightedColor);
    v("pressedColor", pressedColor);
    v("disabledColor", disabledColor);
    v("colorMultiplier", colorMultiplier);
  }
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
  enum class Transition { None = 0, ColorTint = 1 };

  Ref<Graphic> targetGraphic;  // tinted by the state; default: a Graphic on this object
  Transition transition = Transition::ColorTint;
  ColorBlock colors;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool v);
  // Usable now: interactable, active and enabled, and no CanvasGroup above says no.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }

  void OnPointerDown(PointerEventData&) override;
  void OnPointerUp(PointerEventData&) override;
  void OnPointerEnter(PointerEventData&) override;
  void OnPointerExit(PointerEventData&) override;

  // Applies the tint of the current state to the target graphic.
  void UpdateVisual();

protected:
  Selectable() = default;

  template <class V>
  void SelectableFields(V& v) {
    v("interactable", interactable_);
    v("targetGraphic", targetGraphic);
    v("transition", transition);
    v("colors", colors);
  }
  void Awake() override;
  void OnEnable() override { UpdateVisual(); }
  void OnDisable() override;
  void Update() override { UpdateVisual(); }

  bool interactable_ = true;
  bool pressed_ = false;
  bool hovered_ = false;
};

}  // namespace engine
