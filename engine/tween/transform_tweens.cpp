/*
 * Turns transform properties into tweens. Each shortcut supplies a plain read and write of one
 * property, Guard wraps them so they check that the transform still exists, and DOTween::To
 * receives them with the transform as target. Nothing is read or moved here: the getter runs when
 * the tween starts and the setter on each update.
 */
#include "engine/tween/transform_tweens.h"

#include "engine/core/transform.h"

namespace engine {

namespace {
// Every shortcut reads and writes through a Ref so that a destroyed
// transform is never touched (the tween list also ends such tweens).
template <class G, class S>
auto Guard(Transform* t, G g, S s) {
  // Both lambdas copy this Ref, as they outlive the call and run in later frames.
  Ref<Transform> r(t);
  // For a destroyed transform this yields a value-initialised result, such as 0 for a float.
  auto getter = [r, g] { return r ? g(r.get()) : decltype(g(r.get())){}; };
  // The generic parameter lets one Guard serve both float and Vector3 properties.
  auto setter = [r, s](auto v) { if (r) s(r.get(), v); };
  return std::make_pair(getter, setter);
}
}  // namespace

Tween DOMove(Transform* t, Vector3 end, float duration) {
  auto [g, s] = Guard(t, [](Transform* x) { return x->position(); }, [](Transform* x, Vector3 v) { x->SetPosition(v); });
  // The setter accepts any type, so naming the std::function types is what selects the Vector3
  // overload of To.
  return DOTween::To(t, std::function<Vector3()>(g), std::function<void(Vector3)>(s), end, duration);
}

Tween DOMoveX(Transform* t, float endX, float duration) {
  auto [g, s] = Guard(t, [](Transform* x) { return x->position().x; },
                      [](Transform* x, float v) { Vector3 p = x->position(); p.x = v; x->SetPosition(p); });
  return DOTween::To(t, std::function<float()>(g), std::function<void(float)>(s), endX, duration);
}

Tween DOMoveY(Transform* t, float endY, float duration) {
  auto [g, s] = Guard(t, [](Transform* x) { return x->position().y; },
                      [](Transform* x, float v) { Vector3 p = x->position(); p.y = v; x->SetPosition(p); });
  return DOTween::To(t, std::function<float()>(g), std::function<void(float)>(s), endY, duration);
}

Tween DOLocalMove(Transform* t, Vector3 end, float duration) {
  auto [g, s] = Guard(t, [](Transform* x) { return x->localPosition(); },
                      [](Transform* x, Vector3 v) { x->SetLocalPosition(v); });
  // The end lies in the parent's space, so a parent that moves during the tween carries the motion
  // with it.
  return DOTween::To(t, std::function<Vector3()>(g), std::function<void(Vector3)>(s), end, duration);
}

Tween DOLocalMoveX(Transform* t, float endX, float duration) {
  auto [g, s] = Guard(t, [](Transform* x) { return x->localPosition().x; },
                      [](Transform* x, float v) { Vector3 p = x->localPosition(); p.x = v; x->SetLocalPosition(p); });
  return DOTween::To(t, std::function<float()>(g), std::function<void(float)>(s), endX, duration);
}

Tween DOLocalMoveY(Transform* t, float endY, float duration) {
  auto [g, s] = Guard(t, [](Transform* x) { return x->localPosition().y; },
                      [](Transform* x, float v) { Vector3 p = x->localPosition(); p.y = v; x->SetLocalPosition(p); });
  return DOTween::To(t, std::function<float()>(g), std::function<void(float)>(s), endY, duration);
}

Tween DOScale(Transform* t, Vector3 end, float duration) {
  auto [g, s] = Guard(t, [](Transform* x) { return x->localScale(); },
                      [](Transform* x, Vector3 v) { x->SetLocalScale(v); });
  return DOTween::To(t, std::function<Vector3()>(g), std::function<void(Vector3)>(s), end, duration);
}

// Each axis still starts from its own scale: (1, 2, 1) towards 3 is (2, 2.5, 2) at half progress.
Tween DOScale(Transform* t, float end, float duration) { return DOScale(t, Vector3{end, end, end}, duration); }

Tween DOLocalRotate(Transform* t, float endDegrees, float duration) {
  auto [g, s] = Guard(t, [](Transform* x) { return x->localRotation(); },
                      [](Transform* x, float v) { x->SetLocalRotation(v); });
  // Degrees are interpolated as a plain number with no wrapping: from a reading of 350 to an end
  // of 10, half progress sets 180. To turn forwards through 360, pass 370.
  return DOTween::To(t, std::function<float()>(g), std::function<void(float)>(s), endDegrees, duration);
}

}  // namespace engine
