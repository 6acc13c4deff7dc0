// Animation: plays named clips on its object and its children. A clip is a
// set of curves, each driving one property of one object (by path from the
// animated object; "" is the object itself) over time in seconds:
//   "localPosition", "localScale"  3D vectors, linear between keys
//   "alpha"                        the colour alpha of the object's first
//                                  ColorTarget (sprite renderer, UI image...)
//   "active"                       the object's active flag, held until the next key
// Clip JSON (assets/Animations/<name>.json, or inline in "clips"):
//   {"name": "Pop", "length": 0.5, "wrapMode": "Once",
//    "curves": [{"path": "", "property": "localScale",
//                "keys": [{"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [1, 1, 1]}]}]}
// Clips advance in game time during Update.
#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

enum class WrapMode { Once = 0, Loop = 1, ClampForever = 2 };

struct AnimationKey {
  float time = 0;                  // seconds from the clip's start
  Vector3 value;                   // vectors; alpha and active use x (active: x > 0.5)
};

struct AnimationCurve3 {
  std::string path;                // object path from the animated object
  std::string property;            // "localPosition", "localScale", "alpha", "active"
  std::vector<AnimationKey> keys;  // sorted by time when loaded
};

struct AnimationClip {
  std::string name;
  float length = -1;               // seconds; negative: the last key's time
  WrapMode wrapMode = WrapMode::Once;
  std::vector<AnimationCurve3> curves;

  // Seconds; the given length, or the time of the latest key.
  float GetLength() const;
  // Parses a clip; false with `error` set when malformed (unknown property,
  // missing keys, non-finite values).
  // (Json is nlohmann::json; the JSON library stays out of this header.)
  template <class Json>
  static bool FromJson(const Json& j, AnimationClip& out, std::string& error);
  // Loads "Animations/<name>" through Resources; false with an "ANIMATION:" error.
  static bool Load(const std::string& resourcePath, AnimationClip& out);
};

// Clips in prefab fields are read with AnimationClip::FromJson.
template <>
struct FieldCodec<AnimationClip> {
  static void Read(const FieldSource& src, AnimationClip& v, LoadContext& ctx, const std::string& path);
};

class Animation : public Component {
  DROVIK_COMPONENT(Animation)

  Animation() = default;

  std::vector<AnimationClip> clips;     // inline clips
  std::vector<std::string> clipPaths;   // resource paths of clip files, loaded at Awake
  std::string clip;                     // default clip, played by Play() and at start when playAutomatically
  bool playAutomatically = false;

  // Starts `name` from its beginning; false with a warning when there is no such clip.
  bool Play(const std::string& name);
  bool Play() { return Play(clip); }
  void Stop();
  bool isPlaying() const { return !playing_.empty(); }
  bool IsPlaying(const std::string& name) const { return playing_ == name; }
  // Null when the clip is unknown.
  const AnimationClip* GetClip(const std::string& name) const;
  // Adds or replaces a clip by its name.
  void AddClip(const AnimationClip& c);
  // Applies `name` at `time` seconds without playing it.
  void Sample(const std::string& name, float time);
  float time() const { return time_; }

  template <class V>
  void Fields(V& v) {
    v("clips", clips);
    v("clipPaths", clipPaths);
    v("clip", clip);
    v("playAutomatically", playAutomatically);
  }

protected:
  void Awake() override;
  void Start() override;
  void Update() override;

private:
  void Apply(const AnimationClip& c, float t);
  std::string playing_;
  float time_ = 0;
};

}  // namespace engine
