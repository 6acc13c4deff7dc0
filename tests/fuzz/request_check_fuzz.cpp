// The reference server's check of a signed request: the input's lines are
// the method, query, body, content type, Authorization, ts, nc and sign
// (a missing line is an absent header; a sign of "*" is replaced by the
// request's correct signature, so the checks after it are reached). Any
// request is answered with a code; one that passes passes only once.
#include <sstream>
#include <vector>

#include "backend/request_check.h"
#include "backend/sqlite_storage.h"
#include "protocol/signing.h"
#include "tests/fuzz/fuzz_target.h"

namespace {
constexpr backend::UnixSeconds kNow = 1766550000;
const std::string kToken = "fuzztoken";
const std::string kSigningText = "c2VjcmV0";

backend::Storage& Store() {
  static std::unique_ptr<backend::SqliteStorage> store = [] {
    std::string error;
    auto s = backend::SqliteStorage::Open(":memory:", &error);
    std::int64_t player = s->FindOrCreatePlayer(backend::Sha256Hex("fuzz-player"), kNow);
    s->StartSession(player, backend::Sha256Hex(kToken), kSigningText, kNow, kNow + 86400);
    return s;
  }();
  return *store;
}
}  // namespace

DROVIK_FUZZ_TARGET(request_check) {
  fuzz::QuietLogs();
  std::vector<std::string> lines;
  std::istringstream in(fuzz::Text(data, size));
  for (std::string line; std::getline(in, line) && lines.size() < 8;) lines.push_back(line);
  auto line = [&](size_t i) { return i < lines.size() ? std::optional<std::string>(lines[i]) : std::nullopt; };
  backend::IncomingRequest req;
  req.method = line(0).value_or("");
  req.query = line(1).value_or("");
  req.body = line(2).value_or("");
  req.contentType = line(3).value_or("");
  req.authorization = line(4);
  req.timestamp = line(5);
  req.nonce = line(6);
  req.signature = line(7);
  protocol::Params query;
  std::string why;
  bool parsed = backend::ParseParams(req.query, &query, &why);
  if (!parsed) FUZZ_CHECK(!why.empty());
  if (req.signature == "*" && parsed && req.nonce && req.timestamp)
    req.signature = protocol::Signature(*req.nonce, *req.timestamp, query, kSigningText);

  backend::Verdict v = backend::CheckSignedRequest(req, Store(), kNow);
  if (std::getenv("DROVIK_FUZZ_LOG")) std::fprintf(stderr, "request_check: %d %s\n", v.code, v.msg.c_str());
  if (v.ok()) {
    FUZZ_CHECK(parsed && v.session.signingText == kSigningText);
    for (auto& [key, value] : v.params)
      FUZZ_CHECK(!key.empty() && backend::IsUtf8(key) && backend::IsUtf8(value) && value.size() <= backend::MAX_VALUE_BYTES);
    FUZZ_CHECK(backend::CheckSignedRequest(req, Store(), kNow).code == backend::CODE_REPLAYED_NONCE);
  } else {
    FUZZ_CHECK(!v.msg.empty());
  }
  return 0;
}
