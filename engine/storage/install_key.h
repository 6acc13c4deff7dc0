// The per-install secret of the protected preferences: 32 random bytes in a
// key file in the data folder that only its owner may read or write.
#pragma once
#include <optional>
#include <string>

#include "engine/storage/prefs_cipher.h"

namespace engine {

class InstallKey {
public:
  static constexpr const char* FILE_NAME = "prefs.key";

  // Reads the key file at `path`, creating it (mode 0600) when missing. A file
  // readable or writable by others is restricted to its owner with a warning;
  // a file of the wrong size is set aside as "<path>.corrupt" and replaced, so
  // values sealed under it read as absent. Empty when no key can be had.
  static std::optional<PrefsKey> LoadOrCreate(const std::string& path);
};

}  // namespace engine
