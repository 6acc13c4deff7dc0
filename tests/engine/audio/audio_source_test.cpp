/*
 * Tests how an audio source starts, times, pauses and ends its sounds. The clock moves only when a
 * test steps frames of 0.05 s, so each expectation follows from counting frames against clip
 * lengths of 0.25 s and 1 s. A source has one main clip, which Play restarts and time() follows,
 * and any number of one-shots beside it; each sound is a voice in the AudioVoices snapshot, listed
 * under the name of its object. Sources from MakeSource do not play on awake, so a test starts its
 * sounds itself.
 */
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "tests/engine/audio/audio_fixture.h"

using namespace engine;
using namespace audiotest;

namespace {

class AudioSourceTest : public AudioTest {
protected:
  void SetUp() override {
    AudioTest::SetUp();
    quarter = AudioClip::Load("Sounds/quarter");  // 0.25 s: five frames
    second = AudioClip::Load("Sounds/second");    // 1 s: twenty frames
    ASSERT_TRUE(quarter && second);
  }
  std::shared_ptr<AudioClip> quarter, second;
};

TEST_F(AudioSourceTest, NonLoopingClipStopsAfterItsLength) {
  AudioSource* s = MakeSource("Sfx", quarter);
  s->Play();
  EXPECT_TRUE(s->isPlaying()) << "playing from the call on";
  Frames(4);
  EXPECT_TRUE(s->isPlaying()) << "0.20 s into a 0.25 s clip";
  EXPECT_NEAR(s->time(), 0.20f, 1e-4);
  Frames(1);
  EXPECT_FALSE(s->isPlaying()) << "ends once its length has passed";
  EXPECT_TRUE(VoicesOf("Sfx").empty());
}

TEST_F(AudioSourceTest, LoopingClipPlaysUntilStopped) {
  AudioSource* s = MakeSource("Music", quarter);
  s->loop = true;
  s->Play();
  Frames(13);  // 0.65 s: two full rounds and a bit
  EXPECT_TRUE(s->isPlaying());
  // 0.65 s less two rounds of 0.25 s leaves 0.15 s.
  EXPECT_NEAR(s->time(), 0.15f, 1e-4) << "time wraps at the clip's end";
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(s->time(), 0.f);
}

// The first shot covers frames 1 to 5 and the second, started after frame 2, covers 3 to 7. After
// five frames one is left, known by its volume of 0.5, and after seven none.
TEST_F(AudioSourceTest, TwoOneShotsOverlap) {
  AudioSource* s = MakeSource("Sfx");
  s->PlayOneShot(quarter);
  Frames(2);
  s->PlayOneShot(quarter, 0.5f);
  EXPECT_EQ(VoicesOf("Sfx").size(), 2u) << "the second shot does not cut off the first";
  Frames(3);
  auto left = VoicesOf("Sfx");
  ASSERT_EQ(left.size(), 1u) << "the first shot has ended, the second goes on";
  EXPECT_FLOAT_EQ(left[0].volume, 0.5f);
  EXPECT_TRUE(s->isPlaying());
  Frames(2);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, OneShotPlaysOverTheMainClip) {
  AudioSource* s = MakeSource("Sfx", second);
  s->Play();
  s->PlayOneShot(quarter);
  // Six frames make 0.30 s, just past the end of the 0.25 s shot, so the one voice left has to be
  // the main clip.
  Frames(6);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.30f, 1e-4) << "the main clip is untouched by the shot";
  ASSERT_EQ(VoicesOf("Sfx").size(), 1u);
  EXPECT_FALSE(VoicesOf("Sfx")[0].oneShot);
}

TEST_F(AudioSourceTest, PlayRestartsTheMainClip) {
  AudioSource* s = MakeSource("Sfx", second);
  s->Play();
  Frames(10);
  s->Play();
  EXPECT_EQ(VoicesOf("Sfx").size(), 1u);
  EXPECT_EQ(s->time(), 0.f);
  // 19 frames are 0.95 s of the new run. Had the clip gone on from its old place, it would have
  // ended after 10.
  Frames(19);
  EXPECT_TRUE(s->isPlaying()) << "the restarted clip runs its full length";
}

TEST_F(AudioSourceTest, PauseHoldsTheClockAndUnPauseResumes) {
  AudioSource* s = MakeSource("Sfx", quarter);
  s->Play();
  s->PlayOneShot(quarter);
  Frames(2);
  s->Pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->isPaused());
  // A full second, four times the clip's length, so a clock still running during the pause would
  // have ended both sounds.
  Frames(20);
  EXPECT_NEAR(s->time(), 0.10f, 1e-4);
  EXPECT_EQ(VoicesOf("Sfx").size(), 2u) << "paused sounds, one-shot included, do not run out";
  s->Pause();  // pausing again changes nothing
  s->UnPause();
  EXPECT_TRUE(s->isPlaying());
  Frames(2);
  EXPECT_TRUE(s->isPlaying());
  Frames(1);
  EXPECT_FALSE(s->isPlaying()) << "0.10 s before the pause and 0.15 s after make the clip's length";
}

