/*
 * Moves a rewarded video's confirmation between its fields and the callback's parameters, and
 * makes and checks its signature with Ed25519 keys held by OpenSSL. The signing side fills the
 * fields, stores Sign(SignedText()) as the signature and sends ToParams(). The receiving side runs
 * FromParams, then Verify over a SignedText() rebuilt from the parsed fields. FromParams judges
 * form alone, so a parsed confirmation proves nothing until Verify has returned true.
 */
#include "backend/ad_confirmation.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "backend/endpoints.h"
#include "backend/request_check.h"

namespace backend {

namespace {

EVP_PKEY* Key(void* p) { return static_cast<EVP_PKEY*>(p); }

// Takes lowercase digits only, so 'A' fails; 'a' and 'f' give 10 * 16 + 15 = 175.
bool HexByte(char hi, char lo, unsigned char* out) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  int h = nibble(hi), l = nibble(lo);
  if (h < 0 || l < 0) return false;
  *out = static_cast<unsigned char>(h * 16 + l);
  return true;
}

}  // namespace

// Signer and checker must build the same bytes, so a change of order, separator or number format
// here breaks signatures made with the old form. The line breaks keep neighbouring fields apart:
// "ab" then "c" cannot read as "a" then "bc".
std::string AdConfirmation::SignedText() const {
  return "drovik-ad-reward:1\n" + user + "\n" + placement + "\n" + reward + "\n" + transId + "\n" + std::to_string(at);
}

protocol::Params AdConfirmation::ToParams() const {
  return {{"user", user}, {"placement", placement}, {"reward", reward},
          {"trans", transId}, {"at", std::to_string(at)}, {"sig", signature}};
}

// Fills a local confirmation and moves it out at the end, so `out` is untouched on failure.
bool AdConfirmation::FromParams(const protocol::Params& params, AdConfirmation* out, std::string* why) {
  AdConfirmation c;
  std::string at;
  struct Field {
    const char* name;
    std::string* into;
    std::size_t max;
  };
  const Field fields[] = {{"user", &c.user, 64},   {"placement", &c.placement, 64}, {"reward", &c.reward, 64},
                          {"trans", &c.transId, 64}, {"at", &at, 20},               {"sig", &c.signature, 128}};
  for (const auto& [key, value] : params) {
    const Field* f = nullptr;
    for (const Field& candidate : fields)
      if (key == candidate.name) f = &candidate;
    if (!f) {
      *why = "unknown parameter";
      return false;
    }
    // An empty target means the field has not been seen yet, so a second "user" is refused here
    // instead of replacing the first.
    if (!f->into->empty() || !IsNameText(value, f->max)) {
      *why = key + " is repeated or malformed";
      return false;
    }
    *f->into = value;
  }
  for (const Field& f : fields)
    if (f.into->empty()) {
      *why = std::string("missing ") + f.name;
      return false;
    }
  long long n = 0;
  // The 20 characters allowed above are only a first bound: ParseInt takes at most 18, and the
  // 2^40 limit leaves room to add seconds to `at` without overflow.
  if (!ParseInt(at, 0, 1LL << 40, &n)) {
    *why = "at is not a time";
    return false;
  }
  c.at = n;
  *out = std::move(c);
  return true;
}

AdKey::~AdKey() { EVP_PKEY_free(Key(pkey_)); }

std::unique_ptr<AdKey> AdKey::Generate() {
  EVP_PKEY* k = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!k) return nullptr;
  std::unique_ptr<AdKey> key(new AdKey(k));
  key->private_ = true;
  return key;
}

std::unique_ptr<AdKey> AdKey::LoadPrivate(const std::string& path, std::string* why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *why = "cannot read " + path;
    return nullptr;
  }
  EVP_PKEY* k = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  // A file that does not parse leaves k null, which EVP_PKEY_free accepts, so both failures share
  // this branch.
  if (!k || EVP_PKEY_get_id(k) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(k);
    *why = path + " holds no Ed25519 private key";
    return nullptr;
  }
  std::unique_ptr<AdKey> key(new AdKey(k));
  key->private_ = true;
  return key;
}

std::unique_ptr<AdKey> AdKey::LoadPublic(const std::string& path, std::string* why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *why = "cannot read " + path;
    return nullptr;
  }
  EVP_PKEY* k = PEM_read_PUBKEY(f, nullptr, nullptr, nullptr);
  std::fclose(f);
  if (!k || EVP_PKEY_get_id(k) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(k);
    *why = path + " holds no Ed25519 public key";
    return nullptr;
  }
  return std::unique_ptr<AdKey>(new AdKey(k));
}

bool AdKey::WritePrivate(const std::string& path, std::string* why) const {
  // The umask makes a newly created file 0600. It belongs to the whole process, so it is put back
  // right after the open.
  mode_t old = ::umask(077);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ::umask(old);
  bool ok = f && private_ && PEM_write_PrivateKey(f, Key(pkey_), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // fclose writes out what is still buffered, so its failure counts too; it stands before `ok` in
  // the && so that the file is closed even after a failed write.
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) *why = "cannot write the private key to " + path;
  return ok;
}

bool AdKey::WritePublic(const std::string& path, std::string* why) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && PEM_write_PUBKEY(f, Key(pkey_)) == 1;
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) *why = "cannot write the public key to " + path;
  return ok;
}

// Builds a new key from the 32 raw public bytes, so the result carries no private part and can
// outlive this key.
std::unique_ptr<AdKey> AdKey::PublicOnly() const {
  unsigned char raw[32];
  std::size_t n = sizeof raw;
  if (EVP_PKEY_get_raw_public_key(Key(pkey_), raw, &n) != 1) return nullptr;
  EVP_PKEY* k = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, n);
  return k ? std::unique_ptr<AdKey>(new AdKey(k)) : nullptr;
}

std::string AdKey::Sign(std::string_view text) const {
  if (!private_) return {};
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char sig[64];
  std::size_t n = sizeof sig;
  // Ed25519 does its own hashing, so OpenSSL wants a null digest and the whole text in one call.
  // The 64 signature bytes become 128 hex characters, the length Verify demands.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, Key(pkey_)) != 1 ||
      EVP_DigestSign(ctx.get(), sig, &n, reinterpret_cast<const unsigned char*>(text.data()), text.size()) != 1)
    return {};
  return protocol::LowerHex(sig, n);
}

bool AdKey::Verify(std::string_view text, std::string_view signatureHex) const {
  if (signatureHex.size() != 128) return false;
  unsigned char sig[64];
  // The length check above keeps these indexes in range: i = 63 reads characters 126 and 127.
  for (std::size_t i = 0; i < 64; ++i)
    if (!HexByte(signatureHex[2 * i], signatureHex[2 * i + 1], &sig[i])) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, Key(pkey_)) == 1 &&
         EVP_DigestVerify(ctx.get(), sig, sizeof sig, reinterpret_cast<const unsigned char*>(text.data()),
                          text.size()) == 1;
}

}  // namespace backend
