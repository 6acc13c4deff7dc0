// AnimationCurve: a value over time given by keyframes with tangents,
// evaluated as a cubic Hermite spline between keys and held at the first and
// last key's value outside their range. Used as easing curves by tweens and
// as tuning curves in configuration components.
#pragma once
#include <string>
#include <vector>

#include "engine/core/fields.h"

namespace engine {

struct Keyframe {
  float time = 0;        // seconds (or normalised time, for easing curves)
  float value = 0;
  float inTangent = 0;   // slope arriving at the key (value per unit of time)
  float outTangent = 0;  // slope leaving the key; an infinite tangent holds the value (a step)
};

class AnimationCurve {
public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  // Value at `time`: 0 for a curve without keys; the first (last) key's value
  // before (after) the keys' range.
  float Evaluate(float time) const;

  // Inserts a key in time order; a key at the time of an existing one replaces it.
  void AddKey(Keyframe key);
  void AddKey(float time, float value) { AddKey(Keyframe{time, value, 0, 0}); }
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return int(keys_.size()); }
  bool empty() const { return keys_.empty(); }

  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  // Smooth start and end (zero tangents) from (t0, v0) to (t1, v1).
  static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float value);

  // Reads {"keys": [[t, v, in, out], ...]} or {"keys": [{"time":..,"value":..,
  // "inTangent":..,"outTangent":..}, ...]} (a bare array of keys also works;
  // tangents default to 0). Throws std::invalid_argument naming the fault.
  // (Json is nlohmann::json; the JSON library stays out of this header.)
  template <class Json>
  static AnimationCurve FromJson(const Json& j);
  template <class Json>
  Json ToJson() const;

private:
  void Sort();
  std::vector<Keyframe> keys_;  // sorted by time
};

// Prefab and configuration fields of type AnimationCurve.
template <>
struct FieldCodec<AnimationCurve> {
  static void Read(const FieldSource& src, AnimationCurve& v, LoadContext&, const std::string&);
};

}  // namespace engine
