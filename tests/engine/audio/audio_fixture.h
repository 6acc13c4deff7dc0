// Audio test helpers: a scratch assets folder with sounds made to measure,
// and a fixture that steps frames of a fixed 50 ms.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/resources.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_voices.h"
#include "engine/core/game_object.h"
#include "tests/support/fixtures.h"

namespace audiotest {

namespace fs = std::filesystem;

// A PCM WAV file of `frames` sample frames of silence.
inline std::string MakeWav(int frequency, int channels, int bitsPerSample, int frames) {
  const uint32_t dataBytes = uint32_t(frames) * uint32_t(channels) * uint32_t(bitsPerSample / 8);
  std::string out;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff)); };
  auto u16 = [&](uint16_t v) { out.push_back(char(v & 0xff)); out.push_back(char(v >> 8)); };
  out += "RIFF";
  u32(36 + dataBytes);
  out += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(uint16_t(channels));
  u32(uint32_t(frequency));
  u32(uint32_t(frequency * channels * bitsPerSample / 8));
  u16(uint16_t(channels * bitsPerSample / 8));
  u16(uint16_t(bitsPerSample));
  out += "data";
  u32(dataBytes);
  out.append(dataBytes, bitsPerSample == 8 ? char(0x80) : char(0));
  return out;
}

// Frames of 50 ms: a clip of 0.25 s lasts exactly five of them.
constexpr float DT = 0.05f;

class AudioTest : public testsupport::EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    oldRoot_ = engine::Resources::Root();
    dir_ = fs::temp_directory_path() / ("drovik-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    Write("Sounds/quarter.wav", MakeWav(8000, 2, 16, 2000));   // 0.25 s
    Write("Sounds/second.wav", MakeWav(11025, 1, 16, 11025));  // 1 s
    fs::copy_file(fs::path(DROVIK_SOURCE_DIR) / "assets/Audio/MainMixer.json", Path("Audio/MainMixer.json"),
                  fs::copy_options::overwrite_existing);
    engine::Resources::SetRoot(dir_.string());
  }
  void TearDown() override {
    EngineTest::TearDown();
    engine::Resources::SetRoot(oldRoot_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path Path(const std::string& rel) {
    fs::create_directories((dir_ / rel).parent_path());
    return dir_ / rel;
  }
  void Write(const std::string& rel, const std::string& bytes) {
    std::ofstream(Path(rel), std::ios::binary) << bytes;
  }
  static void Frames(int n) { EngineTest::Frames(n, DT); }

  // An active object with a source that does not play on its own.
  static engine::AudioSource* MakeSource(const std::string& name, std::shared_ptr<engine::AudioClip> clip = nullptr) {
    auto* go = engine::GameObject::Create(name);
    auto* s = go->AddComponent<engine::AudioSource>();
    s->playOnAwake = false;
    s->clip = std::move(clip);
    return s;
  }
  static std::vector<engine::AudioVoiceInfo> VoicesOf(const std::string& object) {
    std::vector<engine::AudioVoiceInfo> out;
    for (auto& v : engine::AudioVoices::Snapshot())
      if (v.sourceObject == object) out.push_back(v);
    return out;
  }

  fs::path dir_;
  std::string oldRoot_;
};

}  // namespace audiotest
