/*
 * Encrypts and decrypts single preference values with AES-256-GCM. A sealed value is one string
 * holding a version byte, the nonce, the ciphertext and the tag, in that order, so Open needs
 * nothing more than the key and the key name. Both directions feed in the key name as associated
 * data, so a value sealed under one name does not open under another. Failure in either gives an
 * empty optional.
 */
#include "engine/storage/prefs_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "engine/core/debug.h"

namespace engine {

namespace {
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Null when the allocation fails, which is why the callers test ctx first; the deleter frees the
// context on every return path.
CipherCtx NewCtx() { return CipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

const unsigned char* Bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
}  // namespace

std::optional<std::string> PrefsCipher::Seal(const PrefsKey& key, const std::string& keyName,
                                              const std::string& plain) {
  // GCM adds no padding, so the ciphertext is as long as the plain text: 5 bytes stay 5, and an
  // empty value leaves just version, nonce and tag.
  std::string out(1 + NONCE_BYTES + plain.size() + TAG_BYTES, '\0');
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  p[0] = FORMAT_VERSION;
  unsigned char* nonce = p + 1;
  unsigned char* body = nonce + NONCE_BYTES;
  unsigned char* tag = body + plain.size();
  // Drawn anew for each value, because GCM loses its protection when a nonce repeats under the
  // same key.
  if (RAND_bytes(nonce, int(NONCE_BYTES)) != 1) {
    Debug::LogError("STORAGE: no random source for a protected value nonce");
    return std::nullopt;
  }
  CipherCtx ctx = NewCtx();
  int len = 0;
  // The order matters: the nonce length is set before the nonce is passed in, the update with a
  // null output takes the name as associated data, and the tag can be fetched only after the final
  // step.
  bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(NONCE_BYTES), nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &len, Bytes(keyName), int(keyName.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), body, &len, Bytes(plain), int(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), body + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(TAG_BYTES), tag) == 1;
  if (!ok) {
    Debug::LogError("STORAGE: could not encrypt the protected value of \"" + keyName + "\"");
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> PrefsCipher::Open(const PrefsKey& key, const std::string& keyName,
                                             const std::string& sealed) {
  // This size check also keeps the unsigned subtraction for bodyLen from wrapping; a string of
  // exactly the minimum size is an empty value.
  if (sealed.size() < 1 + NONCE_BYTES + TAG_BYTES || static_cast<unsigned char>(sealed[0]) != FORMAT_VERSION)
    return std::nullopt;
  const unsigned char* nonce = Bytes(sealed) + 1;
  const unsigned char* body = nonce + NONCE_BYTES;
  size_t bodyLen = sealed.size() - 1 - NONCE_BYTES - TAG_BYTES;
  // The tag is read through a copy: the ctrl call takes a non-const pointer.
  std::string tag = sealed.substr(sealed.size() - TAG_BYTES);
  std::string plain(bodyLen, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  CipherCtx ctx = NewCtx();
  int len = 0;
  // Mirrors the steps of Seal, but the expected tag is set before the final step, which does the
  // comparison. A wrong key, another key name or a changed byte fails there.
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(NONCE_BYTES), nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, Bytes(keyName), int(keyName.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), out, &len, body, int(bodyLen)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(TAG_BYTES), tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), out + len, &len) == 1;
  if (!ok) {
    // The update has already written decrypted bytes by the time the tag is checked, so they are
    // wiped before being dropped.
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

}  // namespace engine
