/*
 * Builds a web request, sends it once and exposes its outcome, all through one shared WebTransfer
 * record. Apart from the owner, settings can change only before sending. SendWebRequest hands the
 * record to WebTransfers, which fills in the reply and marks it done for the getters to read. The
 * request owns the record while the async operation only watches it weakly, so disposing the
 * request aborts the transfer and releases whoever awaits it. A disposed or moved-from request has
 * no record: its getters return empty defaults and its setters do nothing.
 */
#include "engine/net/unity_web_request.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "engine/core/debug.h"
#include "engine/net/detail/web_transfer.h"

namespace engine {

using detail::WebTransfer;
using detail::WebTransfers;

// Ignores case, so "ETag" and "etag" count as the same key in a map ordered by this.
bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const {
  return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

namespace {

// Lets getters that return references answer without a record: the static outlives every caller's
// reference.
const WebTransfer& Empty() {
  static const WebTransfer empty;
  return empty;
}

bool IsTokenChar(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

bool ValidHeaderName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return IsTokenChar((unsigned char)c); });
}

bool ValidHeaderValue(const std::string& value) {
  // Tabs are allowed; every other control character (CR and LF above all) is not.
  return std::none_of(value.begin(), value.end(), [](char c) {
    // Unsigned, because where char is signed, bytes from 0x80 up would be negative and be refused
    // as control characters.
    unsigned char u = (unsigned char)c;
    return (u < 0x20 && u != '\t') || u == 0x7f;
  });
}

}  // namespace

UnityWebRequest::UnityWebRequest(std::string url, std::string method) : t_(std::make_shared<WebTransfer>()) {
  t_->url = std::move(url);
  // Goes through SetMethod for the upper-casing and the check, so the record must already exist; a
  // refused method leaves the record's default.
  SetMethod(std::move(method));
  t_->download = std::make_unique<DownloadHandlerBuffer>();
}

UnityWebRequest::~UnityWebRequest() { Dispose(); }

// Only the pointer moves. The record keeps its address, which curl and the active list hold while
// the request is in flight.
UnityWebRequest::UnityWebRequest(UnityWebRequest&& o) noexcept = default;

UnityWebRequest& UnityWebRequest::operator=(UnityWebRequest&& o) noexcept {
  if (this != &o) {
    // The request being replaced is aborted first; the self-assignment check keeps that from
    // ending the request being moved.
    Dispose();
    t_ = std::move(o.t_);
  }
  return *this;
}

UnityWebRequest UnityWebRequest::Get(std::string url) { return UnityWebRequest(std::move(url), "GET"); }

UnityWebRequest UnityWebRequest::Post(std::string url, std::string body, std::string contentType) {
  UnityWebRequest r(std::move(url), "POST");
  r.SetUploadHandler(UploadHandlerRaw(std::move(body), std::move(contentType)));
  return r;
}

UnityWebRequest UnityWebRequest::Put(std::string url, std::string body, std::string contentType) {
  UnityWebRequest r(std::move(url), "PUT");
  r.SetUploadHandler(UploadHandlerRaw(std::move(body), std::move(contentType)));
  return r;
}

UnityWebRequest UnityWebRequest::Delete(std::string url) { return UnityWebRequest(std::move(url), "DELETE"); }

UnityWebRequest UnityWebRequest::Head(std::string url) { return UnityWebRequest(std::move(url), "HEAD"); }

const std::string& UnityWebRequest::url() const { return t_ ? t_->url : Empty().url; }
const std::string& UnityWebRequest::method() const { return t_ ? t_->method : Empty().method; }

void UnityWebRequest::SetUrl(std::string url) {
  if (t_ && !t_->sent) t_->url = std::move(url);
}

void UnityWebRequest::SetMethod(std::string method) {
  if (!t_ || t_->sent) return;
  // Configure compares with upper-case names, so "get" has to become "GET". The unsigned char
  // matters because toupper is undefined for negative values.
  std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  if (!ValidHeaderName(method)) {
    Debug::LogError("NET: refused the request method \"" + method + "\"; kept " + t_->method);
    return;
  }
  t_->method = std::move(method);
}

bool UnityWebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  if (!t_ || t_->sent) return false;
  if (!ValidHeaderName(name) || !ValidHeaderValue(value)) {
    // A refused name is logged as "?" so that its control characters do not reach the log; the
    // value is not logged at all.
    Debug::LogError("NET: refused the request header \"" + (ValidHeaderName(name) ? name : std::string("?")) +
                    "\": its name or value holds characters a header cannot carry");
    return false;
  }
  for (auto& [n, v] : t_->requestHeaders)
    if (::strcasecmp(n.c_str(), name.c_str()) == 0) {
      // Setting a header again replaces its value, whatever the case of the name, so one line is
      // sent; the first spelling stays.
      v = value;
      return true;
    }
  t_->requestHeaders.emplace_back(name, value);
  return true;
}

std::string UnityWebRequest::GetRequestHeader(const std::string& name) const {
  if (t_)
    for (auto& [n, v] : t_->requestHeaders)
      if (::strcasecmp(n.c_str(), name.c_str()) == 0) return v;
  return {};
}

void UnityWebRequest::SetUploadHandler(UploadHandlerRaw upload) {
  if (t_ && !t_->sent) t_->upload = std::make_unique<UploadHandlerRaw>(std::move(upload));
}

const UploadHandlerRaw* UnityWebRequest::uploadHandler() const { return t_ ? t_->upload.get() : nullptr; }

