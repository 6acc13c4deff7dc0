/*
 * Turns UI component properties into tweens. Each public function supplies a small getter and
 * setter for one property, and Make wraps both in closures that share the target's handle before
 * passing them to DOTween::To. The component itself goes along as the tween's target.
 */
#include "engine/ui/ui_tweens.h"

#include <functional>

#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
// Getters and setters go through a Ref so a destroyed target is never touched.
template <class T, class V, class G, class S>
Tween Make(T* target, G get, S set, V end, float duration) {
  Ref<T> r(target);
  // Once the target is gone the getter yields a value-initialised V, so the tween still receives a
  // value of the right type.
  std::function<V()> g = [r, get] { return r ? get(r.get()) : V{}; };
  std::function<void(V)> s = [r, set](V v) { if (r) set(r.get(), v); };
  return DOTween::To(target, g, s, end, duration);
}
}  // namespace

Tween DOAnchorPos(RectTransform* t, Vector2 end, float d) {
  return Make<RectTransform, Vector2>(t, [](RectTransform* x) { return x->anchoredPosition(); },
                                      [](RectTransform* x, Vector2 v) { x->SetAnchoredPosition(v); }, end, d);
}
// Reads x alone and writes through the x setter, so it can run beside DOAnchorPosY on the same
// transform.
Tween DOAnchorPosX(RectTransform* t, float end, float d) {
  return Make<RectTransform, float>(t, [](RectTransform* x) { return x->anchoredPosition().x; },
                                    [](RectTransform* x, float v) { x->SetAnchoredPositionX(v); }, end, d);
}
Tween DOAnchorPosY(RectTransform* t, float end, float d) {
  return Make<RectTransform, float>(t, [](RectTransform* x) { return x->anchoredPosition().y; },
                                    [](RectTransform* x, float v) { x->SetAnchoredPositionY(v); }, end, d);
}
Tween DOSizeDelta(RectTransform* t, Vector2 end, float d) {
  return Make<RectTransform, Vector2>(t, [](RectTransform* x) { return x->sizeDelta(); },
                                      [](RectTransform* x, Vector2 v) { x->SetSizeDelta(v); }, end, d);
}
Tween DOFillAmount(Image* i, float end, float d) {
  return Make<Image, float>(i, [](Image* x) { return x->fillAmount(); },
                            [](Image* x, float v) { x->SetFillAmount(v); }, end, d);
}
// Writes only the alpha channel, so a change of red, green or blue made meanwhile is kept.
Tween DOFade(Graphic* g, float end, float d) {
  return Make<Graphic, float>(g, [](Graphic* x) { return x->color.a; }, [](Graphic* x, float v) { x->color.a = v; },
                              end, d);
}
Tween DOFade(CanvasGroup* g, float end, float d) {
  return Make<CanvasGroup, float>(g, [](CanvasGroup* x) { return x->alpha; },
                                  [](CanvasGroup* x, float v) { x->alpha = v; }, end, d);
}
// Writes all four channels, so a DOFade running on the same graphic competes with it for alpha.
Tween DOColor(Graphic* g, Color end, float d) {
  return Make<Graphic, Color>(g, [](Graphic* x) { return x->color; }, [](Graphic* x, Color v) { x->color = v; }, end,
                              d);
}

}  // namespace engine
