/*
 * Sends signed GET and POST calls to the game server as coroutines and turns the outcome into a
 * callback. A call is signed first, built into an engine request, awaited, and then HandleReply
 * stores what the headers carry before it parses the body. That order matters because the token
 * and signing key saved from one reply are what the next call reads back from the preference store
 * to sign itself. The retry budget, the server time and the last header values are shared by the
 * calls in flight. GetAuthentication stands apart: it sends no signature and reads no reply
 * headers.
 */
#include "game/server/web_request.h"

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/net/http_request.h"
#include "engine/platform/settings.h"
#include "engine/storage/preference_store.h"
#include "game/resources/global_data.h"
#include "game/server/net_url.h"
#include "game/server/replay_proof.h"
#include "game/util/c_func.h"
#include "game/util/fun.h"
#include "protocol/clock.h"
#include "protocol/key_pieces.h"
#include "protocol/signing.h"
#include "protocol/url_encoding.h"
#include "protocol/wire.h"

namespace {

// These two names address entries saved in the protected store between runs. Renaming one makes
// credentials already saved unreachable, so calls would be signed with an empty key or carry an
// empty token until the next login.
constexpr const char* kTokenKey = "WXToken";
constexpr const char* kSigningKey = "tttk";
constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr const char* kJsonType = "application/json;charset=utf-8";

// Keeps the order and leaves the values unencoded, because signing works on the plain texts while
// ToUrlParams encodes the same list separately.
protocol::Params PlainTexts(const WebParams& params) {
  protocol::Params out;
  out.reserve(params.size());
  for (const auto& [key, value] : params) out.emplace_back(key, value.ToText());
  return out;
}

bool HasKey(const WebParams& params, const std::string& key) {
  for (const auto& p : params)
    if (p.first == key) return true;
  return false;
}

std::string Stored(const char* key) { return engine::PreferenceStore::GetProtectedString(key); }

// Reply text as it goes into a log line: long bodies are cut.
std::string LoggedBody(const std::string& text) {
  // A 5000-byte body is logged as its first 4096 bytes followed by "...(5000 bytes)"; one of
  // exactly 4096 bytes is logged whole.
  if (text.size() <= WebRequest::LOGGED_BODY_BYTES) return text;
  return text.substr(0, WebRequest::LOGGED_BODY_BYTES) + "...(" + std::to_string(text.size()) + " bytes)";
}

// An HTTP error status counts as a failure just like a broken connection, so the body of such a
// reply is not parsed for an envelope.
bool TransportFailed(const engine::HttpRequest& r) { return r.isNetworkError() || r.isHttpError(); }

// A refusal the game expects and handles, so not an error: a server that does not verify
// replays answers the replay calls with CODE_PROOFS_OFF and the game plays on without proofs;
// a call sent before any login had a token to carry (the progress saved at the identity check)
// gets kCodeBadToken, and the server facade sends it again after the login.
bool ExpectedRefusal(const engine::HttpRequest& request, const std::string& apiUrl, int code) {
  if (code == ReplayProof::CODE_PROOFS_OFF) return apiUrl == ReplayProof::TICKET_URL || apiUrl == ReplayProof::PROOF_URL;
  // The signing code writes "Bearer " plus the stored token, so a header equal to the bare prefix
  // means no token was stored when the call was signed. Changing that prefix there means changing
  // it here.
  return code == protocol::kCodeBadToken && request.GetRequestHeader("Authorization") == "Bearer ";
}

double TimeoutSetting() { return engine::Settings::GetDouble("server.timeout", engine::HttpRequest::DEFAULT_TIMEOUT_SECONDS); }

// A reference to the pointer is returned so that inst() can fill it on first use.
WebRequest*& Instance() {
  static WebRequest* instance = nullptr;
  return instance;
}

}  // namespace

// Reset reads the same three settings again, so a setting added here belongs there too.
WebRequest::WebRequest() {
  testDV = engine::Settings::GetString("server.device", "drovik-desktop");
  serverPackageName = engine::Settings::GetString("server.package", "com.drovik.game");
  timeoutSeconds = TimeoutSetting();
}

