/*
 * Turns the raw query, body and header values of a request into a verdict that either refuses with
 * a code or carries the session and the endpoint's parameters. CheckSignedRequest runs its steps
 * in a fixed order and stops at the first failure: the token's hash finds the session, ParseParams
 * splits and decodes the text, and the session's signing text then yields the expected signature.
 * The nonce is written after every other check. The helpers keep no state; what outlives a call
 * sits in the Storage passed in.
 */
#include "backend/request_check.h"

#include <openssl/evp.h>

#include <algorithm>

#include "protocol/clock.h"
#include "protocol/signing.h"
#include "protocol/url_encoding.h"
#include "protocol/wire.h"

namespace backend {

namespace {

// Leaves the other fields at their defaults, so a refused verdict carries player id 0 and no
// parameters.
Verdict Refuse(int code, std::string msg) {
  Verdict v;
  v.code = code;
  v.msg = std::move(msg);
  return v;
}

bool IsLowerHex(std::string_view s, std::size_t length) {
  return s.size() == length && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The length bound holds before the token is hashed and looked up, so an oversized header costs
// neither.
bool IsTokenText(std::string_view s) {
  return !s.empty() && s.size() <= MAX_TOKEN_BYTES && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
         });
}

// A linear search, cheap because ParseParams stores at most MAX_PARAMS pairs. The pointer aims
// into `params` and is good only while that list is neither changed nor destroyed.
const std::string* Find(const protocol::Params& params, std::string_view key) {
  for (const auto& [k, v] : params)
    if (k == key) return &v;
  return nullptr;
}

}  // namespace

// The lead byte gives the number of continuation bytes `n` and the top bits of the code point;
// each continuation byte adds six bits. For C3 A9, n is 1 and cp starts at 3, then becomes 3 << 6
// | 0x29 = 0xE9. Empty text passes.
bool IsUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // i + n is the index of the sequence's last byte, so it has to lie below the size. A text cut
    // off in mid-sequence fails here, before the loop reads beyond its end.
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

bool IsNameText(std::string_view s, std::size_t maxBytes) {
  return !s.empty() && s.size() <= maxBytes && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
                  c == '.' || c == ':';
         });
}

// On false, `out` may still hold the pairs before the bad one. Splitting comes before decoding, so
// an encoded & or = stays part of its value: a=1%262 gives the one pair a, 1&2.
bool ParseParams(std::string_view text, protocol::Params* out, std::string* why) {
  out->clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view pair = text.substr(start, end - start);
    start = end + 1;
    // Empty pieces, as from a&&b, a trailing & or an empty text, are skipped and do not count
    // towards MAX_PARAMS.
    if (pair.empty()) continue;
    if (out->size() == MAX_PARAMS) {
      *why = "too many parameters";
      return false;
    }
    std::size_t eq = pair.find('=');
    // Without an = the whole pair is the key and the value is empty. Only the first = splits, so
    // a=b=c has the value b=c.
    auto key = protocol::PercentDecode(pair.substr(0, eq), true);
    auto value = protocol::PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
    if (!key || !value) {
      *why = "parameter not percent-encoded";
      return false;
    }
    if (key->empty() || key->size() > MAX_KEY_BYTES || value->size() > MAX_VALUE_BYTES) {
      *why = "parameter name or value of a wrong size";
      return false;
    }
    if (!IsUtf8(*key) || !IsUtf8(*value)) {
      *why = "parameter not UTF-8";
      return false;
    }
    // Compared after decoding, so a and %61 are the same name. Without this check Find would
    // silently settle on the first of two values.
    if (Find(*out, *key)) {
      *why = "parameter given twice";
      return false;
    }
    out->emplace_back(std::move(*key), std::move(*value));
  }
  return true;
}

std::string Sha256Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), digest, &len, EVP_sha256(), nullptr);
  return protocol::LowerHex(digest, len);
}

