// Timestamps and nonces of signed requests.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

// Seconds since 1970-01-01 00:00:00 UTC on the system clock, rounded to the
// nearest whole second.
int64_t UnixSecondsNow();
// UnixSecondsNow() in decimal, no separators.
std::string TimestampText();
std::string TimestampText(int64_t unixSeconds);

// The nonce text of a drawn number (decimal).
std::string NonceText(int drawn);

// A received "ts": only decimal digits (at most 18); nothing otherwise.
std::optional<int64_t> ParseTimestamp(std::string_view text);
// A received "nc": six decimal digits in [kNonceMin, kNonceMax); nothing otherwise.
std::optional<int> ParseNonce(std::string_view text);
// True when `timestamp` lies within kTimestampWindowSeconds of `now`.
bool TimestampFresh(int64_t timestamp, int64_t now);

}  // namespace protocol

namespace protocol {
// A fresh nonce in [kNonceMin, kNonceMax) from the system's random source,
// never from a seeded generator: a seeded run repeated within the server's
// window must not send the nonces of the run before it.
int DrawNonce();
}  // namespace protocol
