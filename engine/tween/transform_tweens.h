// Tweens of a Transform: world and local moves, scale and rotation. The
// transform is the tween's target (DOTween::Kill(transform) stops them).
#pragma once
#include "engine/core/math.h"
#include "engine/tween/tween.h"

namespace engine {

class Transform;

// Moves to a world position (world units) over `duration` seconds.
Tween DOMove(Transform* t, Vector3 end, float duration);
Tween DOMoveX(Transform* t, float endX, float duration);
Tween DOMoveY(Transform* t, float endY, float duration);
// Moves to a position relative to the parent.
Tween DOLocalMove(Transform* t, Vector3 end, float duration);
Tween DOLocalMoveX(Transform* t, float endX, float duration);
Tween DOLocalMoveY(Transform* t, float endY, float duration);
// Local scale to `end` (or to (s, s, s)).
Tween DOScale(Transform* t, Vector3 end, float duration);
Tween DOScale(Transform* t, float end, float duration);
// Local rotation about z, in degrees.
Tween DOLocalRotate(Transform* t, float endDegrees, float duration);

}  // namespace engine
