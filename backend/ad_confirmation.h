// A rewarded video's confirmation: what an ad network tells the game server itself once a
// player has watched a video to its end (the user, the placement, the reward and a one-time
// transaction id, signed with the network's Ed25519 key), and the keys that sign and check it.
// The game server pays a reward a video doubles only against one of these (docs/economy.md).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/signing.h"

namespace backend {

// Where a video is shown, as the network and the game server name it.
inline constexpr std::string_view AD_PLACEMENT_RED_PACKET = "red_packet";    // /redPacket/reward type=ad
inline constexpr std::string_view AD_PLACEMENT_PASS_DOUBLE = "pass_double";  // /pass/reward type=ad
// The game server's callback the network calls (GET, the confirmation's fields as parameters).
inline constexpr std::string_view kAdCallbackPath = "/ads/reward/callback";
// How long a confirmation stays good for the reward it was made for, from its making.
inline constexpr std::int64_t AD_CONFIRMATION_LIFETIME_SECONDS = 600;

// Envelope codes of rewarded videos.
inline constexpr int CODE_NO_AD_CONFIRMATION = 7109;     // an ad-tied reward with no fresh, unused confirmation
inline constexpr int CODE_AD_CONFIRMATION_REFUSED = 7110;  // the callback: forged, stale, replayed or for no player

struct AdConfirmation {
  std::string user;       // the player's id, as the game gave it to the network
  std::string placement;  // AD_PLACEMENT_*
  std::string reward;     // what the network says it rewards ("1")
  std::string transId;    // one-time transaction id
  std::int64_t at = 0;    // when the network made it, seconds since 1970 UTC
  std::string signature;  // Ed25519 over SignedText(), lowercase hex

  // The text the signature covers: every field but the signature, one line each.
  std::string SignedText() const;
  // The callback's parameters: "user", "placement", "reward", "trans", "at", "sig".
  protocol::Params ToParams() const;
  // False with `why` for a missing, repeated-in-form or malformed field (names: 1 to 64 of
  // letters, digits, "-", "_", ".", ":").
  static bool FromParams(const protocol::Params& params, AdConfirmation* out, std::string* why);
};

// An Ed25519 key through OpenSSL: the network's private key signs, its public key checks.
class AdKey {
 public:
  ~AdKey();
  AdKey(const AdKey&) = delete;
  AdKey& operator=(const AdKey&) = delete;

  static std::unique_ptr<AdKey> Generate();
  // PEM files; null with `why` when the file cannot be read or holds no Ed25519 key.
  static std::unique_ptr<AdKey> LoadPrivate(const std::string& path, std::string* why);
  static std::unique_ptr<AdKey> LoadPublic(const std::string& path, std::string* why);
  // The private key is written readable by its owner only.
  bool WritePrivate(const std::string& path, std::string* why) const;
  bool WritePublic(const std::string& path, std::string* why) const;
  // The public half alone (what a game server is given).
  std::unique_ptr<AdKey> PublicOnly() const;

  // Lowercase hex of the signature; "" for a key without its private half.
  std::string Sign(std::string_view text) const;
  bool Verify(std::string_view text, std::string_view signatureHex) const;

 private:
  explicit AdKey(void* pkey) : pkey_(pkey) {}
  void* pkey_;  // EVP_PKEY
  bool private_ = false;
};

}  // namespace backend