// Covers a source that was never started and one whose clip has run out; the five frames are the
// clip's whole length.
TEST_F(AudioSourceTest, UnPauseOnAStoppedSourceStartsNothing) {
  AudioSource* s = MakeSource("Sfx", quarter);
  s->UnPause();
  EXPECT_FALSE(s->isPlaying());
  s->Play();
  Frames(5);
  s->UnPause();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSourceTest, StopEndsOneShotsToo) {
  AudioSource* s = MakeSource("Sfx", second);
  s->Play();
  s->PlayOneShot(quarter);
  s->Stop();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(VoicesOf("Sfx").empty());
}

// A is silenced through its main clip and B through a one-shot, so both kinds of sound are
// covered. The frame lets the destruction of B take effect before the voices are listed.
TEST_F(AudioSourceTest, DeactivatingOrDestroyingTheObjectSilencesIt) {
  AudioSource* a = MakeSource("A", second);
  AudioSource* b = MakeSource("B", second);
  a->Play();
  b->PlayOneShot(second);
  a->gameObject()->SetActive(false);
  Destroy(b->gameObject());
  Frames(1);
  EXPECT_TRUE(AudioVoices::Snapshot().empty());
  a->gameObject()->SetActive(true);
  EXPECT_FALSE(a->isPlaying()) << "no play on awake: reactivation does not restart it";
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenTheObjectBecomesActive) {
  auto* go = GameObject::Create("Ambient");
  // Deactivated before the source is added, so that nothing tries to play while the clip is still
  // unset. playOnAwake is left alone here, so the test relies on its being true by default.
  go->SetActive(false);
  auto* s = go->AddComponent<AudioSource>();
  s->clip = second;
  EXPECT_FALSE(s->isPlaying());
  go->SetActive(true);
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioSourceTest, CopyTakesSettingsButNotTheSoundsPlaying) {
  AudioSource* s = MakeSource("Original", second);
  s->volume = 0.25f;
  s->Play();
  Frames(4);
  GameObject* copy = Instantiate(s->gameObject());
  auto* c = copy->GetComponent<AudioSource>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->clip, second);
  EXPECT_FLOAT_EQ(c->volume, 0.25f);
  EXPECT_FALSE(c->isPlaying());
  // The copy came with playOnAwake off, as on the original. Turning it on does not start a sound
  // by itself; the switch to inactive and back does, from the beginning of the clip.
  c->playOnAwake = true;
  copy->SetActive(false);
  copy->SetActive(true);
  EXPECT_TRUE(c->isPlaying());
  EXPECT_EQ(c->time(), 0.f);
  EXPECT_NEAR(s->time(), 0.20f, 1e-4) << "the original keeps its own place";
}

// Muting sets the voice's volume to zero but keeps the voice and its clock, so unmuting makes the
// sound heard again from where it has got to.
TEST_F(AudioSourceTest, MutedSourceIsTimedButSilent) {
  AudioSource* s = MakeSource("Sfx", quarter);
  s->mute = true;
  s->Play();
  Frames(1);
  ASSERT_EQ(VoicesOf("Sfx").size(), 1u);
  EXPECT_EQ(VoicesOf("Sfx")[0].volume, 0.f);
  EXPECT_TRUE(s->isPlaying());
  s->mute = false;
  Frames(1);
  EXPECT_EQ(VoicesOf("Sfx")[0].volume, 1.f);
}

TEST_F(AudioSourceTest, GameTimeScaleDoesNotSlowSounds) {
  // The time scale is global, so it is set back to 1 at the end. Sounds run on unscaled time: five
  // frames still finish the clip at scale 0.
  Time::SetTimeScale(0.f);
  AudioSource* s = MakeSource("Sfx", quarter);
  s->Play();
  Frames(5);
  EXPECT_FALSE(s->isPlaying());
  Time::SetTimeScale(1.f);
}

struct RefusedPlay {
  std::string label;
  bool withClip;
  bool enabled;
  std::string logged;
};

class RefusedPlayTest : public AudioSourceTest, public ::testing::WithParamInterface<RefusedPlay> {};

TEST_P(RefusedPlayTest, WarnsAndPlaysNothing) {
  const RefusedPlay& c = GetParam();
  AudioSource* s = MakeSource("Sfx", c.withClip ? quarter : nullptr);
  s->SetEnabled(c.enabled);
  // Recording starts after the source is set up, so the single warning counted below comes from
  // Play.
  testsupport::LogRecorder log;
  s->Play();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(log.Contains(c.logged));
  EXPECT_EQ(log.Count(LogType::Warning), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedPlayTest,
                         ::testing::Values(RefusedPlay{"NoClip", false, true, "AUDIO: the audio source on Sfx has no clip"},
                                           RefusedPlay{"Disabled", true, false, "AUDIO: cannot play a disabled"}),
                         [](const auto& info) { return info.param.label; });

}  // namespace