void UnityWebRequest::SetDownloadHandler(std::unique_ptr<DownloadHandler> handler) {
  // Null brings back the buffer handler, since the transfer code uses `download` without checking
  // it.
  if (t_ && !t_->sent) t_->download = handler ? std::move(handler) : std::make_unique<DownloadHandlerBuffer>();
}

DownloadHandler* UnityWebRequest::downloadHandler() const { return t_ ? t_->download.get() : nullptr; }

void UnityWebRequest::SetTimeout(double seconds) {
  // Zero means no time limit; negative values and NaN fail the comparison and become zero too.
  if (t_ && !t_->sent) t_->timeoutSeconds = seconds > 0 ? seconds : 0;
}

double UnityWebRequest::timeout() const { return t_ ? t_->timeoutSeconds : 0; }

void UnityWebRequest::SetMaxResponseBytes(size_t bytes) {
  if (t_ && !t_->sent) t_->maxResponseBytes = bytes;
}

size_t UnityWebRequest::maxResponseBytes() const { return t_ ? t_->maxResponseBytes : 0; }

void UnityWebRequest::SetOwner(Component* owner) {
  if (!t_) return;
  // Remembered apart from the pointer, to tell a request that never had an owner from one whose
  // owner has gone; only the latter is aborted.
  t_->hasOwner = owner != nullptr;
  t_->owner = owner;
}

UnityWebRequestAsyncOperation UnityWebRequest::SendWebRequest() {
  if (!t_) return UnityWebRequestAsyncOperation({});
  if (t_->sent) {
    Debug::LogError("NET: a request is sent once; " + detail::LoggableUrl(t_->url) + " was already sent");
    return UnityWebRequestAsyncOperation(t_);
  }
  // Set before the outcome is known, so a request that fails to start cannot be sent again. Both
  // failures below settle it at once, and awaiting it then does not wait.
  t_->sent = true;
  if (t_->hasOwner && !t_->owner) {
    // Add is skipped here, so this request takes no number in the replay order.
    WebTransfers::Finish(*t_, Result::ConnectionError, "Request aborted: its owner is gone");
  } else if (!WebTransfers::Add(*t_)) {
    WebTransfers::Finish(*t_, Result::ConnectionError, t_->error);
  }
  return UnityWebRequestAsyncOperation(t_);
}

bool UnityWebRequest::isDone() const { return t_ && t_->done; }
// Without a record this stays InProgress and isDone is false, so read the outcome before
// disposing.
UnityWebRequest::Result UnityWebRequest::result() const { return t_ ? t_->result : Result::InProgress; }
bool UnityWebRequest::isResponseTooLarge() const { return t_ && t_->tooLarge; }
const std::string& UnityWebRequest::error() const { return t_ ? t_->error : Empty().error; }
long UnityWebRequest::responseCode() const { return t_ ? t_->responseCode : 0; }
size_t UnityWebRequest::downloadedBytes() const { return t_ ? t_->bodyBytes : 0; }

std::string UnityWebRequest::GetResponseHeader(const std::string& name) const {
  if (!t_) return {};
  auto it = t_->responseHeaders.find(name);
  return it == t_->responseHeaders.end() ? std::string() : it->second;
}

const WebHeaders& UnityWebRequest::GetResponseHeaders() const {
  return t_ ? t_->responseHeaders : Empty().responseHeaders;
}

void UnityWebRequest::Abort() {
  // A settled request keeps its result; aborting later does not turn a success into an error.
  if (!t_ || t_->done) return;
  WebTransfers::Finish(*t_, Result::ConnectionError, "Request aborted");
}

void UnityWebRequest::Dispose() {
  if (!t_) return;
  // Has to come before the reset: it takes the record's raw pointer out of the active list and
  // curl before the record can be freed.
  Abort();
  t_.reset();
}

size_t UnityWebRequest::InFlightCount() { return WebTransfers::InFlight(); }

bool UnityWebRequestAsyncOperation::isDone() const {
  auto t = transfer_.lock();
  // Unlike the request's own isDone, a missing record counts as done here, so nobody waits for a
  // reply that cannot come.
  return !t || t->done;
}

float UnityWebRequestAsyncOperation::progress() const {
  auto t = transfer_.lock();
  if (!t || t->done) return 1.0f;
  // Until the reply's length is known, progress stays at 0; then 250 of 1000 bytes gives 0.25.
  if (t->expectedBytes <= 0) return 0.0f;
  return std::min(1.0f, float(double(t->bodyBytes) / t->expectedBytes));
}

WaitUntil UnityWebRequestAsyncOperation::operator co_await() const {
  // Weak: a request destroyed while awaited reads as done, never dangles.
  std::weak_ptr<detail::WebTransfer> w = transfer_;
  return WaitUntil([w] {
    auto t = w.lock();
    return !t || t->done;
  });
}

const char* WebRequestResultName(UnityWebRequest::Result r) {
  switch (r) {
    case UnityWebRequest::Result::InProgress: return "InProgress";
    case UnityWebRequest::Result::Success: return "Success";
    case UnityWebRequest::Result::ConnectionError: return "ConnectionError";
    case UnityWebRequest::Result::ProtocolError: return "ProtocolError";
    case UnityWebRequest::Result::DataProcessingError: return "DataProcessingError";
  }
  // Reached by values outside the enumerators, such as an unknown number cast from a recorded
  // reply.
  return "?";
}

}  // namespace engine
