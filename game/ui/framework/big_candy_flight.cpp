#include "game/ui/framework/big_candy_flight.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace {

const engine::Vector3 ONE{1, 1, 1};
const engine::Vector3 START_SCALE{0.2f, 0.2f, 1};
constexpr float SQUEEZE_FACTOR = 0.8f;

// from + (to − from) × t, and `to` itself once t reaches 1, so every phase
// ends exactly on its target whatever the rounding on the way.
engine::Vector3 Toward(engine::Vector3 from, engine::Vector3 to, float t) {
  return t >= 1.f ? to : from + (to - from) * t;
}

// One frame of a phase: the frame's game time added, the phase's share of
// its duration in [0, 1].
float Advance(float& elapsedTime, float duration) {
  elapsedTime += engine::Time::deltaTime();
  return std::clamp(elapsedTime / duration, 0.f, 1.f);
}

}  // namespace

engine::Routine BigCandyFlight::Fly(engine::Ref<engine::Transform> image, engine::Ref<engine::Transform> icon,
                                    engine::Vector2 from) {
  if (!image) {
    engine::Debug::LogWarning("HUD: no SoftCandyBig image, the big candy does not fly");
    co_return;
  }

  // Start.
  image->gameObject()->SetActive(true);
  image->SetLocalScale(START_SCALE);
  engine::Vector3 targetPosition{0, 0, 0};
  float elapsedTime = 0;

  // Fly to the middle of the parent, growing to full size; the start frame is its first frame.
  const engine::Vector3 startPosition{from.x, from.y, 0};
  while (elapsedTime < moveDuration) {
    if (!image) co_return;
    const float t = Advance(elapsedTime, moveDuration);
    image->SetLocalPosition(Toward(startPosition, targetPosition, t));
    image->SetLocalScale(Toward(START_SCALE, ONE, t));
    co_await engine::NextFrame();
  }

  // Squeeze to 0.8 of the present scale, then back.
  if (!image) co_return;
  const engine::Vector3 S = image->localScale();
  engine::Vector3 targetScale = S * SQUEEZE_FACTOR;
  elapsedTime = 0;
  while (elapsedTime < scaleDuration) {
    if (!image) co_return;
    image->SetLocalScale(Toward(S, targetScale, Advance(elapsedTime, scaleDuration)));
    co_await engine::NextFrame();
  }
  elapsedTime = 0;
  while (elapsedTime < enlargeDuration) {
    if (!image) co_return;
    image->SetLocalScale(Toward(targetScale, S, Advance(elapsedTime, enlargeDuration)));
    co_await engine::NextFrame();
  }

  // The board's burst goes off now (it keeps this schedule itself), then one second of real
  // time: a paused game still gets its candy.
  co_await engine::WaitForSecondsRealtime(1.0);

  // Land on the icon: each frame covers a share of what is left, so it slows down at the end.
  if (!image) co_return;
  if (icon) {
    targetScale = icon->localScale();
    targetPosition = icon->position();
    elapsedTime = 0;
    while (elapsedTime < scaleDuration) {
      if (!image) co_return;
      const float t = Advance(elapsedTime, scaleDuration);
      image->SetPosition(Toward(image->position(), targetPosition, t));
      image->SetLocalScale(Toward(image->localScale(), targetScale, t));
      co_await engine::NextFrame();
    }
  } else {
    engine::Debug::LogWarning("HUD: no candy icon (CandyCount/WatermelonIcon), the big candy is put away");
  }
  if (image) image->gameObject()->SetActive(false);
}