// The one `now` serves the session's expiry, the timestamp's freshness and the nonce window, so
// the three agree within a call.
Verdict CheckSignedRequest(const IncomingRequest& req, Storage& storage, UnixSeconds now) {
  // 1. The bearer token names a live session.
  std::string_view auth = req.authorization ? std::string_view(*req.authorization) : std::string_view();
  // substr clamps the length, so a short or absent header compares unequal instead of throwing.
  if (auth.substr(0, protocol::kBearerPrefix.size()) != protocol::kBearerPrefix)
    return Refuse(protocol::kCodeBadToken, "missing token");
  std::string_view token = auth.substr(protocol::kBearerPrefix.size());
  if (!IsTokenText(token)) return Refuse(protocol::kCodeBadToken, "unknown token");
  std::string tokenHash = Sha256Hex(token);
  std::optional<Session> session = storage.FindSession(tokenHash, now);
  if (!session) return Refuse(protocol::kCodeBadToken, "unknown or expired token");

  // 2. Parameters: "pn" and "v" in the query; a POST's own parameters in a form body.
  std::string why;
  protocol::Params query, own;
  if (!ParseParams(req.query, &query, &why)) return Refuse(protocol::kCodeBadParameter, why);
  const std::string* pn = Find(query, protocol::kPackageParam);
  const std::string* v = Find(query, protocol::kVersionParam);
  if (!pn || !v) return Refuse(protocol::kCodeBadParameter, "missing pn or v");
  if (!IsNameText(*pn, 128)) return Refuse(protocol::kCodeBadParameter, "malformed pn");
  if (*v != protocol::kVersion) return Refuse(protocol::kCodeBadParameter, "unknown protocol version");
  if (req.method == "POST") {
    // Keys are unique and both pn and v were found, so a size of 2 means that nothing else is
    // there.
    if (query.size() != 2) return Refuse(protocol::kCodeBadParameter, "unexpected query parameter");
    if (!req.body.empty()) {
      // A prefix match, so a suffix such as "; charset=utf-8" is accepted.
      if (req.contentType.rfind(protocol::kFormContentType, 0) != 0)
        return Refuse(protocol::kCodeBadParameter, "body is not a form");
      if (!ParseParams(req.body, &own, &why)) return Refuse(protocol::kCodeBadParameter, why);
    }
  } else if (req.method == "GET") {
    // Copied, not moved: `query` has to stay whole for the signature below.
    for (const auto& p : query)
      if (p.first != protocol::kPackageParam && p.first != protocol::kVersionParam) own.push_back(p);
  } else {
    return Refuse(protocol::kCodeBadParameter, "unsupported method");
  }

  // 3. A fresh timestamp and a well-formed nonce.
  std::optional<std::int64_t> ts =
      req.timestamp ? protocol::ParseTimestamp(*req.timestamp) : std::optional<std::int64_t>();
  if (!ts) return Refuse(protocol::kCodeBadParameter, "missing or malformed ts");
  if (!req.nonce || !protocol::ParseNonce(*req.nonce)) return Refuse(protocol::kCodeBadParameter, "missing or malformed nc");
  if (!protocol::TimestampFresh(*ts, now)) return Refuse(protocol::kCodeStaleTimestamp, "stale timestamp");

  // 4. The signature over the query pairs (a POST's query holds only "pn" and "v").
  if (!req.signature || !IsLowerHex(*req.signature, 32)) return Refuse(protocol::kCodeBadSignature, "bad signature");
  std::string expected = protocol::Signature(*req.nonce, *req.timestamp, query, session->signingText);
  if (!protocol::SignatureEquals(expected, *req.signature)) return Refuse(protocol::kCodeBadSignature, "bad signature");

  // 5. The nonce, last, so that a refused request cannot use up a nonce. A timestamp may lie up to
  // one window ahead of the clock, so a pair stays replayable for two windows after it was seen.
  if (!storage.RememberNonce(session->playerId, *req.nonce, *ts, now, now - 2 * protocol::kTimestampWindowSeconds))
    return Refuse(protocol::kCodeReplayedNonce, "replayed nonce");

  Verdict ok;
  ok.code = protocol::kCodeSuccess;
  ok.playerId = session->playerId;
  ok.session = std::move(*session);
  ok.tokenHash = std::move(tokenHash);
  ok.params = std::move(own);
  return ok;
}

}  // namespace backend
