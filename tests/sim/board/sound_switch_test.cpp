// The settings screen's two switches, pressed in one run, hold in the next:
// the board's spawn and merge sounds follow the game-sound switch and the
// music follows the music switch, from the first frame of the new run, and
// both come back when switched on again. A restart here is an engine reset
// (every object and module state made afresh, the mixer loaded again from its
// file) over the same preference store, as a new start of the game finds it.
#include "tests/sim/board/board_fixture.h"

#include <memory>

#include "engine/assets/resources.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "sim/board/audio_manager.h"
#include "game/resources/audio_manager.h"
#include "game/ui/framework/ui_manager.h"
#include "game/ui/screens/rewards/user_view.h"

namespace boardtest {
namespace {

struct Heard {
  float board = -1.f;  // the board's sound source, with a spawn sound playing
  float music = -1.f;  // the game scene's music
};

class SoundSwitchTest : public BoardTest {
protected:
  // Presses the settings screen's switches until they show `music` and `sound`.
  void SwitchTo(bool music, bool sound) {
    auto* view = UIManager::Instance()->ShowView<UserView>(UIType::Game_User_View);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->bgSoundBtn && view->gameSoundBtn);
    if (view->isBGSound != music) view->bgSoundBtn->Press();
    if (view->isGameSound != sound) view->gameSoundBtn->Press();
    ASSERT_EQ(view->isBGSound, music);
    ASSERT_EQ(view->isGameSound, sound);
    StepFrames(1);
  }

  // Ends the run and starts a new one on the same preferences, back in the game scene.
  void Restart() {
    std::weak_ptr<engine::AudioMixer> before = engine::AudioMixer::Load(AudioManager::DEFAULT_MIXER);
    engine::Engine::Reset();
    engine::Resources::UnloadUnusedAssets();  // a new process loads every file afresh
    ASSERT_TRUE(before.expired()) << "the mixer outlived the restart";
    engine::Input::Reset();
    engine::Screen::SetResolution(SCREEN_W, SCREEN_H);
    LoadGame();
  }

  // What the device would hear of the board's sound and of the music right now.
  static Heard Listen() {
    Heard h;
    Quorbex::AudioManager* board = gm()->m_AudioManager.get();
    if (!board || !board->m_AudioSource) return h;
    engine::AudioSource* source = board->m_AudioSource.get();
    EXPECT_EQ(source->outputAudioMixerGroup, Quorbex::AudioManager::GameSoundGroup())
        << "the board's sounds go through the game-sound group";
    board->PlaySpawnSound();
    StepFrames(1);
    EXPECT_TRUE(source->isPlaying()) << "the spawn sound plays, however loud";
    h.board = source->audibleVolume();
    engine::GameObject* music = engine::GameObject::Find("Sound_" + std::string(AudioManager::MUSIC));
    auto* musicSource = music ? music->GetComponent<engine::AudioSource>() : nullptr;
    if (musicSource && musicSource->isPlaying()) h.music = musicSource->audibleVolume();
    return h;
  }
};

TEST_F(SoundSwitchTest, TheSwitchesHoldAcrossARestartForTheBoardAndTheMusic) {
  {
    const Heard first = Listen();  // a first start: both on
    EXPECT_GT(first.board, 0.f);
    EXPECT_GT(first.music, 0.f);
  }
  struct Case {
    bool music, sound;
  };
  // Off and on again, each switch alone, then both at once.
  for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}, Case{true, true}, Case{false, false},
                       Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "music " << c.music << ", game sounds " << c.sound);
    SwitchTo(c.music, c.sound);
    Restart();
    const Heard h = Listen();
    ASSERT_GE(h.board, 0.f) << "the board has its sound source";
    ASSERT_GE(h.music, 0.f) << "the music plays in the game scene";
    if (c.sound) EXPECT_GT(h.board, 0.f);
    else EXPECT_EQ(h.board, 0.f);
    if (c.music) EXPECT_GT(h.music, 0.f);
    else EXPECT_EQ(h.music, 0.f);
  }
}

}  // namespace
}  // namespace boardtest
