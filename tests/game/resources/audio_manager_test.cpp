// Interface sounds: one object per playing sound, routed by category, one
// voice at a time, stop/pause/resume by name, a single registered manager;
// and the log view that collects error lines.
#include "game/resources/audio_manager.h"

#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/ui/text.h"
#include "game/resources/log_display.h"
#include "tests/support/fixtures.h"

namespace {

constexpr const char* COLLECT = "Audio_UI_ClipCollect";
constexpr const char* CHANGE = "new_cash_sound_change";
constexpr const char* BIG = "new_cash_sound1000";

// Finds sounds by the tag and by the object name the manager gives them, so it counts objects
// whether or not they still play. The pointers are borrowed and stay usable only until the manager
// removes the object, which the tests below see happen within a frame of a stop.
std::vector<engine::AudioSource*> Playing(const std::string& name) {
  std::vector<engine::AudioSource*> out;
  for (auto* go : engine::GameObject::FindGameObjectsWithTag("Sound"))
    if (go->name == "Sound_" + name) out.push_back(go->GetComponent<engine::AudioSource>());
  return out;
}

class AudioManagerTest : public testsupport::EngineTest {};

TEST_F(AudioManagerTest, SoundsOfOneNamePlayOnObjectsOfTheirOwnUntilTheClipEnds) {
  AudioManager* audio = AudioManager::instance();
  ASSERT_TRUE(audio);
  audio->Play(COLLECT, PriceType::GameSound, false);
  Frames(3);
  // Starting three frames after the first keeps the two ends three frames apart, so there is a
  // moment when exactly one is left.
  audio->Play(COLLECT, PriceType::GameSound, false);
  auto both = Playing(COLLECT);
  ASSERT_EQ(both.size(), 2u);
  for (auto* s : both) {
    EXPECT_EQ(s->gameObject()->transform()->parent(), audio->transform());
    ASSERT_TRUE(s->outputAudioMixerGroup);
    EXPECT_EQ(s->outputAudioMixerGroup->name, "GameSoundGroup");
    EXPECT_TRUE(s->isPlaying());
  }
  const float length = both[0]->clip->length;
  // A very short clip would make the frame count below zero or negative, and the check after it
  // would prove nothing.
  ASSERT_GT(length, 0.1f);
  // Counts in steps of 1/60 s. With a clip of 0.5 s this runs 30 - 1 = 29 frames: the first sound
  // has then had 32 and is over, the second has had 29 and still plays. The six frames further
  // down take the second to 35.
  Frames(int(length * 60) - 1);
  EXPECT_EQ(Playing(COLLECT).size(), 1u) << "the first ends after its clip's length";
  Frames(6);
  EXPECT_TRUE(Playing(COLLECT).empty());
}

TEST_F(AudioManagerTest, CategoriesRouteToTheirGroupsAndAVoiceCutsVoices) {
  AudioManager* audio = AudioManager::instance();
  audio->Play(BIG, PriceType::BgMusic, true);
  audio->Play(BIG, PriceType::Voice, true);
  audio->Play(COLLECT, PriceType::GameSound, true);
  // Both sounds carry the same name, the music at index 0 and the voice at index 1 in the order
  // they were played. Sharing the name shows that the cut below goes by category.
  auto firstVoice = Playing(BIG);
  ASSERT_EQ(firstVoice.size(), 2u);
  EXPECT_EQ(firstVoice[0]->outputAudioMixerGroup->name, "BGSoundGroup");
  EXPECT_EQ(firstVoice[1]->outputAudioMixerGroup->name, "VoiceGroup");
  EXPECT_TRUE(firstVoice[1]->isPlaying()) << "a game sound cuts nothing off";

  audio->Play(CHANGE, PriceType::Voice, false);
  // No frame has run since Play, so the old voice must fall silent inside that call. Its object
  // goes by the next frame, which is why the counts wait for one and firstVoice[1] is not used
  // after it.
  EXPECT_FALSE(firstVoice[1]->isPlaying()) << "the earlier voice is silent before the new one starts";
  EXPECT_TRUE(firstVoice[0]->isPlaying()) << "music is not a voice";
  Frames(1);
  ASSERT_EQ(Playing(BIG).size(), 1u);
  EXPECT_EQ(Playing(CHANGE).size(), 1u);
  EXPECT_EQ(Playing(COLLECT).size(), 1u);

  // The settings screen turns whole categories down through the exposed volumes.
  ASSERT_TRUE(audio->audioMixer);
  EXPECT_TRUE(audio->audioMixer->SetFloat("GameSoundGroup", -80.f));
  EXPECT_EQ(Playing(COLLECT)[0]->audibleVolume(), 0.f);
  EXPECT_TRUE(audio->audioMixer->SetFloat("BGSoundGroup", 0.f));
  EXPECT_GT(Playing(BIG)[0]->audibleVolume(), 0.f);
  audio->audioMixer->ClearFloat("GameSoundGroup");
}

TEST_F(AudioManagerTest, StopPauseAndUnPauseActByName) {
  AudioManager* audio = AudioManager::instance();
  // Two sounds of one name show that each call reaches all of them, and the third under another
  // name shows that it reaches no more.
  audio->Play(BIG, PriceType::GameSound, true);
  audio->Play(BIG, PriceType::GameSound, true);
  audio->Play(CHANGE, PriceType::GameSound, true);
  Frames(10);
  auto big = Playing(BIG);
  ASSERT_EQ(big.size(), 2u);

  audio->UnPause(BIG);  // already playing: nothing changes
  for (auto* s : big) EXPECT_TRUE(s->isPlaying() && !s->isPaused());
  const float at = big[0]->time();
  EXPECT_GT(at, 0.f);
  audio->Pause(BIG);
  for (auto* s : big) EXPECT_TRUE(s->isPaused());
  audio->Pause(BIG);  // already paused: still paused
  Frames(10);
  // Ten frames would have moved a playing clip on, so an equal time proves that the second Pause
  // did not act as a toggle.
  EXPECT_FLOAT_EQ(big[0]->time(), at);
  EXPECT_TRUE(Playing(CHANGE)[0]->isPlaying()) << "other names are untouched";
  audio->UnPause(BIG);
  for (auto* s : big) EXPECT_TRUE(s->isPlaying());

  // A name that no sound carries must be accepted and leave the others alone.
  audio->Stop("not playing");
  audio->Stop(BIG);
  Frames(1);
  EXPECT_TRUE(Playing(BIG).empty());
  EXPECT_EQ(Playing(CHANGE).size(), 1u);
}

TEST_F(AudioManagerTest, AMissingClipWarnsAndPlaysNothing) {
  testsupport::LogRecorder log;
  AudioManager::instance()->Play("no_such_sound", PriceType::GameSound, false);
  EXPECT_TRUE(log.Contains("Sound: no_such_sound not found!"));
  // No frame runs before this check, so even an object meant for a later clean-up would be found.
  EXPECT_TRUE(engine::GameObject::FindGameObjectsWithTag("Sound").empty());
}

TEST_F(AudioManagerTest, ASecondManagerRemovesItself) {
  AudioManager* first = AudioManager::instance();
  first->Play(BIG, PriceType::BgMusic, true);
  auto* second = engine::GameObject::Create("AudioManager")->AddComponent<AudioManager>();
  // The Ref turns empty when its object is destroyed, whereas the plain pointer `second` would
  // dangle after the next frame.
  engine::Ref<engine::GameObject> secondObject(second->gameObject());
  Frames(1);
  EXPECT_FALSE(secondObject) << "the later manager's object is gone";
  EXPECT_EQ(AudioManager::instance(), first);
  ASSERT_EQ(Playing(BIG).size(), 1u);
  EXPECT_TRUE(Playing(BIG)[0]->isPlaying());
}

TEST_F(AudioManagerTest, LogViewCollectsErrorLinesWhileEnabled) {
  auto* go = engine::GameObject::Create("LogView");
  auto* text = go->AddComponent<engine::Text>();
  auto* view = go->AddComponent<LogDisplay>();
  view->logText = engine::Ref<engine::Text>(text);
  engine::Debug::LogError("first failure");
  engine::Debug::LogWarning("only a warning");
  engine::Debug::Log("information");
  engine::Debug::LogError("second failure");
  EXPECT_EQ(text->text(), "first failure\nsecond failure\n");
  // Disabling must stop the collecting but keep the lines already shown.
  view->SetEnabled(false);
  engine::Debug::LogError("while disabled");
  EXPECT_EQ(text->text(), "first failure\nsecond failure\n");
}

}  // namespace
