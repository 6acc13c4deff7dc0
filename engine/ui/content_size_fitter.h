// ContentSizeFitter: sizes its own rect to what its content needs along
// each axis (its layout group's or graphic's preferred or minimum size).
#pragma once
#include "engine/core/component.h"

namespace engine {

class ContentSizeFitter final : public Component {
  DROVIK_COMPONENT(ContentSizeFitter)

  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  // Applies the fit along one axis (called by LayoutRebuilder).
  void SetLayout(int axis);

  template <class V>
  void Fields(V& v) {
    v("horizontalFit", horizontalFit);
    v("verticalFit", verticalFit);
  }
};

}  // namespace engine
