/*
 * Makes the timestamp and nonce texts of a request and, for the receiving end, parses them and
 * judges a timestamp's age. The parsers take plain digits and answer nullopt for anything else, so
 * a sign or a blank is refused. Nothing is stored here, so spotting a repeated nonce is up to the
 * caller.
 */
#include "protocol/clock.h"

#include <chrono>
#include <cstring>
#include <random>

#include <openssl/rand.h>

#include "protocol/wire.h"

namespace protocol {

int64_t UnixSecondsNow() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  // The half second goes in before the division cuts off: 1499 ms gives 1, 1500 ms gives 2.
  return (ms + 500) / 1000;
}

std::string TimestampText() { return TimestampText(UnixSecondsNow()); }
std::string TimestampText(int64_t unixSeconds) { return std::to_string(unixSeconds); }

std::string NonceText(int drawn) { return std::to_string(drawn); }

std::optional<int64_t> ParseTimestamp(std::string_view text) {
  // Eighteen digits stay below the int64_t limit of about 9.2e18, so the loop cannot overflow.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<int> ParseNonce(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < kNonceMin || value >= kNonceMax) return std::nullopt;
  return value;
}

bool TimestampFresh(int64_t timestamp, int64_t now) {
  const int64_t d = timestamp > now ? timestamp - now : now - timestamp;
  return d <= kTimestampWindowSeconds;
}

int DrawNonce() {
  constexpr uint32_t span = uint32_t(kNonceMax - kNonceMin);
  // Rejection sampling keeps every value equally likely.
  constexpr uint32_t limit = UINT32_MAX - UINT32_MAX % span;
  while (true) {
    uint32_t r = 0;
    unsigned char bytes[sizeof r];
    if (RAND_bytes(bytes, sizeof bytes) == 1) {
      std::memcpy(&r, bytes, sizeof r);
    } else {
      r = std::random_device{}();
    }
    // For 800000 nonces the limit is 4294400000, exactly 5368 rounds; draws from there up would
    // favour low nonces.
    if (r < limit) return kNonceMin + int(r % span);
  }
}

}  // namespace protocol
