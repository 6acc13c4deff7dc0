// WebRequest: every call to the game server goes through this one object. It
// turns a path of NetUrl and a map of parameters into a signed GET (the
// parameters in the query string) or a signed form POST (in the body), sends
// it, retries transport failures from one shared budget, picks the bearer
// token, the signing key and the server time out of the reply headers, reads
// the reply envelope and hands the outcome to the caller's WebSaveQueBack.
// The login POST is sent unsigned with a device header; its reply delivers the
// signing key (see protocol/key_pieces.h). The wire format is in
// protocol/wire.h and docs/protocol.md.
//
// A call is a routine the caller starts on its own host object:
//   host->StartCoroutine(WebRequest::inst()->GetQueue(std::nullopt, NetUrl::getPassNum, OnPassNum));
// It ends after the callback, or with its host. Main thread only.
//
// The credentials (the token "WXToken" and the signing-key text "tttk") live
// in the preference store's protected area and never reach the log; neither
// do the login code, the login reply or the "Authorization" header.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/routine.h"
#include "engine/net/http_request.h"
#include "game/server/web_ret.h"
#include "game/util/date_time.h"
#include "game/util/loose_value.h"

// Parameters in the order they are put in (texts or integers).
using WebParams = std::vector<std::pair<std::string, LooseValue>>;

class WebRequest {
public:
  static WebRequest* inst();

  std::string testDV;             // "dv" of the login request (setting "server.device")
  std::string serverPackageName;  // "pn" of every request (setting "server.package")
  static inline std::string ttttk;               // the signing key from the last login reply
  static inline std::string ResponseHeaderTK;    // "tk" of the last reply read
  static inline std::string ResponseHeaderTime;  // "Date" of the last reply read
  float recordGameTime = 0;  // game clock (seconds) when serverTime was set
  DateTime serverTime;
  bool hasAssignServerTime = false;
  int retryTimes = 2;  // shared by every call in flight
  double timeoutSeconds = 10;  // whole-transfer limit of each call (setting "server.timeout")

  static constexpr const char* PROTOCOL_VERSION = "V1.0";
  static constexpr double RETRY_DELAY_SECONDS = 0.3;
  static constexpr double AUTH_RETRY_DELAY_SECONDS = 1.0;
  // Reply text beyond this many bytes is left out of log lines.
  static constexpr size_t LOGGED_BODY_BYTES = 4096;

  // Signed form POST of `postdata` (nothing: an empty body) to formalUrl + apiUrl.
  engine::Routine PostQueue(std::optional<WebParams> postdata, std::string apiUrl, WebSaveQueBack callback = {},
                            LooseValue customParam = {});
  // Signed GET with "pn", "v" and then `getquery` in the query string.
  engine::Routine GetQueue(std::optional<WebParams> getquery, std::string apiUrl, WebSaveQueBack callback = {},
                           LooseValue customParam = {});
  // Unsigned `method` request of `jsonStr` (a JSON body) to the full address `apiurl`.
  engine::Routine GetAuthentication(std::string jsonStr, std::string apiurl, WebSaveQueBack callback,
                                    std::string method, LooseValue customParam = {});

  // Logging out: forgets the stored bearer token and signing key (the
  // player's progress stays on the server); the next call logs in anew.
  static void ForgetCredentials();

  // The map sorted by key, each pair written key=value& (the last one too); plain values.
  static std::string DicToStrA(const WebParams& dataDic);
  // The map in its order, key=value joined by "&", values percent-encoded;
  // nothing gives "".
  static std::string ToUrlParams(const std::optional<WebParams>& map);
  // Seconds since 1970-01-01 00:00:00 UTC, rounded, in decimal.
  static std::string GetCurrentTimestampAsString();

  // A call as it goes on the wire, before it is sent: what PostQueue and
  // GetQueue build in their first step (new nonce and timestamp each time).
  struct SignedCall {
    bool login = false;
    std::string url, body;              // body: POST only
    std::string loggedUrl, loggedBody;  // the same without the login code
    std::string ts, nonce, signature, authorization;  // empty for the login
  };
  SignedCall SignPost(const std::optional<WebParams>& postdata, const std::string& apiUrl) const;
  SignedCall SignGet(const std::optional<WebParams>& getquery, const std::string& apiUrl) const;
  // The engine request of a signed call, headers set, not yet sent; a POST
  // body of `contentType` when given (a form otherwise).
  engine::HttpRequest MakeRequest(const SignedCall& call, bool post, const char* contentType = nullptr) const;
  // Signed POST of `body` as it stands, of `contentType`, to formalUrl +
  // apiUrl ("pn" and "v" signed as for every POST); the reply is read as for
  // PostQueue. One attempt, no retries (a large body is not sent twice).
  // The replay proof (game/server/replay_proof.h) goes this way.
  engine::Routine PostBodyQueue(std::string body, std::string contentType, std::string apiUrl,
                                WebSaveQueBack callback = {}, LooseValue customParam = {});

  // Back to the state of a fresh process (settings read again, key and
  // header fields emptied, budget 2); the stored credentials are kept.
  static void Reset();

private:
  WebRequest();
  void HandleReply(engine::HttpRequest& request, bool post, bool login, const std::string& apiUrl,
                   const WebSaveQueBack& callback, const LooseValue& customParam);
  // The token, signing key and server time a whole reply carries.
  void ReadHeaders(const engine::HttpRequest& request, bool post, bool login);
  void ReadKeyPieces(const std::string& st);
  void ReadServerTime(const std::string& date);
};