WebRequest* WebRequest::inst() {
  // Lives for the whole process: routines in flight hold it.
  if (!Instance()) Instance() = new WebRequest();
  return Instance();
}

// The fields are reassigned in place and the object is kept, since suspended routines still use
// it.
void WebRequest::Reset() {
  WebRequest* w = inst();
  w->testDV = engine::Settings::GetString("server.device", "drovik-desktop");
  w->serverPackageName = engine::Settings::GetString("server.package", "com.drovik.game");
  w->timeoutSeconds = TimeoutSetting();
  w->recordGameTime = 0;
  w->serverTime = DateTime();
  w->hasAssignServerTime = false;
  w->retryTimes = 2;
  ttttk.clear();
  ResponseHeaderTK.clear();
  ResponseHeaderTime.clear();
}

// The in-memory key has to go together with the stored one: ReadKeyPieces writes any non-empty
// ttttk back to the store, even after a header it could not join, which would bring the forgotten
// key back.
void WebRequest::ForgetCredentials() {
  engine::PreferenceStore::DeleteProtectedKey(kTokenKey);
  engine::PreferenceStore::DeleteProtectedKey(kSigningKey);
  ttttk.clear();
  ResponseHeaderTK.clear();
}

std::string WebRequest::DicToStrA(const WebParams& dataDic) { return protocol::SortedPairsText(PlainTexts(dataDic)); }

std::string WebRequest::ToUrlParams(const std::optional<WebParams>& map) {
  if (!map) return "";
  std::string out = protocol::EncodeParams(PlainTexts(*map));
  const size_t first = out.find_first_not_of('&');
  // Covers an empty map, or a text of nothing but separators. Without this return, substr would be
  // given npos as its start and throw.
  if (first == std::string::npos) return "";
  const size_t last = out.find_last_not_of('&');
  return out.substr(first, last - first + 1);
}

std::string WebRequest::GetCurrentTimestampAsString() { return protocol::TimestampText(); }

// The signature covers only the query parameters "pn" and "v", not the body. PostBodyQueue relies
// on this when it replaces the body after signing.
WebRequest::SignedCall WebRequest::SignPost(const std::optional<WebParams>& postdata, const std::string& apiUrl) const {
  SignedCall call;
  call.login = apiUrl == NetUrl::wxLoginUrl;
  WebParams query{{"pn", serverPackageName}, {"v", PROTOCOL_VERSION}};
  // The login code is taken from the first entry of postdata, whatever its key, so the caller must
  // put it first. It is appended last to the query, and the logged address depends on that
  // position.
  if (call.login) query.emplace_back("code", postdata && !postdata->empty() ? postdata->front().second.ToText() : "");

  if (!call.login) {
    call.nonce = protocol::NonceText(protocol::DrawNonce());
    call.ts = GetCurrentTimestampAsString();
    // The same nonce and timestamp texts go into the signature and, through MakeRequest, into the
    // headers; the two must match for the signature to be checked.
    call.signature = protocol::Signature(call.nonce, call.ts, PlainTexts(query), Stored(kSigningKey));
    call.authorization = "Bearer " + Stored(kTokenKey);
  }
  call.url = globalData::formalUrl + apiUrl + "?" + ToUrlParams(query);
  call.body = postdata ? ToUrlParams(*postdata) : "";
  // The login code is a one-time credential: the address and body logged leave it out.
  call.loggedUrl = call.url, call.loggedBody = call.body;
  if (call.login) {
    // Drops the last query entry, the code added above. The logged body likewise skips the first
    // postdata entry, while the body actually sent keeps it.
    call.loggedUrl = globalData::formalUrl + apiUrl + "?" + ToUrlParams(WebParams(query.begin(), query.end() - 1));
    call.loggedBody =
        postdata && !postdata->empty() ? ToUrlParams(WebParams(postdata->begin() + 1, postdata->end())) : "";
  }
  return call;
}

