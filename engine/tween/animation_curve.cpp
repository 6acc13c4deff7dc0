/*
 * Builds, edits, samples and serialises keyframe curves. The constructor sorts its keys and AddKey
 * inserts at the sorted place, so Evaluate can find the surrounding pair by binary search without
 * checking the order. The Linear, EaseInOut and Constant factories and FromJson all go through
 * that constructor. FieldCodec passes a field's JSON to FromJson, whose exceptions reach the
 * caller.
 */
#include "engine/tween/animation_curve.h"

#include "engine/assets/field_loader.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/assets/json_math.h"

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { Sort(); }

void AnimationCurve::Sort() {
  // Stable, so keys that share a time keep their given order; between other keys this makes a
  // jump, with the last of them supplying the value from that time on.
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

void AnimationCurve::AddKey(Keyframe key) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  // Compares times exactly. If several keys share this time, only the first is replaced.
  if (it != keys_.end() && it->time == key.time) *it = key;
  else keys_.insert(it, key);
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  // NaN fails every comparison below, so without this the search would run to the end and
  // dereference it.
  if (std::isnan(time)) return keys_.front().value;
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The range checks above leave a time after the first key and before the last, so hi and the key
  // before it both exist.
  auto hi = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& k1 = *hi;
  const Keyframe& k0 = *(hi - 1);
  float dt = k1.time - k0.time;
  if (dt <= 0) return k1.value;
  // An infinite tangent on either side of the segment makes a step: the earlier value holds until
  // the next key's time.
  if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
  float s = (time - k0.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  // Cubic Hermite weights. Slopes are per unit of time, so they are multiplied by dt to fit s,
  // which runs from 0 to 1. Linear(0, 0, 2, 10) at 0.5 gives s = 0.25 and 1.40625 + 1.5625 -
  // 0.46875 = 2.5, on the line.
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.f;
  return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
  return AnimationCurve({{t0, value, 0, 0}, {t1, value, 0, 0}});
}

namespace {
float Number(const nlohmann::json& j, const std::string& what) {
  float f = 0;
  if (!JsonToFloat(j, f)) throw std::invalid_argument(what + " must be a number");
  return f;
}

Keyframe ReadKey(const nlohmann::json& k, size_t i) {
  std::string at = "key " + std::to_string(i);
  Keyframe key;
  if (k.is_array()) {
    if (k.size() < 2 || k.size() > 4) throw std::invalid_argument(at + " needs [time, value, in, out]");
    key.time = Number(k[0], at + " time");
    key.value = Number(k[1], at + " value");
    if (k.size() > 2) key.inTangent = Number(k[2], at + " inTangent");
    if (k.size() > 3) key.outTangent = Number(k[3], at + " outTangent");
  } else if (k.is_object()) {
    // Checked first because operator[] on a const JSON object requires the key to exist.
    if (!k.contains("time") || !k.contains("value")) throw std::invalid_argument(at + " needs a time and a value");
    key.time = Number(k["time"], at + " time");
    key.value = Number(k["value"], at + " value");
    if (k.contains("inTangent")) key.inTangent = Number(k["inTangent"], at + " inTangent");
    if (k.contains("outTangent")) key.outTangent = Number(k["outTangent"], at + " outTangent");
  } else {
    throw std::invalid_argument(at + " must be an array or an object");
  }
  // Tangents are left out of this check because an infinite one means a step.
  if (!std::isfinite(key.time) || !std::isfinite(key.value))
    throw std::invalid_argument(at + " time and value must be finite");
  return key;
}
}  // namespace

template <class Json>
AnimationCurve AnimationCurve::FromJson(const Json& j) {
  const nlohmann::json* keys = &j;
  if (j.is_object()) {
    auto it = j.find("keys");
    if (it == j.end()) throw std::invalid_argument("a curve needs \"keys\"");
    keys = &*it;
  }
  if (!keys->is_array()) throw std::invalid_argument("curve keys must be an array");
  std::vector<Keyframe> out;
  out.reserve(keys->size());
  for (size_t i = 0; i < keys->size(); ++i) out.push_back(ReadKey((*keys)[i], i));
  return AnimationCurve(std::move(out));
}
// The template body is visible only here, so other source files link against this instantiation.
template AnimationCurve AnimationCurve::FromJson<nlohmann::json>(const nlohmann::json&);


template <class Json>
Json AnimationCurve::ToJson() const {
  nlohmann::json arr = nlohmann::json::array();
  for (auto& k : keys_) arr.push_back({k.time, k.value, k.inTangent, k.outTangent});
  return {{"keys", arr}};
}
template nlohmann::json AnimationCurve::ToJson<nlohmann::json>() const;


void FieldCodec<AnimationCurve>::Read(const FieldSource& src, AnimationCurve& v, LoadContext&, const std::string&) {
  // Assigned only after parsing succeeds; if FromJson throws, v keeps its old curve.
  v = AnimationCurve::FromJson(src.json);
}

}  // namespace engine
