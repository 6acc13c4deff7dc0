// AudioMixer: a tree of named groups that sources play through, defined in a
// JSON asset ("Audio/MainMixer"), with volumes in decibels. Exposed
// parameters name a group's volume so that settings screens can turn whole
// categories (music, game sounds, voices) up and down.
//
//   { "name": "MainMixer",
//     "groups": [ { "name": "Master" },
//                 { "name": "BGSoundGroup", "parent": "Master", "volume": 0 } ],
//     "exposedParameters": { "BGSoundGroup": "BGSoundGroup" } }
//
// Exactly one group has no parent (the root); a parent is listed before its
// children; names are unique; volumes are decibels in [-80, 20] (default 0);
// each exposed parameter names a group. A file that breaks any of these is
// refused as a whole with one "AUDIO:" line.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/fields.h"

namespace engine {

class AudioMixer;

class AudioMixerGroup {
public:
  std::string name;
  AudioMixerGroup* parent() const { return parent_; }
  AudioMixer* audioMixer() const { return mixer_; }
  // "Master/BGSoundGroup": the names from the root down.
  const std::string& path() const { return path_; }
  // This group's own volume, decibels.
  float volume() const { return volumeDb_; }
  // Linear gain of this group and all its parents (0 when any is at -80 dB).
  float Gain() const;

private:
  friend class AudioMixer;
  AudioMixer* mixer_ = nullptr;
  AudioMixerGroup* parent_ = nullptr;
  std::string path_;
  float volumeDb_ = 0;
  float assetVolumeDb_ = 0;
};

class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
  static constexpr float MIN_VOLUME_DB = -80.f;  // silence
  static constexpr float MAX_VOLUME_DB = 20.f;

  std::string name;

  // Builds a mixer from its JSON form; null with `error` set when invalid.
  // (Json is nlohmann::json; the JSON library stays out of this header.)
  template <class Json>
  static std::shared_ptr<AudioMixer> FromJson(const Json& doc, std::string& error);
  // Resources::Load<AudioMixer>(path): one shared mixer per resource path.
  static std::shared_ptr<AudioMixer> Load(const std::string& resourcePath);

  // Groups whose path contains `subPath` (case-sensitive), in definition
  // order, so FindMatchingGroups("Master") lists every group with the root
  // first and FindMatchingGroups("VoiceGroup")[0] is that group. The
  // pointers keep the mixer alive.
  std::vector<std::shared_ptr<AudioMixerGroup>> FindMatchingGroups(const std::string& subPath);
  std::shared_ptr<AudioMixerGroup> FindGroup(const std::string& nameOrPath);
  const std::vector<std::unique_ptr<AudioMixerGroup>>& groups() const { return groups_; }

  // Exposed parameters, in decibels. SetFloat clamps to [-80, 20] and
  // refuses an unknown name or a value that is not a number (false, one
  // warning). GetFloat is false for an unknown name.
  bool SetFloat(const std::string& parameter, float decibels);
  bool GetFloat(const std::string& parameter, float& decibels) const;
  // Back to the asset's value.
  bool ClearFloat(const std::string& parameter);
  std::vector<std::string> ExposedParameters() const;

  // 10^(dB/20), and 0 at or below -80 dB.
  static float DecibelToLinear(float decibels);

private:
  AudioMixerGroup* Exposed(const std::string& parameter) const;
  std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
  std::map<std::string, AudioMixerGroup*> exposed_;
};

// Prefab and scene fields name an output group as
// { "mixer": "Audio/MainMixer", "group": "BGSoundGroup" }; null clears it.
template <>
struct FieldCodec<std::shared_ptr<AudioMixerGroup>> {
  static void Read(const FieldSource& src, std::shared_ptr<AudioMixerGroup>& v, LoadContext&, const std::string&);
};

}  // namespace engine