// Unlike a POST, the caller's parameters are part of the query here and so are signed along with
// "pn" and "v".
WebRequest::SignedCall WebRequest::SignGet(const std::optional<WebParams>& getquery, const std::string& apiUrl) const {
  WebParams query{{"pn", serverPackageName}, {"v", PROTOCOL_VERSION}};
  if (getquery)
    for (const auto& entry : *getquery)
      if (!HasKey(query, entry.first)) query.push_back(entry);
  SignedCall call;
  call.nonce = protocol::NonceText(protocol::DrawNonce());
  call.ts = GetCurrentTimestampAsString();
  call.signature = protocol::Signature(call.nonce, call.ts, PlainTexts(query), Stored(kSigningKey));
  call.authorization = "Bearer " + Stored(kTokenKey);
  call.url = call.loggedUrl = globalData::formalUrl + apiUrl + "?" + ToUrlParams(query);
  call.loggedBody = ToUrlParams(getquery);
  return call;
}

engine::HttpRequest WebRequest::MakeRequest(const SignedCall& call, bool post, const char* contentType) const {
  // contentType matters for a POST only; a GET is labelled as JSON even though it has no body.
  const char* type = post ? (contentType ? contentType : kFormType) : kJsonType;
  engine::HttpRequest request = post ? engine::HttpRequest::Post(call.url, call.body, type)
                                     : engine::HttpRequest::Get(call.url);
  request.SetRequestHeader("Content-Type", type);
  request.SetTimeout(timeoutSeconds);
  // A login has no signing fields to send, so it identifies the device instead.
  if (call.login) {
    request.SetRequestHeader("dv", testDV);
  } else {
    request.SetRequestHeader("ts", call.ts);
    request.SetRequestHeader("nc", call.nonce);
    request.SetRequestHeader("sg", call.signature);
    request.SetRequestHeader("Authorization", call.authorization);
  }
  return request;
}

// Parameters are taken by value because the routine outlives the caller's statement; references to
// temporaries would dangle after the first suspension.
engine::Routine WebRequest::PostQueue(std::optional<WebParams> postdata, std::string apiUrl, WebSaveQueBack callback,
                                      LooseValue customParam) {
  const SignedCall call = SignPost(postdata, apiUrl);
  const bool login = call.login;
  const std::string& loggedUrl = call.loggedUrl;
  Fun::Log("HttpPost:" + call.loggedUrl + "?Post:" + call.loggedBody);
  engine::HttpRequest request = MakeRequest(call, /*post=*/true);
  // The signature of each call, for a developer checking one against the server's log.
  if (!login) engine::Debug::LogDebug("ts:" + call.ts + "\nnc:" + call.nonce + "\nsg:" + call.signature);
  co_await request.SendWebRequest();

  if (TransportFailed(request)) {
    Fun::Log("web请求错误:" + request.error() + "," + loggedUrl);
    // With a budget of 2, the first failure leaves 1 and tries again, and the second leaves 0 and
    // reports 404. The budget then stays spent, so later failing calls get a single attempt until
    // some reply parses or Reset runs.
    if (--retryTimes > 0) {
      co_await engine::WaitForSeconds(RETRY_DELAY_SECONDS);
      // The retry starts the routine afresh, so it is signed with a new nonce and timestamp. The
      // co_return that follows leaves the callback to the inner run, so it is not called twice.
      co_await PostQueue(std::move(postdata), std::move(apiUrl), std::move(callback), std::move(customParam));
      co_return;
    }
    if (callback) callback(404, "", nullptr, customParam);
    co_return;
  }
  HandleReply(request, /*post=*/true, login, apiUrl, callback, customParam);
}

