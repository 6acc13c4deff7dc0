/*
 * Parses keyframe clips from JSON and plays them by writing interpolated values into transforms,
 * colours and active flags. Clips arrive inline through the field codec or from files in Awake,
 * and both routes end in FromJson, which validates and sorts the keys that Evaluate relies on.
 * Play, Sample and Update all go through Apply, which looks up each curve's target afresh and sets
 * its property. The playing state is just a clip name and a time, so the clip is looked up again
 * by name on every Update.
 */
#include "engine/render/animation.h"

#include "engine/assets/field_loader.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/resources.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/color_target.h"

namespace engine {

namespace {

bool KnownProperty(const std::string& p) {
  return p == "localPosition" || p == "localScale" || p == "alpha" || p == "active";
}

// Packs the accepted JSON shapes into one vector: true becomes (1, 0, 0), the number 0.5 becomes
// (0.5, 0, 0), and a list of two leaves z at 0. Any other shape, or a value that is not finite,
// gives false.
bool ReadValue(const nlohmann::json& j, Vector3& out) {
  if (j.is_boolean()) {
    out = {j.get<bool>() ? 1.f : 0.f, 0, 0};
    return true;
  }
  if (j.is_number()) {
    out = {0, 0, 0};
    return JsonToFloat(j, out.x) && std::isfinite(out.x);
  }
  if (j.is_array() && (j.size() == 2 || j.size() == 3)) {
    float v[3] = {0, 0, 0};
    for (size_t i = 0; i < j.size(); ++i)
      if (!JsonToFloat(j[i], v[i])) return false;
    out = {v[0], v[1], v[2]};
    return out.IsFinite();
  }
  return false;
}

// Needs at least one key and keys in time order. Times outside the keys hold the nearest end
// value, so nothing is extrapolated.
Vector3 Evaluate(const AnimationCurve3& c, float t) {
  const auto& k = c.keys;
  // Written so that a time that is not a number lands on the first key too.
  if (k.size() == 1 || !(t > k.front().time)) return k.front().value;
  if (t >= k.back().time) return k.back().value;
  // Ends with a.time < t <= b.time. With keys at 0, 1, 1 and 2, t = 1 gives the first key at 1,
  // while any later t starts from the second one, so two keys at the same time make a jump.
  size_t i = 1;
  while (i < k.size() && k[i].time < t) ++i;
  const AnimationKey& a = k[i - 1];
  const AnimationKey& b = k[i];
  // Flags are not blended: the earlier value holds until t reaches the next key exactly.
  if (c.property == "active") return t >= b.time ? b.value : a.value;
  float span = b.time - a.time;
  // Keys at 1 and 3 with t = 1.5 give f = 0.25. The fallback avoids a division by zero.
  float f = span > 0 ? (t - a.time) / span : 1.f;
  return Vector3::LerpUnclamped(a.value, b.value, f);
}

// The cast goes sideways from the component to an interface it may also implement, which works
// because both are polymorphic. The first match in component order wins.
ColorTarget* FindColorTarget(GameObject* go) {
  for (auto& c : go->components())
    if (auto* t = dynamic_cast<ColorTarget*>(c.get())) return t;
  return nullptr;
}

}  // namespace

// A length of 0 or more is taken as given, even when keys lie beyond it. Otherwise the last key of
// each curve is compared, which relies on the keys being sorted; a clip without keys has length 0.
float AnimationClip::GetLength() const {
  if (length >= 0) return length;
  float end = 0;
  for (auto& c : curves)
    if (!c.keys.empty()) end = std::max(end, c.keys.back().time);
  return end;
}

template <class Json>
bool AnimationClip::FromJson(const Json& j, AnimationClip& out, std::string& error) {
  // Everything is built in a local clip and moved to `out` at the very end, so a malformed clip
  // leaves `out` untouched.
  AnimationClip c;
  if (!j.is_object()) return error = "a clip must be a JSON object", false;
  if (auto it = j.find("name"); it != j.end() && it->is_string()) c.name = it->template get<std::string>();
  // A missing name and one that is not text both end here, because the field stays empty.
  if (c.name.empty()) return error = "a clip needs a name", false;
  if (auto it = j.find("length"); it != j.end()) {
    if (!JsonToFloat(*it, c.length) || !std::isfinite(c.length))
      return error = "clip '" + c.name + "': length is not a number", false;
  }
  if (auto it = j.find("wrapMode"); it != j.end()) {
    // A value that is not text becomes "" and falls through to the unknown wrapMode error; leaving
    // the entry out keeps Once.
    std::string w = it->is_string() ? it->template get<std::string>() : "";
    if (w == "Once") c.wrapMode = WrapMode::Once;
    else if (w == "Loop") c.wrapMode = WrapMode::Loop;
    else if (w == "ClampForever") c.wrapMode = WrapMode::ClampForever;
    else return error = "clip '" + c.name + "': unknown wrapMode", false;
  }
  auto curves = j.find("curves");
  if (curves == j.end() || !curves->is_array()) return error = "clip '" + c.name + "': curves must be a list", false;
  for (size_t i = 0; i < curves->size(); ++i) {
    const auto& cj = (*curves)[i];
    std::string where = "clip '" + c.name + "' curve " + std::to_string(i);
    if (!cj.is_object()) return error = where + ": not an object", false;
    AnimationCurve3 cv;
    if (auto it = cj.find("path"); it != cj.end()) {
      if (!it->is_string()) return error = where + ": path is not a text", false;
      cv.path = it->template get<std::string>();
    }
    if (auto it = cj.find("property"); it != cj.end() && it->is_string()) cv.property = it->template get<std::string>();
    if (!KnownProperty(cv.property)) return error = where + ": unknown property '" + cv.property + "'", false;
    auto keys = cj.find("keys");
    if (keys == cj.end() || !keys->is_array() || keys->empty()) return error = where + ": needs at least one key", false;
    for (const auto& kj : *keys) {
      AnimationKey k;
      // The presence checks must come first: indexing a const JSON object with a missing key is
      // undefined.
      if (!kj.is_object() || !kj.contains("time") || !kj["time"].is_number() || !kj.contains("value"))
        return error = where + ": a key needs a time and a value", false;
      if (!JsonToFloat(kj["time"], k.time) || !std::isfinite(k.time) || !ReadValue(kj["value"], k.value))
        return error = where + ": a key's time or value is not a finite number", false;
      cv.keys.push_back(k);
    }
    // Files may list keys in any order. The stable sort keeps keys with equal times in file order,
    // which decides the two sides of a jump.
    std::stable_sort(cv.keys.begin(), cv.keys.end(), [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; });
    c.curves.push_back(std::move(cv));
  }
  out = std::move(c);
  return true;
}
// The template body lives in this file, so other files can link only against this instantiation.
template bool AnimationClip::FromJson<nlohmann::json>(const nlohmann::json&, AnimationClip&, std::string&);


bool AnimationClip::Load(const std::string& resourcePath, AnimationClip& out) {
  auto j = Resources::LoadJson(resourcePath);
  if (!j) {
    Debug::LogError("ANIMATION: no clip at '" + resourcePath + "'");
    return false;
  }
  std::string err;
  if (!FromJson(*j, out, err)) {
    Debug::LogError("ANIMATION: " + resourcePath + ": " + err);
    return false;
  }
  return true;
}

// Turns the error text into an exception, since this function has no return value to report a
// failure with.
void FieldCodec<AnimationClip>::Read(const FieldSource& src, AnimationClip& v, LoadContext&, const std::string&) {
  std::string err;
  if (!AnimationClip::FromJson(src.json, v, err)) throw std::invalid_argument(err);
}

void Animation::Awake() {
  // Runs after the inline clips are in place, so a file clip replaces an inline clip of the same
  // name, and a later path replaces an earlier one. A clip that fails to load is logged and
  // skipped.
  for (auto& p : clipPaths) {
    AnimationClip c;
    if (AnimationClip::Load(p, c)) AddClip(c);
  }
}

void Animation::Start() {
  // A clip already started before Start is left running rather than rewound.
  if (playAutomatically && !clip.empty() && playing_.empty()) Play(clip);
}

// The pointer refers into `clips`, so adding a clip may invalidate it.
const AnimationClip* Animation::GetClip(const std::string& name) const {
  for (auto& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

void Animation::AddClip(const AnimationClip& c) {
  for (auto& x : clips)
    if (x.name == c.name) {
      x = c;
      return;
    }
  clips.push_back(c);
}

bool Animation::Play(const std::string& name) {
  const AnimationClip* c = GetClip(name);
  if (!c) {
    Debug::LogWarning("ANIMATION: '" + (gameObject() ? gameObject()->name : std::string("?")) + "' has no clip '" + name + "'", this);
    return false;
  }
  playing_ = name;
  time_ = 0;
  // Shows the first pose at once instead of waiting for the next Update.
  Apply(*c, 0);
  return true;
}

// The animated properties keep the values applied last; nothing is put back.
void Animation::Stop() {
  playing_.clear();
  time_ = 0;
}

// Leaves the playing clip and its time alone. The time is not wrapped, whatever the clip's
// wrapMode, and an unknown name does nothing.
void Animation::Sample(const std::string& name, float t) {
  if (const AnimationClip* c = GetClip(name)) Apply(*c, t);
}

void Animation::Update() {
  if (playing_.empty()) return;
  const AnimationClip* c = GetClip(playing_);
  // `clips` is public, so the playing clip can disappear between frames; playback then just ends.
  if (!c) {
    playing_.clear();
    return;
  }
  time_ += Time::deltaTime();
  float len = c->GetLength();
  // Copy the name: applying "active" keys may deactivate this object and stop us.
  std::string name = playing_;
  // With a length of 0.5, a time of 1.2 samples at 0.2. A loop of length 0 must not reach fmod, so
  // it takes the next branch and holds its pose.
  if (c->wrapMode == WrapMode::Loop && len > 0) {
    Apply(*c, std::fmod(time_, len));
  } else if (time_ >= len) {
    // Samples exactly at the end, so a long frame cannot skip the final pose. ClampForever comes
    // back here every frame and goes on counting as playing.
    Apply(*c, len);
    if (c->wrapMode == WrapMode::Once && playing_ == name) playing_.clear();
  } else {
    Apply(*c, time_);
  }
}

void Animation::Apply(const AnimationClip& c, float t) {
  // Copy: a curve that deactivates an object must not disturb the others.
  std::vector<AnimationCurve3> curves = c.curves;
  for (const AnimationCurve3& cv : curves) {
    if (cv.keys.empty()) continue;
    Transform* target = cv.path.empty() ? transform() : transform()->Find(cv.path);
    // A path that finds no object skips only its own curve, without a warning.
    if (!target) continue;
    Vector3 v = Evaluate(cv, t);
    if (cv.property == "localPosition") target->SetLocalPosition(v);
    else if (cv.property == "localScale") target->SetLocalScale(v);
    else if (cv.property == "alpha") {
      if (ColorTarget* ct = FindColorTarget(target->gameObject())) {
        // Reads the colour back first so that only alpha changes and the tint is kept.
        Color col = ct->GetColor();
        col.a = v.x;
        ct->SetColor(col);
      }
    } else if (cv.property == "active") {
      target->gameObject()->SetActive(v.x > 0.5f);
    }
  }
}

}  // namespace engine
