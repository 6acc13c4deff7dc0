#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/net/detail/web_transfer.h"

namespace engine::detail {

namespace {

// Reply headers beyond this are treated like an oversized body.
constexpr size_t MAX_HEADER_BYTES = 256 * 1024;
constexpr long MAX_REDIRECTS = 8;

// The curl library is the net module's device part: started once, on the
// first transfer or by the module's Install, and ended by its Shutdown.
bool& CurlStarted() {
  static bool started = false;
  return started;
}

void StartCurl() {
  if (CurlStarted()) return;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CurlStarted() = true;
}

}  // namespace

// The transfers of one run: the multi handle that drives them and the
// requests in flight, made by InitEngine and afresh by every reset. Freeing
// it ends every request still in flight as aborted and takes it out of the
// multi handle before that goes, so no curl callback can reach a request
// after its run; a request outlives its run only as a finished one.
struct NetTransfers : ModuleState {
  CURLM* multi = nullptr;
  std::vector<WebTransfer*> active;  // in the order they were started

  ~NetTransfers() override { Close("Request aborted: the engine was reset"); }

  // Ends what is in flight with `why` and closes the multi handle with its
  // idle connections; the next request opens a new one.
  void Close(const std::string& why) {
    std::vector<WebTransfer*> all = active;
    for (WebTransfer* t : all) WebTransfers::Finish(*t, HttpRequest::Result::ConnectionError, why);
    if (multi) curl_multi_cleanup(multi);
    multi = nullptr;
  }

  CURLM* Multi() {
    if (!multi) {
      StartCurl();
      multi = curl_multi_init();
    }
    return multi;
  }
};

namespace {

std::string Trim(const char* b, const char* e) {
  while (b < e && (*b == ' ' || *b == '\t')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r' || e[-1] == '\n')) --e;
  return std::string(b, e);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<WebTransfer*>(user);
  size_t n = size * count;
  t.headerBytes += n;
  if (t.headerBytes > MAX_HEADER_BYTES) {
    t.tooLarge = true;
    return 0;
  }
  const char* b = data;
  const char* e = data + n;
  if (n >= 5 && std::memcmp(b, "HTTP/", 5) == 0) {
    // A new status line: an interim or redirect reply came before; only the
    // final reply's headers count.
    t.responseHeaders.clear();
    t.lastHeader.clear();
    t.statusLine = Trim(b, e);
    return n;
  }
  if ((*b == ' ' || *b == '\t') && !t.lastHeader.empty()) {
    // Folded continuation of the previous header line.
    auto it = t.responseHeaders.find(t.lastHeader);
    if (it != t.responseHeaders.end()) it->second.append(1, ' ').append(Trim(b, e));
    return n;
  }
  const char* colon = static_cast<const char*>(std::memchr(b, ':', n));
  if (!colon) return n;  // the blank line closing the headers, or junk
  std::string name = Trim(b, colon);
  std::string value = Trim(colon + 1, e);
  if (name.empty()) return n;
  auto [it, added] = t.responseHeaders.emplace(name, value);
  if (!added) it->second += ", " + value;
  t.lastHeader = name;
  return n;
}

// A reply that sends the request elsewhere: a redirect status with a Location.
bool IsRedirect(WebTransfer& t) {
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return false;
  for (const auto& [name, value] : t.responseHeaders)
    if (::strcasecmp(name.c_str(), "Location") == 0) return true;
  return false;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<WebTransfer*>(user);
  size_t n = size * count;
  if (IsRedirect(t)) return n;  // a redirect's own body is never the reply
  if (t.bodyBytes + n > t.maxResponseBytes) {
    t.tooLarge = true;
    return 0;  // curl stops the transfer with a write error
  }
  if (!t.download->ReceiveData(data, n)) {
    t.handlerFailed = true;
    return 0;
  }
  t.bodyBytes += n;
  if (t.expectedBytes < 0) {
    curl_off_t len = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) == CURLE_OK && len > 0)
      t.expectedBytes = double(len);
  }
  return n;
}

bool Configure(WebTransfer& t) {
  CURL* e = t.easy;
  bool ok = true;
  auto set = [&](CURLcode c) { ok = ok && c == CURLE_OK; };
  set(curl_easy_setopt(e, CURLOPT_URL, t.url.c_str()));
  set(curl_easy_setopt(e, CURLOPT_PRIVATE, &t));
  set(curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer));
  set(curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
  // Only web addresses: a configured or server-sent address must not reach
  // local files or other protocols. Redirects are not left to curl, which
  // would follow them to any host with the signed headers and, on 307/308,
  // the body: Complete follows only a bodyless request to its own origin.
  set(curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
  set(curl_easy_setopt(e, CURLOPT_USERAGENT, "Drovik"));
  if (t.timeoutSeconds > 0) set(curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(t.timeoutSeconds * 1000.0 + 0.5)));
  set(curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.maxResponseBytes)));
  set(curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader));
  set(curl_easy_setopt(e, CURLOPT_HEADERDATA, &t));
  set(curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody));
  set(curl_easy_setopt(e, CURLOPT_WRITEDATA, &t));

  const std::string& m = t.method;
  if (m == "HEAD") {
    set(curl_easy_setopt(e, CURLOPT_NOBODY, 1L));
  } else if (m == "GET" && !t.upload) {
    set(curl_easy_setopt(e, CURLOPT_HTTPGET, 1L));
  } else {
    if (t.upload || m == "POST") {
      // The body pointer stays valid: the upload lives as long as the transfer.
      static const char NO_BODY[] = "";
      const char* body = t.upload ? t.upload->data.data() : NO_BODY;
      curl_off_t len = t.upload ? curl_off_t(t.upload->data.size()) : 0;
      set(curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, len));
      set(curl_easy_setopt(e, CURLOPT_POSTFIELDS, body));
    }
    if (m != "POST") set(curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str()));
  }

  bool hasType = false;
  for (auto& [name, value] : t.requestHeaders) {
    hasType = hasType || ::strcasecmp(name.c_str(), "Content-Type") == 0;
    // "Name;" is curl's way to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    t.headerList = curl_slist_append(t.headerList, line.c_str());
  }
  if (!hasType && t.upload && !t.upload->contentType.empty())
    t.headerList = curl_slist_append(t.headerList, ("Content-Type: " + t.upload->contentType).c_str());
  // No "100 Continue" round trip before large bodies.
  t.headerList = curl_slist_append(t.headerList, "Expect:");
  set(curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList));
  return ok;
}