engine::Routine WebRequest::PostBodyQueue(std::string body, std::string contentType, std::string apiUrl,
                                          WebSaveQueBack callback, LooseValue customParam) {
  SignedCall call = SignPost(std::nullopt, apiUrl);
  // Set after signing, which is fine because the signature does not cover the body.
  call.body = std::move(body);
  Fun::Log("HttpPost:" + call.loggedUrl + "?Post:(" + std::to_string(call.body.size()) + " bytes)");
  engine::HttpRequest request = MakeRequest(call, /*post=*/true, contentType.c_str());
  co_await request.SendWebRequest();
  if (TransportFailed(request)) {
    Fun::Log("web请求错误:" + request.error() + "," + call.loggedUrl);
    // A failure here leaves the shared retry budget untouched.
    if (callback) callback(404, "", nullptr, customParam);
    co_return;
  }
  HandleReply(request, /*post=*/true, /*login=*/false, apiUrl, callback, customParam);
}

engine::Routine WebRequest::GetQueue(std::optional<WebParams> getquery, std::string apiUrl, WebSaveQueBack callback,
                                     LooseValue customParam) {
  const SignedCall call = SignGet(getquery, apiUrl);
  const std::string& url = call.url;
  Fun::Log("HttpPost:" + call.url + "?Post:" + call.loggedBody);
  engine::HttpRequest request = MakeRequest(call, /*post=*/false);
  engine::Debug::LogDebug("ts:" + call.ts + "\nnc:" + call.nonce + "\nsg:" + call.signature);
  co_await request.SendWebRequest();

  if (TransportFailed(request)) {
    Fun::Log("web请求错误:" + request.error() + "," + url);
    engine::Debug::LogError("apiUrl ======  " + apiUrl);
    // Draws on the same budget as PostQueue, so a failing POST can use up the retry of a GET in
    // flight.
    if (--retryTimes > 0) {
      co_await engine::WaitForSeconds(RETRY_DELAY_SECONDS);
      co_await GetQueue(std::move(getquery), std::move(apiUrl), std::move(callback), std::move(customParam));
      co_return;
    }
    if (callback) callback(404, "", nullptr, customParam);
    co_return;
  }
  HandleReply(request, /*post=*/false, /*login=*/false, apiUrl, callback, customParam);
}

void WebRequest::HandleReply(engine::HttpRequest& request, bool post, bool login, const std::string& apiUrl,
                             const WebSaveQueBack& callback, const LooseValue& customParam) {
  // A reply cut off at the size cap is dropped whole (its body arrives
  // empty and reads as nothing): no token, key or time is taken from it.
  if (!request.isResponseTooLarge()) ReadHeaders(request, post, login);

  // The body.
  const std::string& text = request.downloadHandler()->text();
  // A login reply is kept out of both logs.
  if (!login) {
    // The reply of a POST, as the line has always read; not an error in itself.
    if (post) engine::Debug::Log("HttpPostQueueGet:" + LoggedBody(text));
    Fun::Log("HttpPostQueueGet:" + LoggedBody(text));
  }
  // These defaults are what the callback receives when the body cannot be parsed: code 0, an empty
  // message and a null payload.
  int code = 0;
  std::string message;
  nlohmann::json payload;
  bool success = false;
  if (auto ret = webRet::Parse(text)) {
    code = ret->code;
    // Any readable envelope restores the budget, even a refusal, since it shows the server can be
    // reached.
    retryTimes = 2;
    message = std::move(ret->msg);
    // On a refusal the code and message are passed on, but the payload stays null even if the
    // server sent records.
    if (webRet::ok(code)) {
      success = true;
      payload = std::move(ret->records);
    }
  } else {
    Fun::Log("HttpPostQueue 返回处理失败.");
  }
  if (!success) {
    const std::string line = "错误Msg ===== " + message + "    State======   " + std::to_string(code) +
                             "      发生错误接口  " + apiUrl;
    if (ExpectedRefusal(request, apiUrl, code)) engine::Debug::Log(line);
    else engine::Debug::LogError(line);
  }
  if (callback) callback(code, message, payload, customParam);
}

