/*
 * Checks that sound files turn into clips with the right length, frequency and channel count, and
 * that missing or damaged files turn into null with one log line. The parameterized tests write
 * their bytes into the fixture's scratch folder and load them by resource path without extension.
 * The last test bypasses AudioClip::Load and compares the device backend directly with the null
 * backend, which the other tests run on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_module.h"
#include "tests/engine/audio/audio_fixture.h"

using namespace engine;
using namespace audiotest;

namespace {

struct ClipCase {
  std::string label;
  std::string file;  // written under the scratch assets folder
  std::string bytes;
  float length;
  int frequency;
  int channels;
};

class ClipLength : public AudioTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipLength, ComesFromTheDecodedData) {
  const ClipCase& c = GetParam();
  Write(c.file, c.bytes);
  auto clip = AudioClip::Load("Sounds/clip");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name, "clip");
  EXPECT_NEAR(clip->length, c.length, 1e-4);
  EXPECT_EQ(clip->frequency, c.frequency);
  EXPECT_EQ(clip->channels, c.channels);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which then shows up as a failed decode in the test using it.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Expected length is sample frames divided by frequency, whatever the channel count or sample
// width: 2000 / 8000 = 0.25 s and 22050 / 44100 = 0.5 s.
INSTANTIATE_TEST_SUITE_P(
    Formats, ClipLength,
    ::testing::Values(
        ClipCase{"StereoWav16", "Sounds/clip.wav", MakeWav(8000, 2, 16, 2000), 0.25f, 8000, 2},
        ClipCase{"MonoWav8", "Sounds/clip.wav", MakeWav(44100, 1, 8, 22050), 0.5f, 44100, 1},
        ClipCase{"Ogg", "Sounds/clip.ogg", ReadFile(fs::path(DROVIK_SOURCE_DIR) / "tests/engine/audio/data/tone.ogg"),
                 0.5f, 22050, 1}),
    [](const auto& info) { return info.param.label; });

TEST_F(AudioTest, PackedGameSoundsLoadByResourcePath) {
  // Leaves the scratch folder for the root in effect before SetUp, where the game's packed sounds
  // are.
  Resources::SetRoot(oldRoot_);
  for (const char* path : {"Audios/spawn", "Audios/bomb", "AudioClip/click", "AudioClip/bgm"}) {
    auto clip = AudioClip::Load(path);
    ASSERT_NE(clip, nullptr) << path;
    EXPECT_GT(clip->length, 0.f) << path;
    EXPECT_EQ(clip->path, path);
  }
  EXPECT_EQ(AudioClip::Load("Audios/spawn"), AudioClip::Load("Audios/spawn")) << "one clip per resource path";
}

struct BadClipCase {
  std::string label;
  std::string file;
  std::string bytes;
  std::string logged;
};

class BadClip : public AudioTest, public ::testing::WithParamInterface<BadClipCase> {};

TEST_P(BadClip, LoadsAsNullWithOneAudioLine) {
  const BadClipCase& c = GetParam();
  // An empty file name marks the case in which nothing is written at all.
  if (!c.file.empty()) Write(c.file, c.bytes);
  testsupport::LogRecorder log;
  EXPECT_EQ(AudioClip::Load("Sounds/broken"), nullptr);
  int audioLines = 0;
  // rfind with position 0 matches only at the start of the line, and the resulting bool adds 0 or
  // 1.
  for (auto& [type, line] : log.lines) audioLines += line.rfind("AUDIO: ", 0) == 0;
  EXPECT_EQ(audioLines, 1);
  EXPECT_TRUE(log.Contains(c.logged));
}

// The WAV header's format fields span bytes 20 to 35, so cutting at 30 ends the file inside them,
// before any samples.
INSTANTIATE_TEST_SUITE_P(
    Files, BadClip,
    ::testing::Values(BadClipCase{"Missing", "", "", "no sound file"},
                      BadClipCase{"GarbageWav", "Sounds/broken.wav", "this is not a sound", "cannot decode"},
                      BadClipCase{"TruncatedWav", "Sounds/broken.wav", MakeWav(8000, 1, 16, 100).substr(0, 30),
                                  "cannot decode"},
                      BadClipCase{"GarbageOgg", "Sounds/broken.ogg", "OggS but nothing else", "cannot decode"}),
    [](const auto& info) { return info.param.label; });

TEST_F(AudioTest, HeadlessRunsUseTheNullBackend) { EXPECT_EQ(AudioBackendName(), "null"); }

// The device backend, on SDL's dummy driver: it must measure clips as the
// null backend does and hand out a channel per sound beyond its first 32.
TEST_F(AudioTest, DeviceBackendAgreesWithTheNullBackend) {
  // The final 0 means do not overwrite: a driver already chosen in the environment stays in force.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string error;
  auto device = CreateMixerAudioBackend(error);
  if (!device) GTEST_SKIP() << "no audio driver: " << error;
  auto null = CreateNullAudioBackend();
  const fs::path ogg = fs::path(DROVIK_SOURCE_DIR) / "tests/engine/audio/data/tone.ogg";
  for (const fs::path& file : {Path("Sounds/quarter.wav"), ogg}) {
    AudioClip a, b;
    ASSERT_TRUE(device->Decode(file.string(), a, error)) << file << ": " << error;
    ASSERT_TRUE(null->Decode(file.string(), b, error)) << file << ": " << error;
    EXPECT_NEAR(a.length, b.length, 0.002) << file;
  }
  AudioClip clip;
  ASSERT_TRUE(device->Decode(Path("Sounds/quarter.wav").string(), clip, error));
  std::set<int> channels;
  // All forty are started before any is stopped, so none can reuse a freed channel. The set drops
  // duplicates, so a size of 40 proves the channels distinct; -1 needs its own check because it
  // would count as one more value.
  for (int i = 0; i < 40; ++i) channels.insert(device->Start(clip, true, 0.f));
  EXPECT_EQ(channels.size(), 40u);
  EXPECT_EQ(channels.count(-1), 0u);
  for (int c : channels) device->Stop(c);
  EXPECT_EQ(device->Start(clip, false, 0.f), 0) << "a stopped channel is free again";
}

}  // namespace
