// A request as the reference server receives it, before any endpoint sees it: the input is
// split at line breaks into method, query, body, content type, and the "Authorization", "ts",
// "nc" and "sg" headers (a missing line is a missing header). The check must answer one of
// its codes, and what it passes on must be decoded UTF-8 pairs within the limits.
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "backend/endpoints.h"
#include "backend/request_check.h"
#include "backend/sqlite_storage.h"
#include "protocol/key_pieces.h"
#include "protocol/signing.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

constexpr backend::UnixSeconds NOW = 1798000000;

// One database with one live session ("Bearer fuzz-token"), for the whole run.
backend::SqliteStorage& Storage() {
  static std::unique_ptr<backend::SqliteStorage> s = [] {
    auto dir = std::filesystem::temp_directory_path() / ("drovik-fuzz-backend-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    auto storage = backend::SqliteStorage::Open((dir / "fuzz.sqlite").string(), &error);
    if (!storage) fuzz::Fail(error.c_str(), __FILE__, __LINE__);
    std::int64_t player = storage->FindOrCreatePlayer("fuzz-player", NOW);
    storage->StartSession(player, backend::Sha256Hex("fuzz-token"), protocol::SigningKeyText("fuzzkey"), NOW,
                          NOW + 86400);
    return storage;
  }();
  return *s;
}

void CheckPairs(const protocol::Params& pairs) {
  FUZZ_CHECK(pairs.size() <= backend::MAX_PARAMS);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    FUZZ_CHECK(!pairs[i].first.empty() && pairs[i].first.size() <= backend::MAX_KEY_BYTES);
    FUZZ_CHECK(pairs[i].second.size() <= backend::MAX_VALUE_BYTES);
    FUZZ_CHECK(backend::IsUtf8(pairs[i].first) && backend::IsUtf8(pairs[i].second));
    for (std::size_t j = 0; j < i; ++j) FUZZ_CHECK(pairs[j].first != pairs[i].first);
  }
}

}  // namespace

DROVIK_FUZZ_TARGET(backend_request) {
  fuzz::QuietLogs();
  std::string text = fuzz::Text(data, size);
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  auto line = [&](std::size_t i) -> std::optional<std::string> {
    if (i < lines.size()) return lines[i];
    return std::nullopt;
  };
  backend::IncomingRequest req;
  req.method = line(0).value_or("GET");
  req.query = line(1).value_or("");
  req.body = line(2).value_or("");
  req.contentType = line(3).value_or("");
  req.authorization = line(4);
  req.timestamp = line(5);
  req.nonce = line(6);
  req.signature = line(7);
  // A signature of "*" becomes the request's correct one, so that mutated
  // requests still reach the checks after the signature.
  if (req.signature == "*" && req.nonce && req.timestamp) {
    protocol::Params query;
    std::string why;
    if (backend::ParseParams(req.query, &query, &why))
      req.signature = protocol::Signature(*req.nonce, *req.timestamp, query, protocol::SigningKeyText("fuzzkey"));
  }

  backend::Verdict v = backend::CheckSignedRequest(req, Storage(), NOW);
  FUZZ_CHECK(v.code == protocol::kCodeSuccess || (v.code >= protocol::kCodeBadSignature && v.code <= protocol::kCodeBadToken));
  FUZZ_CHECK(v.ok() || !v.msg.empty());
  if (v.ok()) {
    FUZZ_CHECK(v.playerId > 0);
    // A request passes once: the same nonce and timestamp again are a replay.
    FUZZ_CHECK(backend::CheckSignedRequest(req, Storage(), NOW).code == protocol::kCodeReplayedNonce);
    CheckPairs(v.params);
    for (const backend::Endpoint& e : backend::Endpoints()) backend::CheckParams(e, v.params);
  }
  protocol::Params pairs;
  std::string why;
  if (backend::ParseParams(text, &pairs, &why)) {
    CheckPairs(pairs);
    for (const backend::Endpoint& e : backend::Endpoints()) backend::CheckParams(e, pairs);
  } else {
    FUZZ_CHECK(!why.empty());
  }
  return 0;
}
