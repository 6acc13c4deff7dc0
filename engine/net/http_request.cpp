/*
 * Builds a request, hands it to the transfer layer and reads back the outcome. The state lives in
 * one WebTransfer that the request owns through t_, and operations hold only weak pointers to it,
 * so destroying the request ends it for them too. Setters for the request's content work until
 * SendWebRequest marks it sent, and later calls are ignored or refused. From then on the transfer
 * code fills in the reply fields that the getters return. A disposed or moved-from request has a
 * null t_, which the methods check before using it.
 */
#include "engine/net/http_request.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "engine/core/debug.h"
#include "engine/net/detail/web_transfer.h"

namespace engine {

using detail::WebTransfer;
using detail::WebTransfers;

bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const {
  return ::strcasecmp(a.c_str(), b.c_str()) < 0;
}

namespace {

// Getters that return references need an object to refer to once t_ is null; this shared default
// transfer outlives every request.
const WebTransfer& Empty() {
  static const WebTransfer empty;
  return empty;
}

// Takes an unsigned char because std::isalnum is undefined for negative values, which a plain char
// above 0x7f can be.
bool IsTokenChar(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

// The empty check is needed because all_of is true for an empty string. SetMethod uses this test
// too, since a method must also be a single token.
bool ValidHeaderName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return IsTokenChar((unsigned char)c); });
}

bool ValidHeaderValue(const std::string& value) {
  // Tabs are allowed; every other control character (CR and LF above all) is not.
  return std::none_of(value.begin(), value.end(), [](char c) {
    unsigned char u = (unsigned char)c;
    return (u < 0x20 && u != '\t') || u == 0x7f;
  });
}

}  // namespace

// The transfer starts with method "GET", so a method refused by SetMethod leaves a GET request
// rather than an empty method.
HttpRequest::HttpRequest(std::string url, std::string method) : t_(std::make_shared<WebTransfer>()) {
  t_->url = std::move(url);
  SetMethod(std::move(method));
  t_->download = std::make_unique<DownloadHandlerBuffer>();
}

HttpRequest::~HttpRequest() { Dispose(); }

HttpRequest::HttpRequest(HttpRequest&& o) noexcept = default;

// The transfer held so far is aborted before the new one is taken over. Without the
// self-assignment check, the request would abort and drop its own transfer.
HttpRequest& HttpRequest::operator=(HttpRequest&& o) noexcept {
  if (this != &o) {
    Dispose();
    t_ = std::move(o.t_);
  }
  return *this;
}

HttpRequest HttpRequest::Get(std::string url) { return HttpRequest(std::move(url), "GET"); }

HttpRequest HttpRequest::Post(std::string url, std::string body, std::string contentType) {
  HttpRequest r(std::move(url), "POST");
  r.SetUploadHandler(UploadHandlerRaw(std::move(body), std::move(contentType)));
  return r;
}

HttpRequest HttpRequest::Put(std::string url, std::string body, std::string contentType) {
  HttpRequest r(std::move(url), "PUT");
  r.SetUploadHandler(UploadHandlerRaw(std::move(body), std::move(contentType)));
  return r;
}

HttpRequest HttpRequest::Delete(std::string url) { return HttpRequest(std::move(url), "DELETE"); }

HttpRequest HttpRequest::Head(std::string url) { return HttpRequest(std::move(url), "HEAD"); }

const std::string& HttpRequest::url() const { return t_ ? t_->url : Empty().url; }
const std::string& HttpRequest::method() const { return t_ ? t_->method : Empty().method; }

void HttpRequest::SetUrl(std::string url) {
  if (t_ && !t_->sent) t_->url = std::move(url);
}

void HttpRequest::SetMethod(std::string method) {
  if (!t_ || t_->sent) return;
  // Upper-casing comes before the check: "post" is stored as "POST", while "PO ST" is refused for
  // its space and the earlier method stays.
  std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  if (!ValidHeaderName(method)) {
    Debug::LogError("NET: refused the request method \"" + method + "\"; kept " + t_->method);
    return;
  }
  t_->method = std::move(method);
}

bool HttpRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  if (!t_ || t_->sent) return false;
  if (!ValidHeaderName(name) || !ValidHeaderValue(value)) {
    // A refused name is logged as "?" so its control characters stay out of the log, and the value
    // is not logged at all.
    Debug::LogError("NET: refused the request header \"" + (ValidHeaderName(name) ? name : std::string("?")) +
                    "\": its name or value holds characters a header cannot carry");
    return false;
  }
  // Names match without regard to case: setting "content-type" after "Content-Type" changes the
  // value but keeps the first spelling and position, so no header is sent twice.
  for (auto& [n, v] : t_->requestHeaders)
    if (::strcasecmp(n.c_str(), name.c_str()) == 0) {
      v = value;
      return true;
    }
  t_->requestHeaders.emplace_back(name, value);
  return true;
}

std::string HttpRequest::GetRequestHeader(const std::string& name) const {
  if (t_)
    for (auto& [n, v] : t_->requestHeaders)
      if (::strcasecmp(n.c_str(), name.c_str()) == 0) return v;
  return {};
}

void HttpRequest::SetUploadHandler(UploadHandlerRaw upload) {
  if (t_ && !t_->sent) t_->upload = std::make_unique<UploadHandlerRaw>(std::move(upload));
}

const UploadHandlerRaw* HttpRequest::uploadHandler() const { return t_ ? t_->upload.get() : nullptr; }

