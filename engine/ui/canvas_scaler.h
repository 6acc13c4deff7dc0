// CanvasScaler: sets its canvas's scale factor from the screen size. With
// ScaleWithScreenSize a layout made for `referenceResolution` (1080 × 1920
// portrait by default) keeps its proportions on every screen: the factor is
// the screen/reference ratio of the width, of the height, or a blend of the
// two in log space (`matchWidthOrHeight` 0 = width, 1 = height).
#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class CanvasScaler final : public Component {
  DROVIK_COMPONENT(CanvasScaler)

  enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
  enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vector2 referenceResolution{1080, 1920};  // pixels
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0.f;           // 0..1
  float scaleFactor = 1.f;                  // ConstantPixelSize
  float referencePixelsPerUnit = 100.f;

  // The factor for a screen of `screenSize` pixels.
  float ComputeScaleFactor(Vector2 screenSize) const;
  // Applies the factor to the canvas on this object.
  void Handle();

  template <class V>
  void Fields(V& v) {
    v("uiScaleMode", uiScaleMode);
    v("referenceResolution", referenceResolution);
    v("screenMatchMode", screenMatchMode);
    v("matchWidthOrHeight", matchWidthOrHeight);
    v("scaleFactor", scaleFactor);
    v("referencePixelsPerUnit", referencePixelsPerUnit);
  }

protected:
  void OnEnable() override { Handle(); }
};

}  // namespace engine
