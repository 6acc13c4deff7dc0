// Sealing of protected preference values: AES-256-GCM with a fresh random
// 12-byte nonce per value and the key name as associated data, so a value
// copied under another key name fails to open.
#pragma once
#include <array>
#include <optional>
#include <string>

namespace engine {

using PrefsKey = std::array<unsigned char, 32>;

class PrefsCipher {
public:
  // Layout of a sealed value: version byte, nonce (12), ciphertext, tag (16).
  static constexpr unsigned char FORMAT_VERSION = 1;
  static constexpr size_t NONCE_BYTES = 12;
  static constexpr size_t TAG_BYTES = 16;

  // Empty on failure of the random source or the cipher (logged).
  static std::optional<std::string> Seal(const PrefsKey& key, const std::string& keyName, const std::string& plain);
  // Empty when the value is malformed, was altered, or belongs to another key
  // name or another install key. Never logs the value.
  static std::optional<std::string> Open(const PrefsKey& key, const std::string& keyName, const std::string& sealed);
};

}  // namespace engine