void WebRequest::ReadHeaders(const engine::HttpRequest& request, bool post, bool login) {
  // The bearer token.
  ResponseHeaderTK = request.GetResponseHeader("tk");
  if (!ResponseHeaderTK.empty()) {
    const std::string stored = Stored(kTokenKey);
    // A POST accepts a stored token that merely ends with the header's value, while a GET wants
    // them equal. With "xyzabc" stored and "abc" received, a POST leaves the store alone and a GET
    // overwrites it with "abc".
    const bool same = post ? stored.ends_with(ResponseHeaderTK) : stored == ResponseHeaderTK;
    if (!same) engine::PreferenceStore::SetProtectedString(kTokenKey, ResponseHeaderTK);
  }
  // The signing key.
  if (post && login) {
    // Only a login reply is searched for key pieces, so other replies cannot change the signing
    // key.
    const std::string st = request.GetResponseHeader("st");
    if (!st.empty()) ReadKeyPieces(st);
  }
  // The server time.
  const std::string date = request.GetResponseHeader("Date");
  if (!date.empty()) ReadServerTime(date);
}


void WebRequest::ReadKeyPieces(const std::string& st) {
  const std::string decoded = CFunc::DecodeBase64_Comm(st);
  const auto joined = protocol::JoinKeyPieces(decoded);
  // On any other outcome ttttk keeps its earlier value.
  if (joined.outcome == protocol::KeyPiecesOutcome::Joined) {
    ttttk = joined.key;
  } else {
    // Neither the header nor its pieces are logged: they make up the key.
    const bool base64 = decoded != st;
    engine::Debug::LogWarning(
        std::string("SERVER: \"st\" header ") + (base64 ? "" : "is not Base64 and ") +
        (joined.outcome == protocol::KeyPiecesOutcome::UnknownSelector
             ? "has an unknown selector"
             : "has " + std::to_string(joined.pieces) + " of the seven pieces") +
        "; the signing key stays as it was");
  }
  // The key is stored as Base64 of ttttk, and signing uses that stored text as it stands. If ttttk
  // is empty nothing is written, so a key saved by an earlier run survives a bad header.
  if (!ttttk.empty()) engine::PreferenceStore::SetProtectedString(kSigningKey, CFunc::EncodeBase64(ttttk));
}

void WebRequest::ReadServerTime(const std::string& date) {
  ResponseHeaderTime = date;
  const auto parsed = DateTime::TryParse(date);
  if (!parsed) {
    engine::Debug::LogWarning("SERVER: reply \"Date\" header \"" + date.substr(0, 64) +
                              "\" is not a date; server time unchanged");
    return;
  }
  // The game clock is noted together with the server time, so the present server time can be
  // worked out as serverTime plus the game seconds passed since. Updating one without the other
  // would shift that result.
  recordGameTime = engine::Time::time();
  serverTime = *parsed;
  hasAssignServerTime = true;
}

// Takes a full address, so formalUrl is not put in front of it.
engine::Routine WebRequest::GetAuthentication(std::string jsonStr, std::string apiurl, WebSaveQueBack callback,
                                              std::string method, LooseValue customParam) {
  Fun::Log("HttpPost:" + apiurl + "?" + method + ":" + jsonStr);
  engine::HttpRequest request(apiurl, method);
  request.SetUploadHandler(engine::UploadHandlerRaw(jsonStr, kJsonType));
  request.SetRequestHeader("Content-Type", kJsonType);
  co_await request.SendWebRequest();

  if (TransportFailed(request)) {
    Fun::Log("web请求错误:" + request.error() + "," + apiurl);
    // Spends the shared budget too, but a successful reply here does not restore it.
    if (--retryTimes > 0) {
      co_await engine::WaitForSeconds(AUTH_RETRY_DELAY_SECONDS);
      co_await GetAuthentication(std::move(jsonStr), std::move(apiurl), std::move(callback), std::move(method),
                                 std::move(customParam));
      co_return;
    }
    if (callback) callback(404, "", nullptr, customParam);
    co_return;
  }
  auto ret = webRet::Parse(request.downloadHandler()->text());
  if (!ret) Fun::Log("HttpPostQueue 返回处理失败.");
  if (callback) {
    // The records are handed over whatever the code is, so the callback has to check the code
    // itself.
    if (ret) callback(ret->code, ret->msg, ret->records, customParam);
    else callback(0, "", nullptr, customParam);
  }
}