void HttpRequest::SetDownloadHandler(std::unique_ptr<DownloadHandler> handler) {
  // A null handler brings back the memory buffer, so an unsent request always has somewhere to put
  // its reply.
  if (t_ && !t_->sent) t_->download = handler ? std::move(handler) : std::make_unique<DownloadHandlerBuffer>();
}

DownloadHandler* HttpRequest::downloadHandler() const { return t_ ? t_->download.get() : nullptr; }

void HttpRequest::SetTimeout(double seconds) {
  // Negative values and NaN fail the comparison and become 0, meaning no limit.
  if (t_ && !t_->sent) t_->timeoutSeconds = seconds > 0 ? seconds : 0;
}

double HttpRequest::timeout() const { return t_ ? t_->timeoutSeconds : 0; }

void HttpRequest::SetMaxResponseBytes(size_t bytes) {
  if (t_ && !t_->sent) t_->maxResponseBytes = bytes;
}

size_t HttpRequest::maxResponseBytes() const { return t_ ? t_->maxResponseBytes : 0; }

void HttpRequest::SetOwner(Component* owner) {
  if (!t_) return;
  // The flag tells a request that never had an owner from one whose owner has since been
  // destroyed; the reference alone reads as empty in both cases.
  t_->hasOwner = owner != nullptr;
  t_->owner = owner;
}

HttpRequestOperation HttpRequest::SendWebRequest() {
  if (!t_) return HttpRequestOperation({});
  if (t_->sent) {
    Debug::LogError("NET: a request is sent once; " + detail::LoggableUrl(t_->url) + " was already sent");
    return HttpRequestOperation(t_);
  }
  // Marked before the transfer is added, so the request counts as sent even when it fails at once.
  // Both failure paths go through Finish, and the caller gets an operation to await either way.
  t_->sent = true;
  if (t_->hasOwner && !t_->owner) {
    WebTransfers::Finish(*t_, Result::ConnectionError, "Request aborted: its owner is gone");
  } else if (!WebTransfers::Add(*t_)) {
    WebTransfers::Finish(*t_, Result::ConnectionError, t_->error);
  }
  return HttpRequestOperation(t_);
}

bool HttpRequest::isDone() const { return t_ && t_->done; }
HttpRequest::Result HttpRequest::result() const { return t_ ? t_->result : Result::InProgress; }
bool HttpRequest::isResponseTooLarge() const { return t_ && t_->tooLarge; }
const std::string& HttpRequest::error() const { return t_ ? t_->error : Empty().error; }
long HttpRequest::responseCode() const { return t_ ? t_->responseCode : 0; }
size_t HttpRequest::downloadedBytes() const { return t_ ? t_->bodyBytes : 0; }

std::string HttpRequest::GetResponseHeader(const std::string& name) const {
  if (!t_) return {};
  auto it = t_->responseHeaders.find(name);
  return it == t_->responseHeaders.end() ? std::string() : it->second;
}

const WebHeaders& HttpRequest::GetResponseHeaders() const {
  return t_ ? t_->responseHeaders : Empty().responseHeaders;
}

// An unsent request is not done either, so it also ends through Finish here. Once done, the
// recorded result stays as it was.
void HttpRequest::Abort() {
  if (!t_ || t_->done) return;
  WebTransfers::Finish(*t_, Result::ConnectionError, "Request aborted");
}

void HttpRequest::Dispose() {
  if (!t_) return;
  Abort();
  // Drops the owning reference, after which outstanding operations find their weak pointer expired
  // and report done.
  t_.reset();
}

size_t HttpRequest::InFlightCount() { return WebTransfers::InFlight(); }
void HttpRequest::SetSettleEveryFrame(bool on) { WebTransfers::SetSettleEveryFrame(on); }

// An expired transfer counts as done, so code polling the operation cannot wait forever on a
// destroyed request.
bool HttpRequestOperation::isDone() const {
  auto t = transfer_.lock();
  return !t || t->done;
}

float HttpRequestOperation::progress() const {
  auto t = transfer_.lock();
  if (!t || t->done) return 1.0f;
  // expectedBytes starts at -1, so without an announced size progress stays at 0 until the
  // transfer is done and then jumps to 1. With 1000 bytes announced and 250 received it is 0.25.
  if (t->expectedBytes <= 0) return 0.0f;
  return std::min(1.0f, float(double(t->bodyBytes) / t->expectedBytes));
}

WaitUntil HttpRequestOperation::operator co_await() const {
  // Weak: a request destroyed while awaited reads as done, never dangles.
  std::weak_ptr<detail::WebTransfer> w = transfer_;
  // The condition captures its own weak pointer instead of this, so it does not depend on the
  // operation object staying alive.
  return WaitUntil([w] {
    auto t = w.lock();
    return !t || t->done;
  });
}

const char* WebRequestResultName(HttpRequest::Result r) {
  switch (r) {
    case HttpRequest::Result::InProgress: return "InProgress";
    case HttpRequest::Result::Success: return "Success";
    case HttpRequest::Result::ConnectionError: return "ConnectionError";
    case HttpRequest::Result::ProtocolError: return "ProtocolError";
    case HttpRequest::Result::DataProcessingError: return "DataProcessingError";
  }
  // Reached only by a value outside the enum. With no default case, compilers can warn when a new
  // result lacks a name.
  return "?";
}

}  // namespace engine
