// Animation clips and curves: any JSON document read as a clip (and the clip
// sampled at its edges and at times that are not finite) and as a curve.
#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/animation.h"
#include "engine/tween/animation_curve.h"
#include "engine/assets/json_math.h"
#include "tests/fuzz/fuzz_target.h"

using namespace engine;

DROVIK_FUZZ_TARGET(animation) {
  fuzz::InitEngineOnce();
  nlohmann::json doc;
  try {
    // Only text that parses goes further; the same document is then tried both as a clip and as a
    // curve.
    doc = engine::ParseJson(fuzz::Text(data, size));
  } catch (const std::exception&) {
    return 0;
  }
  const float inf = std::numeric_limits<float>::infinity();
  const float times[] = {0.f, -1.f, 0.25f, 1e30f, -inf, inf, std::numeric_limits<float>::quiet_NaN()};

  AnimationClip clip;
  std::string error;
  if (AnimationClip::FromJson(doc, clip, error)) {
    FUZZ_CHECK(!clip.name.empty());
    FUZZ_CHECK(std::isfinite(clip.GetLength()));
    for (auto& c : clip.curves) {
      FUZZ_CHECK(!c.keys.empty());
      // Equal key times are allowed, going backwards is not.
      for (size_t i = 1; i < c.keys.size(); ++i) FUZZ_CHECK(c.keys[i - 1].time <= c.keys[i].time);
    }
    // One object serves every input, so the world does not grow with each run.
    static GameObject* holder = nullptr;
    if (!holder) {
      holder = World::NewObject("FuzzAnimated", World::TemplateScene(), nullptr);
      holder->AddComponent<Animation>();
      World::NewObject("child", World::TemplateScene(), holder);
    }
    Animation* anim = holder->GetComponent<Animation>();
    anim->AddClip(clip);
    for (float t : times) anim->Sample(clip.name, t);
    anim->Sample(clip.name, clip.GetLength());
    // Empties the shared holder, so that the next input samples only its own clip.
    anim->clips.clear();
  } else {
    // A refusal has to give a reason.
    FUZZ_CHECK(!error.empty());
  }

  try {
    AnimationCurve curve = AnimationCurve::FromJson(doc);
    for (size_t i = 1; i < curve.keys().size(); ++i) FUZZ_CHECK(curve.keys()[i - 1].time <= curve.keys()[i].time);
    for (float t : times) {
      // The range test below is written as "not greater" so that NaN passes it too: NaN, minus
      // infinity and times before the first key must all give the first key's value.
      float v = curve.Evaluate(t);
      // Held at the first or last key outside their range.
      if (!curve.empty() && !(t > curve.keys().front().time)) FUZZ_CHECK(v == curve.keys().front().value);
    }
    for (auto& k : curve.keys()) curve.Evaluate(k.time);
    // Writing a curve out and reading it back must keep its number of keys.
    AnimationCurve again = AnimationCurve::FromJson(curve.ToJson<nlohmann::json>());
    FUZZ_CHECK(again.keys().size() == curve.keys().size());
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
