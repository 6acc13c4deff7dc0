/*
 * Plays each sound on a tagged child object of its own and finds it again by tag and name, so the
 * scene itself is the only record of what plays. Play creates the object, routes it to a mixer
 * group and, for a sound that does not loop, starts RemoveWhenDone to delete it; Stop, Pause,
 * UnPause and IsPlaying look it up through Sounds. Awake keeps one registered manager and applies
 * the stored switches to its mixer.
 */
#include "game/resources/audio_manager.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/routine.h"
#include "engine/storage/preference_store.h"

namespace {

// Every active sound object of the manager with that name ("" = any name).
std::vector<engine::GameObject*> Sounds(const std::string& objectName) {
  // The matches are gathered first, so callers walk a list of their own while they request the
  // destruction of its objects.
  std::vector<engine::GameObject*> out;
  for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag(AudioManager::SOUND_TAG))
    if (objectName.empty() || go->name == objectName) out.push_back(go);
  return out;
}

}  // namespace

AudioManager* AudioManager::instance() {
  // Nothing is assigned here: the Awake of the new component fills instance_, which the return
  // then reads.
  if (!instance_) engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
  return instance_.get();
}

void AudioManager::Awake() {
  // A duplicate leaves before it touches the registration or the mixer, so the first manager stays
  // in force.
  if (instance_ && instance_.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  instance_ = engine::Ref<AudioManager>(this);
  engine::DontDestroyOnLoad(gameObject());
  if (!audioMixer) audioMixer = engine::AudioMixer::Load(DEFAULT_MIXER);
  ApplyStoredSwitches();
}

// Just a stored 1 reads as off. With "BGSound" at 1 the music volume becomes -80 dB; with 0 or no
// entry it becomes 0 dB.
bool AudioManager::StoredSwitchOn(const char* key) { return engine::PreferenceStore::GetInt(key, 0) != 1; }

void AudioManager::ApplyStoredSwitches() {
  if (!audioMixer) return;
  audioMixer->SetFloat("BGSoundGroup", StoredSwitchOn(MUSIC_SWITCH_KEY) ? MUSIC_ON_DB : SWITCH_OFF_DB);
  audioMixer->SetFloat("GameSoundGroup", StoredSwitchOn(GAME_SOUND_SWITCH_KEY) ? GAME_SOUND_ON_DB : SWITCH_OFF_DB);
}

void AudioManager::PlayIfRegistered(const std::string& soundName) {
  if (AudioManager* a = registered()) a->Play(soundName, PriceType::GameSound, false);
}

bool AudioManager::IsPlaying(const std::string& soundName) const {
  for (engine::GameObject* go : Sounds("Sound_" + soundName))
    if (!go->IsDestroyRequested()) return true;  // a stopped sound goes at the end of the frame
  return false;
}

void AudioManager::OnDestroy() {
  // A duplicate that is being removed also gets here, and must not clear the registration of the
  // manager that stays.
  if (instance_.get() == this) instance_ = {};
}

std::shared_ptr<engine::AudioMixerGroup> AudioManager::Group(const char* name) const {
  if (!audioMixer) return nullptr;
  auto groups = audioMixer->FindMatchingGroups(name);
  return groups.empty() ? nullptr : groups.front();
}

void AudioManager::Play(const std::string& soundName, PriceType priceType, bool loop) {
  // The clip is loaded before any voice is cut off, so a missing voice clip leaves the current
  // voice playing.
  auto clip = engine::AudioClip::Load("AudioClip/" + soundName);
  if (!clip) {
    engine::Debug::LogWarning("Sound: " + soundName + " not found!");
    return;
  }
  if (priceType == PriceType::Voice) {
    auto voice = Group("VoiceGroup");
    for (engine::GameObject* go : Sounds("")) {
      auto* source = go->GetComponent<engine::AudioSource>();
      // Without the test on `voice`, a mixer that lacks the group would give null here, and every
      // sound on the default output would match and be cut off.
      if (!source || !voice || source->outputAudioMixerGroup != voice) continue;
      source->Stop();  // silent at once; the object goes at the end of the frame
      engine::Destroy(go);
    }
  }
  // The lookups build the same "Sound_" prefix, so the name has to stay in step with them. As a
  // child of the manager the sound is kept across scene loads with it.
  engine::GameObject* go = engine::GameObject::Create("Sound_" + soundName, transform());
  go->tag = SOUND_TAG;
  auto* source = go->AddComponent<engine::AudioSource>();
  source->playOnAwake = false;
  source->clip = clip;
  source->loop = loop;
  switch (priceType) {
    case PriceType::BgMusic: source->outputAudioMixerGroup = Group("BGSoundGroup"); break;
    case PriceType::GameSound: source->outputAudioMixerGroup = Group("GameSoundGroup"); break;
    case PriceType::Voice: source->outputAudioMixerGroup = Group("VoiceGroup"); break;
  }
  // A category whose group the mixer lacks plays on the default output.
  source->Play();
  if (!loop) StartCoroutine(RemoveWhenDone(engine::Ref<engine::GameObject>(go), clip->length));
}

engine::Routine AudioManager::RemoveWhenDone(engine::Ref<engine::GameObject> sound, float seconds) {
  co_await engine::WaitForSeconds(seconds);
  // The sound may have been stopped or displaced by a newer voice during the wait; the reference
  // then tests false.
  if (sound) engine::Destroy(sound.get());
}

void AudioManager::Stop(const std::string& soundName) {
  for (engine::GameObject* go : Sounds("Sound_" + soundName)) {
    // A looping sound gets no RemoveWhenDone, so it does not go by itself when its clip ends.
    if (auto* source = go->GetComponent<engine::AudioSource>()) source->Stop();
    engine::Destroy(go);
  }
}

void AudioManager::Pause(const std::string& soundName) {
  for (engine::GameObject* go : Sounds("Sound_" + soundName))
    if (auto* source = go->GetComponent<engine::AudioSource>(); source && source->isPlaying()) source->Pause();
}

void AudioManager::UnPause(const std::string& soundName) {
  for (engine::GameObject* go : Sounds("Sound_" + soundName))
    if (auto* source = go->GetComponent<engine::AudioSource>(); source && !source->isPlaying()) source->UnPause();
}