void FreeHandle(WebTransfer& t) {
  if (t.easy) curl_easy_cleanup(t.easy);
  t.easy = nullptr;
  if (t.headerList) curl_slist_free_all(t.headerList);
  t.headerList = nullptr;
}

// Scheme, host and port of an address ("" when it cannot be read).
std::string OriginOf(const std::string& url) {
  CURLU* u = curl_url();
  std::string origin;
  char *scheme = nullptr, *host = nullptr, *port = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
    origin = std::string(scheme) + "://" + host + ":" + port;
    std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return std::tolower(c); });
  }
  curl_free(scheme);
  curl_free(host);
  curl_free(port);
  curl_url_cleanup(u);
  return origin;
}

// Sends a bodyless request again to where its own server redirected it.
bool FollowRedirect(WebTransfer& t, const std::string& to) {
  CURLM* multi = t.home ? t.home->multi : nullptr;
  if (!multi) return false;
  curl_multi_remove_handle(multi, t.easy);
  ++t.redirects;
  t.currentUrl = to;
  t.statusLine.clear();
  t.responseHeaders.clear();
  t.lastHeader.clear();
  t.headerBytes = 0;
  t.bodyBytes = 0;
  t.expectedBytes = -1;
  return curl_easy_setopt(t.easy, CURLOPT_URL, to.c_str()) == CURLE_OK && curl_multi_add_handle(multi, t.easy) == CURLM_OK;
}

// Settles a transfer curl reports finished.
void Complete(WebTransfer& t, CURLcode code) {
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  t.responseCode = status;
  char* location = nullptr;
  if (code == CURLE_OK && IsRedirect(t) &&
      curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
    const std::string to = location;
    const std::string from = t.currentUrl.empty() ? t.url : t.currentUrl;
    const bool bodyless = (t.method == "GET" || t.method == "HEAD") && !t.upload;
    const bool sameOrigin = !OriginOf(to).empty() && OriginOf(to) == OriginOf(from);
    if (bodyless && sameOrigin && t.redirects < MAX_REDIRECTS && FollowRedirect(t, to)) return;
    const char* why = !sameOrigin ? "another scheme, host or port"
                      : !bodyless ? "a request with a body is not sent again"
                                  : "too many redirects";
    Debug::LogWarning("NET: " + t.method + " " + LoggableUrl(t.url) + " was redirected (HTTP " + std::to_string(status) +
                      ") to " + LoggableUrl(to) + "; not followed: " + why);
    WebTransfers::Finish(t, HttpRequest::Result::ProtocolError,
                         "Redirect to " + LoggableUrl(to) + " not followed (" + why + ")");
    ReportReply(t);
    return;
  }
  size_t limit = t.maxResponseBytes;
  if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    t.tooLarge = true;
    Debug::LogWarning("NET: the reply from " + LoggableUrl(t.url) + " is larger than " + std::to_string(limit) +
                      " bytes; dropped");
    WebTransfers::Finish(t, HttpRequest::Result::DataProcessingError,
                         "Reply larger than " + std::to_string(limit) + " bytes");
  } else if (t.handlerFailed) {
    Debug::LogWarning("NET: the reply from " + LoggableUrl(t.url) + " could not be stored: " + t.download->error());
    WebTransfers::Finish(t, HttpRequest::Result::DataProcessingError, t.download->error());
  } else if (code != CURLE_OK) {
    std::string text = t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(code));
    WebTransfers::Finish(t, HttpRequest::Result::ConnectionError, text);
  } else if (status >= 400) {
    std::string text = t.statusLine.empty() ? "HTTP " + std::to_string(status) : t.statusLine;
    WebTransfers::Finish(t, HttpRequest::Result::ProtocolError, text);
  } else {
    WebTransfers::Finish(t, HttpRequest::Result::Success, "");
  }
  ReportReply(t);
}

}  // namespace

