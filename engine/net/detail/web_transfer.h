// Internal: the state of one request and the curl multi handle that drives
// every transfer in flight. Only engine/net includes this.
#pragma once
#include <curl/curl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/net/http_request.h"
#include "engine/net/net_replay.h"

namespace engine::detail {

struct NetTransfers;

struct WebTransfer {
  // Request.
  std::string url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> requestHeaders;
  std::unique_ptr<UploadHandlerRaw> upload;
  std::unique_ptr<DownloadHandler> download;
  double timeoutSeconds = HttpRequest::DEFAULT_TIMEOUT_SECONDS;
  size_t maxResponseBytes = HttpRequest::DEFAULT_MAX_RESPONSE_BYTES;
  bool hasOwner = false;
  Ref<Component> owner;

  // Transfer.
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  bool sent = false;
  bool inFlight = false;
  NetTransfers* home = nullptr;  // the run whose multi handle drives it, while in flight
  uint64_t sequence = 0;  // the request's number (NetReplay)

  // Outcome.
  bool done = false;
  HttpRequest::Result result = HttpRequest::Result::InProgress;
  std::string error;
  long responseCode = 0;
  std::string statusLine;
  WebHeaders responseHeaders;
  std::string lastHeader;  // for folded header lines
  size_t headerBytes = 0;
  size_t bodyBytes = 0;
  double expectedBytes = -1;
  bool tooLarge = false;
  bool handlerFailed = false;
  int redirects = 0;       // same-origin redirects of a bodyless request followed so far
  std::string currentUrl;  // the address the transfer is on now (url, or where it was redirected)
};

// The transfers of the running engine (a module state: one per run, see
// web_transfers.cpp). Step runs once per frame from the net system.
class WebTransfers {
public:
  static void InstallState();               // by the net module's Install
  static bool Add(WebTransfer& t);          // false: curl refused it or no engine runs (t.error set)
  static void Remove(WebTransfer& t);       // from its run's multi handle, easy handle freed
  static void Step();                       // non-blocking: perform, collect finished
  static size_t InFlight();
  static void SetSettleEveryFrame(bool on);  // see HttpRequest::SetSettleEveryFrame
  // Ends what is in flight as "Request aborted: the engine shut down",
  // closes the connections and the curl library (a later request starts
  // them again).
  static void Shutdown();
  // Ends `t` with `result`: frees its handle, settles the download handler.
  static void Finish(WebTransfer& t, HttpRequest::Result result, std::string error);
};

// NetReplay's side of the transfers: numbering, reporting a settled reply,
// handing recorded replies to the waiting requests.
uint64_t NumberRequest(const std::string& url);
void ReportReply(const WebTransfer& t);
void DeliverReplies(const std::vector<WebTransfer*>& active);

// Address without query or fragment, for log lines: queries can carry
// one-time credentials.
std::string LoggableUrl(const std::string& url);

}  // namespace engine::detail
