// LayoutElement: overrides the sizes layout groups read from an object
// (negative values: not set), or takes it out of layout altogether.
#pragma once
#include "engine/core/component.h"

namespace engine {

class LayoutElement final : public Component {
  DROVIK_COMPONENT(LayoutElement)

  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;              // canvas units
  float preferredWidth = -1, preferredHeight = -1;  // canvas units
  float flexibleWidth = -1, flexibleHeight = -1;    // shares of the spare space

  template <class V>
  void Fields(V& v) {
    v("ignoreLayout", ignoreLayout);
    v("minWidth", minWidth);
    v("minHeight", minHeight);
    v("preferredWidth", preferredWidth);
    v("preferredHeight", preferredHeight);
    v("flexibleWidth", flexibleWidth);
    v("flexibleHeight", flexibleHeight);
  }
};

}  // namespace engine
