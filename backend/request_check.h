// Checks a request to the game server before any endpoint sees it: the bearer token, the
// parameters, the timestamp, the signature and the nonce, in that order. This is the
// server's one parser of request input; it never throws on bad input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/storage.h"
#include "protocol/signing.h"
#include "protocol/wire.h"

namespace backend {

// Envelope codes the game server adds to the protocol's own (protocol/wire.h: success and the
// refusals 8001-8005).
inline constexpr int CODE_LIMIT_REACHED = 7101;
inline constexpr int CODE_NOT_ENOUGH_BALANCE = 7102;
inline constexpr int CODE_NOT_ENOUGH_PASSES = 7103;
// The server could not do the call (its database is away); nothing was changed, try again.
inline constexpr int CODE_SERVER_ERROR = 9000;

// Limits on what one request may carry.
inline constexpr std::size_t MAX_PARAMS = 32;
inline constexpr std::size_t MAX_KEY_BYTES = 64;
inline constexpr std::size_t MAX_VALUE_BYTES = 6144;
inline constexpr std::size_t MAX_TOKEN_BYTES = 128;

// What the transport delivered, before any checking. Header values are nothing when absent.
struct IncomingRequest {
  std::string method;  // "GET" or "POST"
  std::string query;   // the raw text after "?", still percent-encoded
  std::string body;    // the raw body
  std::string contentType;
  std::optional<std::string> authorization, timestamp, nonce, signature;
};

struct Verdict {
  int code = protocol::kCodeBadParameter;
  std::string msg;
  std::int64_t playerId = 0;
  Session session;
  std::string tokenHash;
  protocol::Params params;  // the endpoint's own parameters: the query without "pn" and "v" (GET), the form body (POST)
  bool ok() const { return code == protocol::kCodeSuccess; }
};

// Splits a query string or form body into decoded pairs, in their order. False for a pair that
// cannot be decoded, is not UTF-8, has an empty key, repeats a key, or exceeds the limits above.
bool ParseParams(std::string_view text, protocol::Params* out, std::string* why);
bool IsUtf8(std::string_view text);
// 1 to `maxBytes` letters, digits and "-", "_", ".", ":" (package names, codes, identifiers).
bool IsNameText(std::string_view text, std::size_t maxBytes);
// The SHA-256 of the text as 64 lowercase hexadecimal digits (how tokens and identities are kept).
std::string Sha256Hex(std::string_view text);

// The full check of a signed request. Records the nonce only when everything before it passed.
Verdict CheckSignedRequest(const IncomingRequest& req, Storage& storage, UnixSeconds now);

}  // namespace backend
