// ViewAni: the shared player of panel and element animations. Each call
// starts tweens and returns at once; the tweens run in the frame loop.
// Durations are in seconds; every tween eases along the curve set on the
// component in the scene (an empty curve eases linearly).
//
// Panels popped in or shrunk away have a direct child "Interface": that
// child is scaled, the panel itself keeps its scale.
#pragma once
#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/tween/animation_curve.h"
#include "engine/ui/rect_transform.h"

namespace engine {
class Image;
}  // namespace engine

class ViewAni : public engine::Component {
  DROVIK_COMPONENT(ViewAni)

  ViewAni() = default;

  engine::Ref<engine::RectTransform> canvas;  // its height is ShowMoveAni's start offset
  float moveDuration = 0.5f;
  engine::AnimationCurve moveCurve;
  float fillDuration = 0.5f;
  engine::AnimationCurve fillCurve;
  float popUpDuration = 0.5f;
  float scaleFactor = 0.9f;  // ShowEnlargeAni's start scale
  engine::AnimationCurve popUpCurve;
  float closeMoveDuration = 0.5f;
  engine::AnimationCurve closeMoveCurve;
  float closeFillDuration = 0.5f;
  engine::AnimationCurve closeFillCurve;
  float moveValue = 20.f;  // CloseMoveAni's end offset, canvas units below the anchor
  float objScaleDuration = 0.5f;  // each half of a pulse
  float objScaleEnlarge = 1.5f;
  float objScaleEnlarge1 = 1.2f;
  engine::AnimationCurve objEnlarge;
  engine::AnimationCurve objReduce;
  float objMoveDuration = 2.f;  // one slide across the screen
  engine::AnimationCurve objMove;
  float closeReduceDuration = 0.5f;
  float closeScaleFactor = 0.9f;  // CloseReduceAni's end scale
  engine::AnimationCurve closeReduceCurve;

  // The component found in the loaded scenes; when there is none, a new
  // object "ViewAni" with the defaults above (no curves, no canvas).
  static ViewAni* Instance();

  // Slides in from one canvas height below while the image fills.
  void ShowMoveAni(engine::RectTransform* uiRectTransform, engine::Image* fillImage);
  // Activates the panel and pops its "Interface" in from scaleFactor.
  void ShowEnlargeAni(engine::RectTransform* uiRectTransform);
  // Slides down by moveValue while the image empties; the panel stays shown.
  void CloseMoveAni(engine::RectTransform* uiRectTransform, engine::Image* fillImage, bool isParent);
  // Shrinks "Interface" to closeScaleFactor, then hides and detaches the
  // panel (it keeps its world placement) and calls `callBack` once.
  void CloseReduceAni(engine::RectTransform* uiRectTransform, std::function<void()> callBack);
  // Pulses for ever: 1.5x, 1x, 1.2x, 1x of the scale it had at the start of each cycle.
  void ObjPlayScaleAni(engine::RectTransform* uiRectTransform);
  // Slides for ever from beyond the left screen edge to beyond the right one.
  void ObjMoveAni(engine::RectTransform* uiRectTransform);

  template <class V>
  void Fields(V& v) {
    v("canvas", canvas);
    v("moveDuration", moveDuration);
    v("moveCurve", moveCurve);
    v("fillDuration", fillDuration);
    v("fillCurve", fillCurve);
    v("popUpDuration", popUpDuration);
    v("scaleFactor", scaleFactor);
    v("popUpCurve", popUpCurve);
    v("closeMoveDuration", closeMoveDuration);
    v("closeMoveCurve", closeMoveCurve);
    v("closeFillDuration", closeFillDuration);
    v("closeFillCurve", closeFillCurve);
    v("moveValue", moveValue);
    v("objScaleDuration", objScaleDuration);
    v("objScaleEnlarge", objScaleEnlarge);
    v("objScaleEnlarge1", objScaleEnlarge1);
    v("objEnlarge", objEnlarge);
    v("objReduce", objReduce);
    v("objMoveDuration", objMoveDuration);
    v("objMove", objMove);
    v("closeReduceDuration", closeReduceDuration);
    v("closeScaleFactor", closeScaleFactor);
    v("closeReduceCurve", closeReduceCurve);
  }

private:
  void PulseStep(engine::Ref<engine::RectTransform> target, engine::Vector3 base, int step);
  void MoveOnce(engine::Ref<engine::RectTransform> target);
};
