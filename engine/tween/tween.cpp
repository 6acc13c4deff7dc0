/*
 * Runs tweens from creation to completion. DOTween::To uses Make to wrap getter, setter and end
 * value into a shared TweenState and queue it as pending; Update moves pending tweens to the
 * running list and advances them, with Start reading the start value, Apply writing values and
 * Finish ending the tween. Tween handles share the same state, so a kill only clears its active
 * flag, and Update later removes it from the list. User callbacks may create or kill tweens in the
 * middle of this, which is why active is tested again after they run.
 */
#include "engine/tween/tween.h"

#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"

namespace engine {

namespace detail {
struct TweenState {
  Ref<Object> target;
  // Tells a tween made without a target, which runs on, from one whose target was destroyed;
  // target is null in both cases.
  bool hasTarget = false;
  float duration = 0;
  float delay = 0;
  // Counted apart from elapsed, so the delay never shows in Elapsed().
  float delayElapsed = 0;
  float elapsed = 0;
  bool useCurve = false;
  Ease ease = Ease::OutQuad;
  AnimationCurve curve;
  bool ignoreTimeScale = false;
  bool started = false;
  bool active = true;
  bool completed = false;
  std::function<void()> captureStart;
  std::function<void(float)> apply;  // eased progress; exactly 1 sets the end value
  std::function<void()> onComplete;
  std::function<void()> onUpdate;

