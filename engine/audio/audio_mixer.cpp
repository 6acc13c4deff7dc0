/*
 * Builds a tree of volume groups from JSON and changes their levels by parameter name. The mixer
 * owns the groups, while parent links and exposed parameters are plain pointers into them. Setting
 * a parameter only stores decibels on its group; Gain() multiplies up the parent chain when asked,
 * so a change to a parent reaches its descendants without any update pass. Groups are handed out
 * as shared pointers that keep the whole mixer alive.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/assets/field_loader.h"
#include "engine/assets/resources.h"
#include "engine/core/debug.h"

namespace engine {

// The negated test also sends NaN to silence. 0 dB gives 1, -20 dB gives 0.1 and 20 dB gives 10,
// while the minimum itself gives exactly 0.
float AudioMixer::DecibelToLinear(float db) {
  if (!(db > MIN_VOLUME_DB)) return 0.f;
  return std::pow(10.f, db / 20.f);
}

// Multiplies the linear gains from this group up to the root: -20 dB under a parent at -20 dB
// gives 0.1 * 0.1 = 0.01. One silent ancestor silences the group.
float AudioMixerGroup::Gain() const {
  float g = 1.f;
  for (const AudioMixerGroup* p = this; p; p = p->parent_) g *= AudioMixer::DecibelToLinear(p->volumeDb_);
  return g;
}

template <class Json>
std::shared_ptr<AudioMixer> AudioMixer::FromJson(const Json& doc, std::string& error) {
  if (!doc.is_object()) { error = "the top level must be an object"; return nullptr; }
  auto mixer = std::make_shared<AudioMixer>();
  if (auto it = doc.find("name"); it != doc.end()) {
    if (!it->is_string()) { error = "name: expected a text"; return nullptr; }
    mixer->name = it->template get<std::string>();
  }
  auto groups = doc.find("groups");
  if (groups == doc.end() || !groups->is_array() || groups->empty()) {
    error = "groups: expected a non-empty array";
    return nullptr;
  }
  // Holds just the groups read so far. A parent must already be in it, so a group can name neither
  // itself nor a later one, and the parent chain walked by Gain() cannot loop.
  std::map<std::string, AudioMixerGroup*> byName;
  int roots = 0;
  for (size_t i = 0; i < groups->size(); ++i) {
    const auto& g = (*groups)[i];
    const std::string where = "groups[" + std::to_string(i) + "]";
    if (!g.is_object() || !g.contains("name") || !g["name"].is_string() || g["name"].template get<std::string>().empty()) {
      error = where + ": each group needs a name";
      return nullptr;
    }
    auto group = std::make_unique<AudioMixerGroup>();
    group->name = g["name"].template get<std::string>();
    group->mixer_ = mixer.get();
    if (byName.count(group->name)) { error = where + ": a second group named '" + group->name + "'"; return nullptr; }
    if (auto v = g.find("volume"); v != g.end()) {
      // NaN would pass both range comparisons, hence the separate isfinite test.
      if (!v->is_number() || !std::isfinite(v->template get<double>()) || v->template get<double>() < MIN_VOLUME_DB ||
          v->template get<double>() > MAX_VOLUME_DB) {
        error = where + ".volume: expected decibels in [-80, 20]";
        return nullptr;
      }
      // Keeps the file's level beside the current one, so ClearFloat can return to it.
      group->volumeDb_ = group->assetVolumeDb_ = v->template get<float>();
    }
    auto parent = g.find("parent");
    if (parent == g.end() || parent->is_null()) {
      // The first group has no earlier one to name, so it must be the root; any other group
      // without a parent is an error.
      if (++roots > 1) { error = where + ": a second group without a parent"; return nullptr; }
      group->path_ = group->name;
    } else {
      if (!parent->is_string()) { error = where + ".parent: expected a group name"; return nullptr; }
      auto p = byName.find(parent->template get<std::string>());
      if (p == byName.end()) {
        error = where + ".parent: no group '" + parent->template get<std::string>() + "' listed before it";
        return nullptr;
      }
      group->parent_ = p->second;
      // The parent's path is complete by now, so paths build up as in "Master/Music/Loops".
      group->path_ = p->second->path_ + "/" + group->name;
    }
    byName[group->name] = group.get();
    // Moving the unique_ptr leaves the group at its address, so the pointers in byName and in
    // parent_ stay valid.
    mixer->groups_.push_back(std::move(group));
  }
  if (auto ex = doc.find("exposedParameters"); ex != doc.end()) {
    if (!ex->is_object()) { error = "exposedParameters: expected an object"; return nullptr; }
    for (auto it = ex->begin(); it != ex->end(); ++it) {
      if (!it->is_string() || !byName.count(it->template get<std::string>())) {
        error = "exposedParameters." + it.key() + ": expected the name of a group";
        return nullptr;
      }
      // Several parameters may name the same group; they then set the same level.
      mixer->exposed_[it.key()] = byName[it->template get<std::string>()];
    }
  }
  return mixer;
}
// The template's body is in this source file, so the type that other files call it with is
// instantiated here.
template std::shared_ptr<AudioMixer> AudioMixer::FromJson<nlohmann::json>(const nlohmann::json&, std::string&);


std::shared_ptr<AudioMixer> AudioMixer::Load(const std::string& resourcePath) {
  return Resources::Load<AudioMixer>(resourcePath);
}

// Matches any part of the path, so "Music" finds "Master/Music" and everything below it, in file
// order. shared_from_this() requires the mixer to be held by a shared_ptr.
std::vector<std::shared_ptr<AudioMixerGroup>> AudioMixer::FindMatchingGroups(const std::string& subPath) {
  std::vector<std::shared_ptr<AudioMixerGroup>> out;
  auto self = shared_from_this();
  for (auto& g : groups_)
    if (g->path_.find(subPath) != std::string::npos) out.emplace_back(self, g.get());
  return out;
}

std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(const std::string& nameOrPath) {
  for (auto& g : groups_)
    if (g->name == nameOrPath || g->path_ == nameOrPath) return std::shared_ptr<AudioMixerGroup>(shared_from_this(), g.get());
  return nullptr;
}

AudioMixerGroup* AudioMixer::Exposed(const std::string& parameter) const {
  auto it = exposed_.find(parameter);
  return it == exposed_.end() ? nullptr : it->second;
}

// Out-of-range values are clamped, not refused: one below the minimum becomes the minimum, which
// plays as silence. NaN has to be stopped first because clamp would let it through.
bool AudioMixer::SetFloat(const std::string& parameter, float db) {
  AudioMixerGroup* g = Exposed(parameter);
  if (!g) {
    Debug::LogWarning("AUDIO: mixer '" + name + "' exposes no parameter '" + parameter + "'");
    return false;
  }
  if (!std::isfinite(db)) {
    Debug::LogWarning("AUDIO: mixer '" + name + "': " + parameter + " must be a number of decibels");
    return false;
  }
  g->volumeDb_ = std::clamp(db, MIN_VOLUME_DB, MAX_VOLUME_DB);
  return true;
}

// Leaves `db` untouched when the parameter is unknown.
bool AudioMixer::GetFloat(const std::string& parameter, float& db) const {
  AudioMixerGroup* g = Exposed(parameter);
  if (!g) return false;
  db = g->volumeDb_;
  return true;
}

bool AudioMixer::ClearFloat(const std::string& parameter) {
  AudioMixerGroup* g = Exposed(parameter);
  if (!g) return false;
  g->volumeDb_ = g->assetVolumeDb_;
  return true;
}

std::vector<std::string> AudioMixer::ExposedParameters() const {
  std::vector<std::string> out;
  for (auto& [k, g] : exposed_) out.push_back(k);
  return out;
}

void FieldCodec<std::shared_ptr<AudioMixerGroup>>::Read(const FieldSource& src, std::shared_ptr<AudioMixerGroup>& v,
                                                        LoadContext&, const std::string&) {
  const nlohmann::json& j = src.json;
  if (j.is_null()) {
    v.reset();
    return;
  }
  if (!j.is_object() || !j.contains("mixer") || !j["mixer"].is_string() || !j.contains("group") || !j["group"].is_string())
    throw std::invalid_argument("an output group is { \"mixer\": path, \"group\": name }");
  auto mixer = AudioMixer::Load(j["mixer"].get<std::string>());
  if (!mixer) throw std::invalid_argument("no audio mixer at '" + j["mixer"].get<std::string>() + "'");
  // The name is matched as part of a path and the first match is used, so a parent listed before
  // its children wins over them.
  auto groups = mixer->FindMatchingGroups(j["group"].get<std::string>());
  if (groups.empty()) throw std::invalid_argument("the mixer has no group matching '" + j["group"].get<std::string>() + "'");
  // This pointer shares ownership of the mixer, which therefore outlives the local `mixer`.
  v = groups.front();
}

}  // namespace engine
