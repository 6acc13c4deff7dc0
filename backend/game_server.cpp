/*
 * Turns HTTP requests into calls on the endpoint table and wraps their results in a JSON envelope.
 * The gate reads connections and bodies, cpp-httplib routes whole requests, and Impl's methods
 * authenticate the caller, build a Call and run the handler. Login creates the session that later
 * signed calls are checked against; the proof route reads its own body, and the ad callback relies
 * on the network's key. Thread-local values carry each request's outcome to the log line. Bind has
 * to succeed before Run or Start, and Stop waits until Run has returned.
 */
#include "backend/game_server.h"

#include <httplib.h>
#include <openssl/rand.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "backend/ad_endpoints.h"
#include "backend/endpoints.h"
#include "backend/http_gate.h"
#include "backend/proof_endpoints.h"
#include "backend/proof_gate.h"
#include "backend/replay_proof.h"
#include "backend/request_check.h"
#include "protocol/clock.h"
#include "protocol/key_pieces.h"
#include "protocol/wire.h"

namespace backend {

namespace fs = std::filesystem;

namespace {

// What the request thread knows about the request it is serving, for its log line.
thread_local std::chrono::steady_clock::time_point t_start;
// Zero means no envelope was written, as for a resource or a bare 413; the log line then leaves
// the code out.
thread_local int t_code = 0;
// Stays zero until the caller is identified, so a request refused before that is logged without a
// player.
thread_local std::int64_t t_player = 0;

// Draws random bytes and maps each to a letter or digit. It throws when the generator fails, so no
// token is made from the zero bytes the string starts with.
std::string RandomText(std::size_t length) {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string bytes(length, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(length)) != 1)
    throw std::runtime_error("no randomness");
  // The array also holds a terminating zero, hence 62 and not sizeof. Bytes 248 to 255 wrap round
  // to A to H, so those eight come up 5 times in 256 and the others 4 times.
  for (char& c : bytes) c = ALPHABET[static_cast<unsigned char>(c) % 62];  // 62 * 4 = 248: a slight bias, harmless here
  return bytes;
}

// Formats a time in the fixed HTTP form, always in GMT. The day and month names come from tables
// rather than strftime, so the process locale cannot change them.
std::string HttpDate(UnixSeconds t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  static const char* const DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[64];
  // tm_year counts from 1900 and tm_mon from 0, so January 2024 is held as 124 and 0.
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", DAYS[tm.tm_wday], tm.tm_mday,
                MONTHS[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// Printable ASCII only, so that a path cannot forge log lines.
std::string LogSafe(std::string_view s) {
  std::string out;
  // At most 200 input bytes are taken. An escaped byte grows to four characters (a newline becomes
  // \x0a), so the result can reach 800.
  for (char ch : s.substr(0, 200)) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f) {
      out += ch;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

// Returns views of string literals, so the result outlives the local extension. The match is
// case-sensitive: ".PNG" gets the general binary type.
std::string_view ContentTypeOf(const fs::path& p) {
  std::string ext = p.extension().string();
  if (ext == ".json") return "application/json";
  if (ext == ".xml") return "application/xml";
  if (ext == ".png") return "image/png";
  if (ext == ".ogg") return "audio/ogg";
  if (ext == ".wav") return "audio/wav";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

// Lives on the heap behind impl_, because the route and gate lambdas keep a reference to it.
// Storage is held by reference and must outlive the server.
struct GameServer::Impl {
  Storage& storage;
  EconomyRules rules;
  ServerConfig config;
  GateHttp http;
  // Declared after http so that it is destroyed first, since it is built around that object.
  std::unique_ptr<HttpGate> gate;
  // Empty until Bind fills in the canonical folder; Resource compares canonical paths against it.
  fs::path resourceRoot;
  // Must stay declared after config: members are initialised in declaration order, and its limits
  // are read from config.
  ProofGate proofGate;

  Impl(Storage& s, EconomyRules r, ServerConfig c)
      : storage(s), rules(std::move(r)), config(std::move(c)), proofGate(config.proofLimits) {}

  UnixSeconds Now() const { return config.clock ? config.clock() : protocol::UnixSecondsNow(); }
  // The shifted clock reaches only the handlers, as Call's now and day. Sessions, signatures and
  // the Date header stay on Now().
  UnixSeconds EconomyNow(UnixSeconds now) const { return config.economyClockShift ? now + config.economyClockShift() : now; }

  // Refusals also go out with HTTP status 200; the game reads the outcome from "code". The text in
  // msg and records must be valid UTF-8, because dump() throws on anything else.
  void Envelope(httplib::Response& res, int code, const std::string& msg, const nlohmann::ordered_json& records,
                UnixSeconds now) {
    t_code = code;
    nlohmann::ordered_json body{{"code", code}, {"msg", msg}, {"records", records}};
    res.status = 200;
    res.set_header("Date", HttpDate(now));
    res.set_content(body.dump(), "application/json;charset=utf-8");
  }

  // Gathers what CheckSignedRequest needs. The query is cut from the raw target at the first "?",
  // so it keeps the escapes the caller sent instead of the library's decoded parameters.
  IncomingRequest Incoming(const httplib::Request& req) {
    IncomingRequest in;
    in.method = req.method;
    std::size_t q = req.target.find('?');
    if (q != std::string::npos) in.query = req.target.substr(q + 1);
    in.body = req.body;
    in.contentType = req.get_header_value("Content-Type");
    // An absent header stays nullopt, which the check can tell apart from one sent empty.
    auto header = [&](std::string_view name) -> std::optional<std::string> {
      std::string key(name);
      if (!req.has_header(key)) return std::nullopt;
      return req.get_header_value(key);
    };
    in.authorization = header(protocol::kHeaderAuthorization);
    in.timestamp = header(protocol::kHeaderTimestamp);
    in.nonce = header(protocol::kHeaderNonce);
    in.signature = header(protocol::kHeaderSignature);
    return in;
  }

  // Checks the form and the version, finds or creates the player for the code, then opens a
  // session with a new token and signing key. All checks come before the first write to storage.
  void Login(const httplib::Request& req, httplib::Response& res) {
    UnixSeconds now = Now();
    if (req.method != "POST") return Envelope(res, protocol::kCodeBadParameter, "use POST", nullptr, now);
    IncomingRequest in = Incoming(req);
    protocol::Params query, body;
    std::string why;
    // An empty body is accepted because the code may come in the query instead.
    if (!ParseParams(in.query, &query, &why) || (!in.body.empty() && !ParseParams(in.body, &body, &why)))
      return Envelope(res, protocol::kCodeBadParameter, why, nullptr, now);
    auto find = [](const protocol::Params& p, std::string_view k) -> const std::string* {
      for (const auto& [key, value] : p)
        if (key == k) return &value;
      return nullptr;
    };
    const std::string* v = find(query, protocol::kVersionParam);
    const std::string* pn = find(query, protocol::kPackageParam);
    if (!pn || !IsNameText(*pn, 128) || !v || *v != protocol::kVersion)
      return Envelope(res, protocol::kCodeBadParameter, "missing pn or v", nullptr, now);
    const std::string* code = find(body, protocol::kLoginCodeParam);
    // The body's code wins when both places carry one.
    if (!code) code = find(query, protocol::kLoginCodeParam);
    if (!code || !IsNameText(*code, 256)) return Envelope(res, protocol::kCodeBadParameter, "missing or malformed code", nullptr, now);

    // Development mode: the code itself names the player; one code, one player.
    std::int64_t player = storage.FindOrCreatePlayer(Sha256Hex("wechat:" + *code), now);
    // 43 characters out of 62 give about 256 bits. Storage receives only the hash; the plain token
    // goes to the game in a header.
    std::string token = RandomText(43);
    std::array<std::string, 6> pieces;
    for (auto& p : pieces) p = RandomText(6);
    static constexpr std::array<std::string_view, 3> SELECTORS{"a", "b", "c"};
    unsigned char pick = 0;
    RAND_bytes(&pick, 1);
    std::string key;
    // Fills key as well as returning the text. The session keeps the signing form of key, while
    // the game gets only the text, from which it must rebuild the key.
    std::string text = protocol::ComposeKeyPieces(pieces, SELECTORS[pick % 3], key);
    storage.StartSession(player, Sha256Hex(token), protocol::SigningKeyText(key), now,
                         now + config.tokenLifetimeSeconds);
    t_player = player;
    res.set_header(std::string(protocol::kHeaderToken), token);
    res.set_header(std::string(protocol::kHeaderKeyPieces), protocol::Base64Encode(text));
    // These fields stay empty in the body; the real token and key pieces travel in the two headers
    // set above.
    Envelope(res, protocol::kCodeSuccess, "success",
             {{"token", ""}, {"secret", ""}, {"s1", ""}, {"s2", ""}, {"s3", ""}, {"s4", ""}, {"s5", ""}, {"s6", ""}},
             now);
  }

  // Runs one table endpoint: method, size, signature, parameters, token rotation, then the
  // handler. Parameters are judged after the signature, so only an authenticated caller is told
  // what is wrong with them.
  void Serve(const Endpoint& endpoint, const httplib::Request& req, httplib::Response& res) {
    UnixSeconds now = Now();
    if (req.method != endpoint.method)
      return Envelope(res, protocol::kCodeBadParameter, "use " + std::string(endpoint.method), nullptr, now);
    // The transport takes proof-sized bodies while proofs are on; every other call keeps its cap.
    if (req.body.size() > config.maxBodyBytes) {
      res.status = 413;
      return;
    }
    Verdict verdict = CheckSignedRequest(Incoming(req), storage, now);
    if (!verdict.ok()) return Envelope(res, verdict.code, verdict.msg, nullptr, now);
    t_player = verdict.playerId;
    std::string problem = CheckParams(endpoint, verdict.params);
    if (!problem.empty()) return Envelope(res, protocol::kCodeBadParameter, problem, nullptr, now);

    // Replaces an ageing token on an accepted call. With a rotation age of 3600, a token issued at
    // 1000 is replaced by the first such call at 4600 or later. The grace period is passed along
    // for the old token, as requests already under way may still carry it.
    if (now - verdict.session.issuedAt >= config.tokenRotateSeconds) {
      std::string fresh = RandomText(43);
      storage.RotateToken(verdict.tokenHash, Sha256Hex(fresh), now, now + config.tokenLifetimeSeconds,
                          now + config.tokenGraceSeconds);
      res.set_header(std::string(protocol::kHeaderToken), fresh);
    }
    const UnixSeconds economyNow = EconomyNow(now);
    // Call keeps a reference to verdict.params, so verdict must outlive it.
    Call call{storage, rules, verdict.playerId, verdict.params, economyNow, rules.Day(economyNow), config.proofs,
              config.adNetworkKey};
    Reply reply = endpoint.handler(call);
    Envelope(res, reply.code, reply.msg, reply.records, now);
  }

  // "/replay/proof": signed like every call (token, "pn" and "v", timestamp, signature, nonce);
  // its body is the proof itself, not a form. Nothing of the body is read before the caller has
  // been authenticated and has a place in the proof gate; then its first line, whose ticket must
  // be the caller's, and only then the log, up to the size the ticket allows.
  void Proof(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* body) {
    UnixSeconds now = Now();
    // A body left unread must not be taken for the next request on the connection.
    auto unread = [&](int code, const std::string& msg) {
      res.set_header("Connection", "close");
      Envelope(res, code, msg, nullptr, now);
    };
    if (req.method != "POST") return unread(protocol::kCodeBadParameter, "use POST");
    IncomingRequest in = Incoming(req);
    // The signature is checked without body or content type, since the body has not been read at
    // this point.
    in.body.clear();
    in.contentType.clear();
    Verdict verdict = CheckSignedRequest(in, storage, now);
    if (!verdict.ok()) return unread(verdict.code, verdict.msg);
    t_player = verdict.playerId;
    if (!config.proofs) return unread(CODE_PROOFS_OFF, "replay proofs are off on this server");
    // Kept in a local until the function returns, so the place spans the whole of the reading and
    // the final check.
    ProofGate::Place place = proofGate.Enter(verdict.playerId);
    if (!place.ok())
      return unread(place.code(), place.code() == CODE_PROOF_IN_FLIGHT
                                      ? "a proof of yours is being checked; send the next one after its answer"
                                      : "the verifiers are busy; send the proof again in a moment");
    const UnixSeconds economyNow = EconomyNow(now);
    Call call{storage, rules, verdict.playerId, verdict.params, economyNow, rules.Day(economyNow), config.proofs,
              config.adNetworkKey};
    ProofIntake intake(call);
    if (req.is_multipart_form_data()) return unread(CODE_PROOF_REFUSED, "a proof is sent as it stands, not as a form");
    // A chunked body declares no length and skips this early refusal; its size is then left to
    // Take as the pieces arrive.
    if (req.has_header("Content-Length")) {
      // Kept at 64 bits until it has been compared, so a huge value cannot shrink in the cast to
      // size_t and pass.
      std::uint64_t declared = req.get_header_value<std::uint64_t>("Content-Length");
      if (declared > intake.Allowed())
        return unread(CODE_PROOF_REFUSED, "the proof is larger than " + std::to_string(intake.Allowed()) + " bytes");
      intake.Expect(static_cast<std::size_t>(declared));
    }
    bool whole = true;
    if (body) {
      // When Take returns false the reader stops and whole becomes false. The rest of the body is
      // then still on the connection, which is why it is closed below.
      whole = (*body)([&](const char* data, std::size_t size) { return intake.Take({data, size}); });
    } else {
      intake.Take(req.body);
    }
    // Called even after a read that was cut short, so the intake itself words the answer.
    Reply reply = intake.Finish();
    if (!whole) res.set_header("Connection", "close");
    if (reply.code != protocol::kCodeSuccess && config.log)
      config.log("proof refused, player=" + std::to_string(verdict.playerId) + ": " + LogSafe(reply.msg));
    Envelope(res, reply.code, reply.msg, reply.records, now);
  }

  // The ad network's confirmation of a watched video: not a player's call (it is not signed with a
  // player's key) but signed with the network's own.
  void AdCallback(const httplib::Request& req, httplib::Response& res) {
    UnixSeconds now = Now();
    if (!config.adNetworkKey)
      return Envelope(res, CODE_AD_CONFIRMATION_REFUSED, "this server takes no video confirmations", nullptr, now);
    std::size_t q = req.target.find('?');
    // The network's query is passed on as raw bytes, or as an empty view when the target has no
    // "?". The time is the real clock, without the economy shift.
    Reply reply = ReceiveAdConfirmation(storage, *config.adNetworkKey,
                                        q == std::string::npos ? std::string_view() : std::string_view(req.target).substr(q + 1), now);
    if (reply.code != protocol::kCodeSuccess && config.log) config.log("video confirmation refused: " + LogSafe(reply.msg));
    Envelope(res, reply.code, reply.msg, nullptr, now);
  }

  // What each route may carry in its body. Only the proof route takes more than a form, and
  // only from a player whose token names a live session (AdmitsLargeBody); Proof reads that
  // body itself, after its own checks.
  BodyRule BodyRuleOf(const RequestHead& head) const {
    // 16384 bytes, for login, the identity check and paths found in no table. The proof route's
    // larger figure falls to 0 when proofs are off, and must agree with the payload cap set in the
    // constructor.
    static constexpr std::size_t SMALL = 16 * 1024;
    if (head.path == kProofPath)
      return {config.maxBodyBytes, config.proofs ? std::max(config.maxBodyBytes, MAX_PROOF_BYTES + 64 * 1024) : 0, true};
    if (head.path == protocol::kLoginPath || head.path == kIdentityCheckPath) return {SMALL, 0};
    for (const Endpoint& e : Endpoints())
      if (head.path == e.path) return {config.maxBodyBytes, 0};
    return {SMALL, 0};
  }

  // Decides from the head alone, before the body is read. It checks neither signature nor nonce,
  // so Proof still has to run the full check. The token's length is bounded before it is hashed.
  bool AdmitsLargeBody(const RequestHead& head) {
    const std::string* auth = head.Header(protocol::kHeaderAuthorization);
    if (head.path != kProofPath || !auth || auth->rfind(protocol::kBearerPrefix, 0) != 0) return false;
    std::string token = auth->substr(protocol::kBearerPrefix.size());
    if (token.empty() || token.size() > MAX_TOKEN_BYTES) return false;
    return storage.FindSession(Sha256Hex(token), Now()).has_value();
  }

  void Resource(const httplib::Request& req, httplib::Response& res) {
    std::string rel = req.matches.size() > 1 ? req.matches[1].str() : std::string();
    std::error_code ec;
    // Resolves links and ".." but tolerates a missing file, which the regular-file test below
    // turns into a 404. An absolute rel replaces the root in the join, so the comparison must be
    // made on the result.
    fs::path target = fs::weakly_canonical(resourceRoot / fs::path(rel), ec);
    // The canonical path must lie inside the folder: no "..", no absolute path, no link out.
    auto [rootEnd, targetAt] = std::mismatch(resourceRoot.begin(), resourceRoot.end(), target.begin(), target.end());
    // The comparison goes by path component, not by character: with root /srv/res, the target
    // /srv/res2/x differs at the third name and is refused, though its text starts the same.
    bool inside = !ec && rel.find('\0') == std::string::npos && rootEnd == resourceRoot.end();
    if (!inside || !fs::is_regular_file(target, ec)) {
      res.status = 404;
      return;
    }
    std::ifstream in(target, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    // Catches a file that could not be opened. An empty file sets the fail bit on data, not on in,
    // so it is still answered with 200 and no content.
    if (!in) {
      res.status = 404;
      return;
    }
    res.status = 200;
    res.set_header("Date", HttpDate(Now()));
    res.set_content(data.str(), std::string(ContentTypeOf(target)));
  }
};

// Wires the gate, hooks and routes together without opening a port; Bind does that.
GameServer::GameServer(Storage& storage, EconomyRules rules, ServerConfig config)
    : impl_(std::make_unique<Impl>(storage, std::move(rules), std::move(config))) {
  Impl& m = *impl_;
  // Connections, heads and bodies are read by the gate (backend/http_gate.h); cpp-httplib routes
  // requests that arrived whole. Its own payload cap stays as a second line behind the gate's.
  m.http.set_keep_alive_max_count(100000);
  m.http.set_keep_alive_timeout(static_cast<time_t>(m.config.gate.idleSeconds));
  // Must be no lower than the largest body BodyRuleOf allows, or the library would refuse proofs
  // the gate had let through.
  m.http.set_payload_max_length(m.config.proofs ? std::max(m.config.maxBodyBytes, MAX_PROOF_BYTES + 64 * 1024)
                                                : m.config.maxBodyBytes);
  GateLimits limits = m.config.gate;
  // A configured count of zero or less becomes one thread.
  limits.threads = std::max(1, m.config.threads);
  m.gate = std::make_unique<HttpGate>(
      m.http, limits, [&m](const RequestHead& head) { return m.BodyRuleOf(head); },
      [&m](const RequestHead& head) { return m.AdmitsLargeBody(head); },
      [] {
        t_start = std::chrono::steady_clock::now();
        t_code = 0;
        t_player = 0;
      },
      m.config.log);

  // Threads serve many requests, so the values are cleared again here; otherwise a resource
  // request could be logged with the previous caller's player. Unhandled lets normal routing go
  // on.
  m.http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    t_start = std::chrono::steady_clock::now();
    t_code = 0;
    t_player = 0;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  m.http.set_logger([&m](const httplib::Request& req, const httplib::Response& res) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t_start).count();
    // The observer gets seconds: 1500 microseconds are passed as 0.0015.
    if (m.config.observe) m.config.observe(req.path, res.status, t_code, static_cast<double>(us) / 1e6);
    if (!m.config.log) return;
    // Method, path (never the query, which can hold the login code), outcome, player and time.
    std::string line = LogSafe(req.method) + " " + LogSafe(req.path) + " " + std::to_string(res.status);
    if (t_code) line += " code=" + std::to_string(t_code);
    if (t_player) line += " player=" + std::to_string(t_player);
    line += " " + std::to_string(us) + "us";
    m.config.log(line);
  });
  // Rethrows to learn the type; anything not derived from std::exception keeps "unknown error".
  // The detail goes to the log only, and the game gets a fixed text.
  m.http.set_exception_handler([&m](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown error";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    if (m.config.log) m.config.log("error: " + LogSafe(what));
    // The call's transaction was rolled back: a refusal the game shows, never a half-done call.
    m.Envelope(res, CODE_SERVER_ERROR, "server error, try again later", nullptr, m.Now());
  });

  m.http.Post(std::string(protocol::kLoginPath), [&m](const httplib::Request& q, httplib::Response& s) { m.Login(q, s); });
  // GET is routed too, so that it gets the "use POST" envelope instead of a bare 404.
  m.http.Get(std::string(protocol::kLoginPath), [&m](const httplib::Request& q, httplib::Response& s) { m.Login(q, s); });
  for (const Endpoint& e : Endpoints()) {
    // Captures the table entry by reference, so the vector behind Endpoints() must stay unchanged
    // while the server lives. Both methods are routed, and Serve refuses the wrong one.
    auto handler = [&m, &e](const httplib::Request& q, httplib::Response& s) { m.Serve(e, q, s); };
    m.http.Get(std::string(e.path), handler);
    m.http.Post(std::string(e.path), handler);
  }
  // The content-reader form makes the library leave the body unread until Proof asks for it.
  m.http.Post(std::string(kProofPath),
              [&m](const httplib::Request& q, httplib::Response& s, const httplib::ContentReader& body) {
                m.Proof(q, s, &body);
              });
  m.http.Get(std::string(kProofPath), [&m](const httplib::Request& q, httplib::Response& s) { m.Proof(q, s, nullptr); });
  m.http.Get(std::string(kAdCallbackPath), [&m](const httplib::Request& q, httplib::Response& s) { m.AdCallback(q, s); });
  m.http.Post(kIdentityCheckPath, [&m](const httplib::Request& q, httplib::Response& s) {
    ServeIdentityCheck(m.config.identity, q, s);
  });
  if (!m.config.resourceDir.empty())
    m.http.Get("/res/(.*)", [&m](const httplib::Request& q, httplib::Response& s) { m.Resource(q, s); });
  // Comes last: the library takes the first matching route, so an extra one cannot displace those
  // above.
  if (m.config.extraRoutes) m.config.extraRoutes(m.http);
}

// The thread uses impl_, so it must be finished before the members go. Destroying a joinable
// std::thread would also end the process.
GameServer::~GameServer() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

// Resolves the resource folder, then opens the port. On failure it returns false with the reason
// in error, which must not be null.
bool GameServer::Bind(std::string* error) {
  Impl& m = *impl_;
  if (!m.config.resourceDir.empty()) {
    std::error_code ec;
    // Targets are compared after their links are resolved, so the root must be resolved as well; a
    // linked folder would otherwise match none of its own files.
    m.resourceRoot = fs::canonical(m.config.resourceDir, ec);
    if (ec || !fs::is_directory(m.resourceRoot)) {
      *error = "resource folder " + m.config.resourceDir + " does not exist";
      return false;
    }
  }
  if (!m.gate->Bind(m.config.host, m.config.port, error)) return false;
  port_ = m.gate->Port();
  return true;
}

// Blocks while serving. running_ is raised before stopRequested_ is read, and Stop does the
// reverse, so one of the two sees the other. A stop that came first gives true without serving;
// nothing here clears the flag, so a stopped server does not serve again.
bool GameServer::Run() {
  running_ = true;
  bool ok = true;
  if (!stopRequested_) ok = impl_->gate->Run();
  running_ = false;
  return ok;
}

// Run's result is dropped here. Call it at most once: assigning over a thread that is still
// joinable ends the process.
void GameServer::Start() {
  thread_ = std::thread([this] { Run(); });
}

// Returns once Run has left the gate. The thread inside Run must not call it, as it would wait for
// itself.
void GameServer::Stop() {
  stopRequested_ = true;
  // Run() may be just about to serve: the gate then sees the stop as it starts.
  impl_->gate->Stop();
  while (running_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace backend
