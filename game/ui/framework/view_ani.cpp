/*
 * Plays panel and element animations by setting a start state where one is needed and handing
 * tweens to the engine. One-shot animations end with their tweens, while the pulse and the slide
 * start their next step from the completion callback of the last. No record of running animations
 * is kept here, so a caller should not start two on the same target at once.
 */
#include "game/ui/framework/view_ani.h"

#include "engine/core/game_object.h"
#include "engine/render/screen.h"
#include "engine/tween/transform_tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"

namespace {

engine::Transform* Interface(engine::RectTransform* target) {
  return target ? target->Find("Interface") : nullptr;
}

engine::Vector3 Uniform(float s) { return {s, s, s}; }

}  // namespace

ViewAni* ViewAni::Instance() {
  if (ViewAni* found = engine::FindObjectOfType<ViewAni>()) return found;
  return engine::GameObject::Create("ViewAni")->AddComponent<ViewAni>();
}

void ViewAni::ShowMoveAni(engine::RectTransform* target, engine::Image* fillImage) {
  if (!target) return;
  // With no canvas set the offset is 0, so the panel appears at its final place and only the fill
  // is animated.
  const float height = canvas ? canvas->rect().height : 0.f;
  target->SetAnchoredPosition({0, -height});
  target->gameObject()->SetActive(true);
  engine::DOAnchorPosY(target, 0, moveDuration).SetEase(moveCurve);
  if (fillImage) {
    fillImage->SetFillAmount(0);
    engine::DOFillAmount(fillImage, 1, fillDuration).SetEase(fillCurve);
  }
}

void ViewAni::ShowEnlargeAni(engine::RectTransform* target) {
  if (!target) return;
  target->gameObject()->SetActive(true);
  engine::Transform* inner = Interface(target);
  // The panel is already active here, so one without the child still appears, just without the
  // pop.
  if (!inner) return;
  inner->SetLocalScale(Uniform(scaleFactor));
  engine::DOScale(inner, Uniform(1), popUpDuration).SetEase(popUpCurve);
}

void ViewAni::CloseMoveAni(engine::RectTransform* target, engine::Image* fillImage, bool /*isParent*/) {
  if (!target) return;
  engine::DOAnchorPosY(target, -moveValue, closeMoveDuration).SetEase(closeMoveCurve);
  if (fillImage) {
    fillImage->SetFillAmount(1);
    engine::DOFillAmount(fillImage, 0, closeFillDuration).SetEase(closeFillCurve);
  }
}

void ViewAni::CloseReduceAni(engine::RectTransform* target, std::function<void()> callBack) {
  if (!target) return;
  target->gameObject()->SetActive(true);
  engine::Transform* inner = Interface(target);
  if (!inner) return;
  inner->SetLocalScale(Uniform(1));
  engine::Ref<engine::RectTransform> panel(target);
  engine::Ref<engine::Transform> child(inner);
  // Hiding, detaching and callBack all wait for this tween, so they need a target with an
  // "Interface" child.
  engine::DOScale(inner, Uniform(closeScaleFactor), closeReduceDuration)
      .SetEase(closeReduceCurve)
      .OnComplete([panel, child, callBack = std::move(callBack)] {
        engine::RectTransform* t = panel.get();
        // The panel can be gone by the end of the shrink; callBack is then skipped too.
        if (!t) return;
        engine::Image* image = t->GetComponent<engine::Image>();
        if (image) image->SetEnabled(false);
        // The child gets its full scale back and the image is enabled again below, so a reused
        // panel does not come back shrunken or blank.
        if (child) child->SetLocalScale(Uniform(1));
        t->SetParent(nullptr, true);
        t->gameObject()->SetActive(false);
        if (image) image->SetEnabled(true);
        if (callBack) callBack();
      });
}

void ViewAni::ObjPlayScaleAni(engine::RectTransform* target) {
  if (!target) return;
  PulseStep(engine::Ref<engine::RectTransform>(target), target->localScale(), 0);
}

// Runs one of the four steps of a pulse and queues the next from its completion. With a base scale
// of 2 and the default factors the steps go to 3, 2, 2.4 and 2.
void ViewAni::PulseStep(engine::Ref<engine::RectTransform> target, engine::Vector3 base, int step) {
  engine::RectTransform* t = target.get();
  if (!t) return;
  if (step == 4) {  // a new cycle from the scale the target has now
    base = t->localScale();
    step = 0;
  }
  const float factor[4] = {objScaleEnlarge, 1.f, objScaleEnlarge1, 1.f};
  const engine::AnimationCurve& curve = step % 2 == 0 ? objEnlarge : objReduce;
  engine::Ref<ViewAni> self(this);
  engine::DOScale(t, base * factor[step], objScaleDuration).SetEase(curve).OnComplete([self, target, base, step] {
    if (ViewAni* a = self.get()) a->PulseStep(target, base, step + 1);
  });
}

void ViewAni::ObjMoveAni(engine::RectTransform* target) {
  if (!target) return;
  MoveOnce(engine::Ref<engine::RectTransform>(target));
}

void ViewAni::MoveOnce(engine::Ref<engine::RectTransform> target) {
  engine::RectTransform* t = target.get();
  if (!t) return;
  // Sizes are read anew for each pass: a target 200 wide on a screen 1080 wide runs from -640 to
  // 640.
  const float W = float(engine::Screen::width());
  const float w = t->rect().width;
  const float startX = -W * 0.5f - w * 0.5f;
  t->SetAnchoredPositionX(startX);
  engine::Ref<ViewAni> self(this);
  engine::DOAnchorPosX(t, W * 0.5f + w * 0.5f, objMoveDuration).SetEase(objMove).OnComplete([self, target, startX] {
    if (engine::RectTransform* r = target.get()) r->SetAnchoredPositionX(startX);
    if (ViewAni* a = self.get()) a->MoveOnce(target);
  });
}
