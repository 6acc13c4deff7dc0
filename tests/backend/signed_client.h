// A small signed client of the game server for its tests and benchmark: logs in, keeps the
// token and key, and sends signed GET and form POST calls the way the game does, with knobs
// to forge each part of a request.
#pragma once

#include <httplib.h>

#include <functional>
#include <random>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/clock.h"
#include "protocol/key_pieces.h"
#include "protocol/signing.h"
#include "protocol/url_encoding.h"
#include "protocol/wire.h"

namespace backend_test {

inline const std::string PACKAGE = "com.drovik.game";

struct Reply {
  int status = 0;    // HTTP status, 0 for a transport failure
  int code = -1;     // envelope code, -1 when the body is not an envelope
  std::string msg;
  nlohmann::json records;
  std::string tk, st, date;
};

struct Forge {
  std::int64_t tsOffset = 0;                // seconds added to the timestamp
  std::optional<std::string> nonce;         // a chosen "nc"
  std::optional<std::string> signature;     // a chosen "sg"
  std::optional<std::string> token;         // a chosen bearer token
  bool noHeaders = false;                   // send none of "Authorization", "ts", "nc", "sg"
  std::optional<std::string> rawQuery;      // the query text as it stands, instead of the encoded pairs
  std::optional<std::string> rawBody;       // the body as it stands
  std::optional<std::string> contentType;   // instead of the form type

  Forge& Ts(std::int64_t offset) { tsOffset = offset; return *this; }
  Forge& Nonce(std::string v) { nonce = std::move(v); return *this; }
  Forge& Signature(std::string v) { signature = std::move(v); return *this; }
  Forge& Token(std::string v) { token = std::move(v); return *this; }
  Forge& NoHeaders() { noHeaders = true; return *this; }
  Forge& Query(std::string v) { rawQuery = std::move(v); return *this; }
  Forge& Body(std::string v) { rawBody = std::move(v); return *this; }
  Forge& ContentType(std::string v) { contentType = std::move(v); return *this; }
};

class SignedClient {
 public:
  explicit SignedClient(int port, std::function<std::int64_t()> clock = [] { return protocol::UnixSecondsNow(); })
      : http_("127.0.0.1", port), clock_(std::move(clock)) {
    http_.set_keep_alive(true);
    http_.set_tcp_nodelay(true);  // a request written in pieces is not held back by Nagle's algorithm
    http_.set_read_timeout(10, 0);
    nonce_ = protocol::kNonceMin + static_cast<int>(std::random_device{}() % 700000u);
  }

  Reply Login(const std::string& code) {
    protocol::Params query{{"pn", PACKAGE}, {"v", std::string(protocol::kVersion)}, {"code", code}};
    httplib::Headers headers{{"dv", "test-device"}};
    auto res = http_.Post(("/login?" + protocol::EncodeParams(query)).c_str(), headers,
                          protocol::EncodeParams({{"code", code}}), std::string(protocol::kFormContentType).c_str());
    Reply r = Read(res);
    if (r.code == protocol::kCodeSuccess) {
      token = r.tk;
      std::string decoded;
      protocol::Base64Decode(r.st, decoded);
      key = protocol::JoinKeyPieces(decoded).key;
      keyText = protocol::SigningKeyText(key);
    }
    return r;
  }

  Reply Get(const std::string& path, const protocol::Params& own = {}, const Forge& f = {}) {
    protocol::Params query{{"pn", PACKAGE}, {"v", std::string(protocol::kVersion)}};
    query.insert(query.end(), own.begin(), own.end());
    std::string q = f.rawQuery ? *f.rawQuery : protocol::EncodeParams(query);
    auto res = http_.Get((path + "?" + q).c_str(), Headers(query, f));
    return Read(res);
  }

  Reply Post(const std::string& path, const protocol::Params& body = {}, const Forge& f = {}) {
    protocol::Params query{{"pn", PACKAGE}, {"v", std::string(protocol::kVersion)}};
    std::string q = f.rawQuery ? *f.rawQuery : protocol::EncodeParams(query);
    std::string b = f.rawBody ? *f.rawBody : protocol::EncodeParams(body);
    auto res = http_.Post((path + "?" + q).c_str(), Headers(query, f), b,
                          f.contentType ? f.contentType->c_str() : std::string(protocol::kFormContentType).c_str());
    return Read(res);
  }

  // Adopts a token the server rotated in.
  void Adopt(const Reply& r) {
    if (!r.tk.empty()) token = r.tk;
  }

  httplib::Client& Http() { return http_; }

  std::string token, key, keyText;
  std::string lastNonce, lastTimestamp, lastSignature;

 private:
  httplib::Headers Headers(const protocol::Params& query, const Forge& f) {
    if (f.noHeaders) return {};
    nonce_ = nonce_ + 1 >= protocol::kNonceMax ? protocol::kNonceMin : nonce_ + 1;
    lastNonce = f.nonce ? *f.nonce : protocol::NonceText(nonce_);
    lastTimestamp = protocol::TimestampText(clock_() + f.tsOffset);
    lastSignature = f.signature ? *f.signature : protocol::Signature(lastNonce, lastTimestamp, query, keyText);
    return {{"ts", lastTimestamp},
            {"nc", lastNonce},
            {"sg", lastSignature},
            {"Authorization", std::string(protocol::kBearerPrefix) + (f.token ? *f.token : token)}};
  }

  static Reply Read(const httplib::Result& res) {
    Reply r;
    if (!res) return r;
    r.status = res->status;
    r.tk = res->get_header_value("tk");
    r.st = res->get_header_value("st");
    r.date = res->get_header_value("Date");
    auto j = nlohmann::json::parse(res->body, nullptr, false);
    if (j.is_object() && j.contains("code") && j["code"].is_number_integer()) {
      r.code = j["code"].get<int>();
      r.msg = j.value("msg", "");
      r.records = j.value("records", nlohmann::json());
    }
    return r;
  }

  httplib::Client http_;
  std::function<std::int64_t()> clock_;
  int nonce_ = protocol::kNonceMin;
};

}  // namespace backend_test
