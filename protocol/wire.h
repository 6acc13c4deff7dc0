// The game server's wire format, shared by the game client and the reference
// backend so that both sides build and check requests the same way.
//
// Requests
//   GET  <base><path>?pn=<package>&v=V1.0[&<caller's pairs in their order>]
//   POST <base><path>?pn=<package>&v=V1.0        body: the caller's pairs, form-encoded
//   Every value in the query string and in a form body is percent-encoded
//   (RFC 3986 unreserved characters stay as they are); a peer decodes them
//   back to the plain values before checking anything.
//
// Signature (every request except the login POST)
//   signed text = "nonce=" + nc + "&timestamp=" + ts + "&"
//                 + every query pair sorted by key, each written key=value&
//                 + "key=" + the signing-key text
//   sg = the 32 lowercase hexadecimal digits of the MD5 of the signed text.
//   The pairs are the plain (decoded) query-string values; a POST body is not
//   signed, so a POST is signed over "pn" and "v" only. The signing-key text
//   is the Base64 of the key assembled from the login reply (see
//   key_pieces.h); before any login it is empty and the text ends in "key=".
//
// Request headers
//   "ts"  seconds since 1970-01-01 UTC, decimal          (signed requests)
//   "nc"  six decimal digits, 100000 to 899999           (signed requests)
//   "sg"  the signature                                  (signed requests)
//   "Authorization"  "Bearer " + token ("Bearer " alone before a login)
//   "dv"  device identifier                              (login POST only)
//   "Content-Type"  form type on POST, JSON type on GET
//
// Replies: HTTP 200 with a JSON envelope {"code": int, "msg": text,
// "records": any}; 6000 is success. Refusals travel as envelope codes
// (8001 to 8005) because the client treats every status of 400 or above as a
// transport failure and sends the call again. Reply headers: "tk" a fresh
// bearer token, "st" (login only) the Base64 key pieces, "Date" the server
// time as an HTTP date.
#pragma once
#include <cstdint>
#include <string_view>

namespace protocol {

inline constexpr std::string_view kVersion = "V1.0";
inline constexpr std::string_view kPackageParam = "pn";
inline constexpr std::string_view kVersionParam = "v";
inline constexpr std::string_view kLoginPath = "/login";
inline constexpr std::string_view kLoginCodeParam = "code";

inline constexpr std::string_view kHeaderTimestamp = "ts";
inline constexpr std::string_view kHeaderNonce = "nc";
inline constexpr std::string_view kHeaderSignature = "sg";
inline constexpr std::string_view kHeaderAuthorization = "Authorization";
inline constexpr std::string_view kHeaderDevice = "dv";
inline constexpr std::string_view kHeaderToken = "tk";
inline constexpr std::string_view kHeaderKeyPieces = "st";
inline constexpr std::string_view kHeaderDate = "Date";
inline constexpr std::string_view kBearerPrefix = "Bearer ";

inline constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";
inline constexpr std::string_view kJsonContentType = "application/json;charset=utf-8";

// Nonces are drawn uniformly from [kNonceMin, kNonceMax).
inline constexpr int kNonceMin = 100000;
inline constexpr int kNonceMax = 900000;
// A timestamp further than this from the server clock, either way, is stale;
// a nonce is remembered for the same window.
inline constexpr int64_t kTimestampWindowSeconds = 300;

// Envelope codes.
inline constexpr int kCodeSuccess = 6000;
inline constexpr int kCodeBadSignature = 8001;
inline constexpr int kCodeStaleTimestamp = 8002;
inline constexpr int kCodeReplayedNonce = 8003;
inline constexpr int kCodeBadParameter = 8004;
inline constexpr int kCodeBadToken = 8005;  // the client logs in again on this one

}  // namespace protocol
