// Tweens: a value animated from its current value to an end value over a
// duration, in game time, advanced once per frame after LateUpdate. A Tween
// is a cheap handle; the tween itself lives in the tween list until it
// completes or is killed.
//
//   DOLocalMove(panel, {0, 0, 0}, 0.5f).SetEase(Ease::OutBack).OnComplete([] { ... });
//
// Rules:
//  - The start value is read when the tween starts playing (after its delay).
//  - A tween reaches exactly its end value once its elapsed game time reaches
//    its duration, and then calls OnComplete once.
//  - A tween created during a frame is first advanced in that frame's tween
//    pass (one created by another tween's OnComplete: in the next frame).
//  - A tween whose target object is destroyed ends silently (no OnComplete).
//  - Default easing is Ease::OutQuad. An easing curve maps normalised time to
//    progress over the curve's own time range (0 to its last key's time); a
//    curve without keys eases linearly.
#pragma once
#include <functional>
#include <memory>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/tween/animation_curve.h"
#include "engine/tween/ease.h"

namespace engine {

namespace detail {
struct TweenState;
}

class Tween {
public:
  Tween() = default;
  explicit Tween(std::shared_ptr<detail::TweenState> s) : s_(std::move(s)) {}

  Tween& SetEase(Ease ease);
  Tween& SetEase(const AnimationCurve& curve);
  // Called once, when the tween reaches its end (or is killed with complete = true).
  Tween& OnComplete(std::function<void()> fn);
  // Called after every value update.
  Tween& OnUpdate(std::function<void()> fn);
  // Seconds of game time to wait before starting (default 0).
  Tween& SetDelay(float seconds);
  // Advance by unscaled time instead of game time (default false).
  Tween& SetUpdate(bool ignoreTimeScale);

  // Stops the tween; with complete = true it first jumps to the end value and
  // calls OnComplete. Killing a finished tween does nothing.
  void Kill(bool complete = false);
  // Same as Kill(true).
  void Complete() { Kill(true); }

  // True while the tween is in the list (not completed, not killed).
  bool IsActive() const;
  bool IsComplete() const;
  float Duration() const;
  float Elapsed() const;
  explicit operator bool() const { return bool(s_); }

private:
  std::shared_ptr<detail::TweenState> s_;
};

class DOTween {
public:
  // Generic tweens of a value through a getter and a setter. `target` is what
  // Kill(target) matches and whose destruction ends the tween (may be null).
  static Tween To(Object* target, std::function<float()> getter, std::function<void(float)> setter, float end,
                  float duration);
  static Tween To(Object* target, std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 end,
                  float duration);
  static Tween To(Object* target, std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end,
                  float duration);
  static Tween To(Object* target, std::function<Color()> getter, std::function<void(Color)> setter, Color end,
                  float duration);

  // Kills every active tween on `target` (or on a component of it, when a
  // GameObject is given). Returns how many were killed.
  static int Kill(const Object* target, bool complete = false);
  static int KillAll(bool complete = false);
  static bool IsTweening(const Object* target);
  static int TotalActiveTweens();

  // The frame loop's tween pass (installed by the tween module).
  static void Update(float deltaTime, float unscaledDeltaTime);
  // Drops every tween without callbacks (engine reset).
  static void Clear();
};

}  // namespace engine
