// CanvasGroup: fades, locks or lets clicks through a whole UI subtree. Its
// alpha multiplies into every graphic below; `interactable` false turns off
// the widgets below; `blocksRaycasts` false makes the subtree invisible to
// the pointer. A group with ignoreParentGroups stops the walk upwards.
#pragma once
#include "engine/core/component.h"

namespace engine {

class Transform;

class CanvasGroup final : public Component {
  DROVIK_COMPONENT(CanvasGroup)

  float alpha = 1.f;  // 0..1
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  // Products / conjunctions of the enabled groups on `t` and above it.
  static float AlphaAt(const Transform* t);
  static bool InteractableAt(const Transform* t);
  static bool BlocksRaycastsAt(const Transform* t);

  template <class V>
  void Fields(V& v) {
    v("alpha", alpha);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts);
    v("ignoreParentGroups", ignoreParentGroups);
  }
};

}  // namespace engine
