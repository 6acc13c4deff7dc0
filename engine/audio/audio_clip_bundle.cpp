// Sounds inside asset bundles: the backends decode files, so a bundled
// sound is written to a private temporary file, decoded, and the file removed.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "engine/assets/asset_bundle.h"
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_voices.h"
#include "engine/core/debug.h"

namespace engine {

namespace {

std::shared_ptr<BundleAsset> MakeClip(const AssetBundle& bundle, const std::string& name, const std::string& bytes) {
  AudioBackend* backend = AudioVoices::Backend();
  if (!backend) {
    Debug::LogError("AUDIO: the audio module is not installed; cannot load '" + name + "'");
    return nullptr;
  }
  namespace fs = std::filesystem;
  const std::string ending = fs::path(name).extension().string();
  std::error_code ec;
  // mkstemps makes the file for this process alone (no name another user could take first).
  std::string pattern = (fs::temp_directory_path(ec) / "drovik-clip-XXXXXX").string() + ending;
  int fd = ::mkstemps(pattern.data(), int(ending.size()));
  if (fd < 0) {
    Debug::LogError("AUDIO: cannot stage the bundled sound '" + name + "'");
    return nullptr;
  }
  const fs::path file = pattern;
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) break;
    written += size_t(n);
  }
  ::close(fd);
  if (written != bytes.size()) {
    Debug::LogError("AUDIO: cannot stage the bundled sound '" + name + "'");
    fs::remove(file, ec);
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->path = bundle.name() + ":" + name;
  clip->name = AssetBundle::ShortName(name);
  std::string error;
  bool ok = backend->Decode(file.string(), *clip, error);
  fs::remove(file, ec);
  if (!ok) {
    Debug::LogError("AUDIO: cannot decode " + clip->path + ": " + error);
    return nullptr;
  }
  return BundleAsset::Of(name, clip);
}

}  // namespace

void RegisterAudioBundleKinds() {
  AssetBundle::RegisterKind(".wav", MakeClip);
  AssetBundle::RegisterKind(".ogg", MakeClip);
}

}  // namespace engine