std::string LoggableUrl(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

void WebTransfers::InstallState() {
  StartCurl();
  Engine::InstallState<NetTransfers>("net");
}

bool WebTransfers::Add(WebTransfer& t) {
  t.sequence = NumberRequest(t.url);
  NetTransfers* home = CurrentState<NetTransfers>();
  if (!home) {
    Debug::LogWarning("NET: " + t.method + " " + LoggableUrl(t.url) + " not sent: the engine is not running");
    t.error = "Request aborted: the engine is not running";
    return false;
  }
  if (NetReplay::replaying()) {
    // A replayed run: the reply comes from the log, never from the network.
    t.inFlight = true;
    t.home = home;
    home->active.push_back(&t);
    return true;
  }
  CURLM* multi = home->Multi();
  t.easy = curl_easy_init();
  if (!multi || !t.easy) {
    FreeHandle(t);
    t.error = "HTTP client unavailable";
    return false;
  }
  if (!Configure(t)) {
    t.error = t.errorBuffer[0] ? t.errorBuffer : "Request could not be set up";
    FreeHandle(t);
    return false;
  }
  if (curl_multi_add_handle(multi, t.easy) != CURLM_OK) {
    FreeHandle(t);
    t.error = "HTTP client refused the request";
    return false;
  }
  t.inFlight = true;
  t.home = home;
  home->active.push_back(&t);
  // Starts connecting now rather than next frame; non-blocking.
  int running = 0;
  curl_multi_perform(multi, &running);
  return true;
}

void WebTransfers::Remove(WebTransfer& t) {
  // The transfer's own run: every run takes its requests out before it goes,
  // so `home` is either alive or already cleared.
  if (NetTransfers* home = t.home) {
    if (t.inFlight && home->multi && t.easy) curl_multi_remove_handle(home->multi, t.easy);
    std::erase(home->active, &t);
    t.home = nullptr;
  }
  t.inFlight = false;
  FreeHandle(t);
}

void WebTransfers::Finish(WebTransfer& t, HttpRequest::Result result, std::string error) {
  if (t.done) return;
  Remove(t);
  bool keep = result == HttpRequest::Result::Success ||
              (result == HttpRequest::Result::ProtocolError && t.download->KeepsErrorBody());
  if (keep) {
    if (!t.download->CompleteContent()) {
      Debug::LogWarning("NET: the reply from " + LoggableUrl(t.url) + " could not be stored: " + t.download->error());
      result = HttpRequest::Result::DataProcessingError;
      error = t.download->error();
    }
  } else {
    // Nothing half-received is kept.
    t.download->Discard();
  }
  t.result = result;
  t.error = std::move(error);
  t.done = true;
}

namespace {
bool& SettleEveryFrame() {
  static bool on = false;
  return on;
}
}  // namespace

void WebTransfers::SetSettleEveryFrame(bool on) { SettleEveryFrame() = on; }

void WebTransfers::Step() {
  NetTransfers* home = CurrentState<NetTransfers>();
  if (!home) return;
  NetTransfers& m = *home;
  if (NetReplay::replaying()) DeliverReplies(m.active);
  if (!m.multi || m.active.empty()) return;
  int running = 0;
  curl_multi_perform(m.multi, &running);
  // Transfers have their own timeouts; one without any is left to later frames after a minute.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (SettleEveryFrame() && running > 0 && std::chrono::steady_clock::now() < giveUp) {
    curl_multi_wait(m.multi, nullptr, 0, 100, nullptr);
    curl_multi_perform(m.multi, &running);
  }
  int left = 0;
  std::vector<std::pair<WebTransfer*, CURLcode>> finished;
  while (CURLMsg* msg = curl_multi_info_read(m.multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    WebTransfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    if (t) finished.emplace_back(t, msg->data.result);
  }
  // Settled together, replies reach the game in the order their requests were sent.
  if (SettleEveryFrame())
    std::stable_sort(finished.begin(), finished.end(),
                     [](const auto& a, const auto& b) { return a.first->sequence < b.first->sequence; });
  for (auto& [t, result] : finished) Complete(*t, result);
  // Requests whose owner component went away since the last frame.
  std::vector<WebTransfer*> orphans;
  for (WebTransfer* t : m.active)
    if (t->hasOwner && !t->owner) orphans.push_back(t);
  for (WebTransfer* t : orphans) Finish(*t, HttpRequest::Result::ConnectionError, "Request aborted: its owner is gone");
}

size_t WebTransfers::InFlight() {
  NetTransfers* home = CurrentState<NetTransfers>();
  return home ? home->active.size() : 0;
}

void WebTransfers::Shutdown() {
  if (NetTransfers* home = CurrentState<NetTransfers>()) home->Close("Request aborted: the engine shut down");
  if (!CurlStarted()) return;
  curl_global_cleanup();
  CurlStarted() = false;
}

}  // namespace engine::detail