  float Progress(float t) const {
    if (!useCurve) return EvaluateEase(ease, t);
    if (curve.empty()) return t;
    // Stretches progress over the curve's own time: with a last key at 2, t = 0.25 samples the
    // curve at 0.5. Without a positive span, t is used as it is.
    float span = curve.keys().back().time;
    return curve.Evaluate(span > 0 ? t * span : t);
  }
  bool TargetGone() const { return hasTarget && !target; }
};
}  // namespace detail

namespace {
using detail::TweenState;

}  // namespace

// The running tweens: engine-owned module state, made afresh by a reset.
struct TweenList : ModuleState {
  std::vector<std::shared_ptr<TweenState>> running;
  std::vector<std::shared_ptr<TweenState>> pending;  // created since the last pass began
  // Makes Update return at once when a callback calls it, so no tween advances twice in a pass.
  bool inPass = false;
  // Handles that outlive the list read as finished.
  ~TweenList() override { Clear(); }
  void Clear() {
    for (auto& s : running) s->active = false;
    for (auto& s : pending) s->active = false;
    running.clear();
    pending.clear();
  }
};

namespace {

TweenList& List() { return EngineState<TweenList>(); }

void Start(TweenState& s) {
  if (s.started) return;
  // Set before the getter runs, so a getter that completes its own tween does not trigger a second
  // capture.
  s.started = true;
  if (s.captureStart) SafeCall(s.target.get(), s.captureStart);
}

void Apply(TweenState& s, float progress) {
  // The value is written before onUpdate, which can therefore read the new one.
  if (s.apply) SafeCall(s.target.get(), [&] { s.apply(progress); });
  if (s.onUpdate) SafeCall(s.target.get(), s.onUpdate);
}

void Finish(TweenState& s, bool callComplete) {
  // Cleared before the callback, so killing this tween from its own onComplete does nothing.
  s.active = false;
  s.completed = callComplete;
  if (callComplete && s.onComplete) {
    // Moved out so the function being run stays alive even if it sets a new onComplete through a
    // handle.
    auto fn = std::move(s.onComplete);
    s.onComplete = nullptr;
    SafeCall(s.target.get(), fn);
  }
}

void KillState(TweenState& s, bool complete) {
  if (!s.active) return;
  if (complete && !s.TargetGone()) {
    // A tween killed while still waiting has not read its start value yet; Start does so before
    // the jump to the end.
    Start(s);
    Apply(s, s.Progress(1.f));
    Finish(s, true);
  } else {
    Finish(s, false);
  }
}

template <class T>
Tween Make(Object* target, std::function<T()> getter, std::function<void(T)> setter, T end, float duration,
           T (*lerp)(T, T, float)) {
  auto s = std::make_shared<TweenState>();
  s->target = Ref<Object>(target);
  s->hasTarget = target != nullptr;
  // Negative, NaN and infinite durations become 0, which Update treats as finished on the first
  // step after the delay. A plain 0 gives no warning.
  s->duration = duration > 0 && std::isfinite(duration) ? duration : 0.f;
  // Shared because captureStart writes it and apply reads it, from two separate closures.
  auto start = std::make_shared<T>();
  s->captureStart = [getter, start] { *start = getter(); };
  // At exactly 1 the end value itself is set, since a + (b - a) can miss b by rounding.
  s->apply = [setter, start, end, lerp](float p) { setter(p == 1.f ? end : lerp(*start, end, p)); };
  if (!(duration >= 0) || !std::isfinite(duration))
    Debug::LogWarning("TWEEN: a duration must be a finite number of seconds; the tween ends at once");
  List().pending.push_back(s);
  return Tween(s);
}

// Progress is not clamped here: an OutBack progress of 1.088 carries 0 to 10 up to 10.88 before it
// settles.
float LerpF(float a, float b, float t) { return a + (b - a) * t; }
Vector2 LerpV2(Vector2 a, Vector2 b, float t) { return a + (b - a) * t; }
Vector3 LerpV3(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
Color LerpC(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool Matches(const TweenState& s, const Object* target) {
  Object* t = s.target.get();
  // Tweens without a living target match nothing, so IsTweening(nullptr) is false.
  if (!t) return false;
  if (t == target) return true;
  // A GameObject also matches tweens on its components, but a component does not match tweens on
  // its GameObject.
  if (auto* go = dynamic_cast<const GameObject*>(target))
    if (auto* c = dynamic_cast<Component*>(t)) return c->gameObject() == go;
  return false;
}

template <class F>
void ForEachActive(F&& f) {
  // Copy: callbacks may create or kill tweens.
  std::vector<std::shared_ptr<TweenState>> all = List().running;
  // Pending tweens are included, so one can be found and killed before its first pass.
  all.insert(all.end(), List().pending.begin(), List().pending.end());
  // Tested just before each call, as an earlier callback may have ended this tween.
  for (auto& s : all)
    if (s->active) f(*s);
}
}  // namespace

// ---- Tween handle ------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) {
  if (s_) { s_->useCurve = false; s_->ease = ease; }
  return *this;
}
Tween& Tween::SetEase(const AnimationCurve& curve) {
  // Copies the curve; later edits to the caller's curve do not reach the tween.
  if (s_) { s_->useCurve = true; s_->curve = curve; }
  return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (s_) s_->onComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (s_) s_->onUpdate = std::move(fn);
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  // A negative delay becomes 0, and a NaN or infinite one leaves the earlier setting.
  if (s_ && std::isfinite(seconds)) s_->delay = std::max(0.f, seconds);
  return *this;
}
Tween& Tween::SetUpdate(bool ignoreTimeScale) {
  if (s_) s_->ignoreTimeScale = ignoreTimeScale;
  return *this;
}
void Tween::Kill(bool complete) {
  if (s_) KillState(*s_, complete);
}
bool Tween::IsActive() const { return s_ && s_->active; }
bool Tween::IsComplete() const { return s_ && s_->completed; }
float Tween::Duration() const { return s_ ? s_->duration : 0.f; }
float Tween::Elapsed() const { return s_ ? s_->elapsed : 0.f; }

// ---- DOTween -------------------------------------------------------------------

Tween DOTween::To(Object* target, std::function<float()> g, std::function<void(float)> s, float end, float d) {
  return Make<float>(target, std::move(g), std::move(s), end, d, &LerpF);
}
Tween DOTween::To(Object* target, std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end, float d) {
  return Make<Vector2>(target, std::move(g), std::move(s), end, d, &LerpV2);
}
Tween DOTween::To(Object* target, std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end, float d) {
  return Make<Vector3>(target, std::move(g), std::move(s), end, d, &LerpV3);
}
Tween DOTween::To(Object* target, std::function<Color()> g, std::function<void(Color)> s, Color end, float d) {
  return Make<Color>(target, std::move(g), std::move(s), end, d, &LerpC);
}

int DOTween::Kill(const Object* target, bool complete) {
  if (!target) return 0;
  int n = 0;
  ForEachActive([&](TweenState& s) {
    if (!Matches(s, target)) return;
    KillState(s, complete);
    ++n;
  });
  return n;
}

int DOTween::KillAll(bool complete) {
  int n = 0;
  // Unlike Kill, this also reaches tweens that have no target.
  ForEachActive([&](TweenState& s) {
    KillState(s, complete);
    ++n;
  });
  return n;
}

bool DOTween::IsTweening(const Object* target) {
  bool found = false;
  ForEachActive([&](TweenState& s) { found = found || Matches(s, target); });
  return found;
}

int DOTween::TotalActiveTweens() {
  int n = 0;
  ForEachActive([&](TweenState&) { ++n; });
  return n;
}

void DOTween::Update(float deltaTime, float unscaledDeltaTime) {
  TweenList& l = List();
  if (l.inPass) return;
  l.inPass = true;
  // Tweens created by callbacks during the pass collect in pending and wait for the next pass.
  for (auto& p : l.pending) l.running.push_back(std::move(p));
  l.pending.clear();
  // Index loop over the tweens that existed when the pass began.
  size_t count = l.running.size();
  for (size_t i = 0; i < count; ++i) {
    // Holds its own reference while callbacks run.
    std::shared_ptr<TweenState> s = l.running[i];
    if (!s->active) continue;
    if (s->TargetGone()) { Finish(*s, false); continue; }
    float dt = s->ignoreTimeScale ? unscaledDeltaTime : deltaTime;
    if (s->delayElapsed < s->delay) {
      // With a delay of 0.5 and frames of 0.2, the third frame reaches 0.6, and the tween starts
      // with the remaining 0.1.
      s->delayElapsed += dt;
      if (s->delayElapsed < s->delay) continue;
      dt = s->delayElapsed - s->delay;  // what is left of this frame after the delay
    }
    Start(*s);
    // The getter run by Start may have killed the tween or destroyed its target, so nothing is
    // applied in that case.
    if (!s->active || s->TargetGone()) { if (s->active) Finish(*s, false); continue; }
    s->elapsed += dt;
    float t = s->duration > 0 ? s->elapsed / s->duration : 1.f;
    if (t >= 1.f) {
      // Drops the overshoot before Apply, so onUpdate sees Elapsed() equal to Duration().
      s->elapsed = s->duration;
      Apply(*s, s->Progress(1.f));
      // An onUpdate that killed the tween on this last step prevents onComplete.
      if (s->active) Finish(*s, true);
    } else {
      Apply(*s, s->Progress(t));
    }
  }
  // Removal waits until the loop ends, since erasing earlier would shift the indexes it uses.
  std::erase_if(l.running, [](const std::shared_ptr<TweenState>& s) { return !s->active; });
  l.inPass = false;
}

void DOTween::Clear() { List().Clear(); }

// Declared by hand in tween_module.cpp, so the two signatures must stay the same.
void InstallTweenState() { Engine::InstallState<TweenList>(); }

}  // namespace engine
