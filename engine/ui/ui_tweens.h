// Tweens of UI values: anchored moves, sizes, image fill and fades. Each
// returns a Tween (see engine/tween/tween.h) whose target is the component
// animated, so DOTween::Kill(component) stops it.
#pragma once
#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;

Tween DOAnchorPos(RectTransform* t, Vector2 end, float duration);
Tween DOAnchorPosX(RectTransform* t, float endX, float duration);
Tween DOAnchorPosY(RectTransform* t, float endY, float duration);
Tween DOSizeDelta(RectTransform* t, Vector2 end, float duration);
// fillAmount to `end` (0..1).
Tween DOFillAmount(Image* image, float end, float duration);
// Alpha of the colour (images and texts) or of the group, to `end` (0..1).
Tween DOFade(Graphic* graphic, float end, float duration);
Tween DOFade(CanvasGroup* group, float end, float duration);
Tween DOColor(Graphic* graphic, Color end, float duration);

}  // namespace engine
