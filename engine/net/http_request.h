// HttpRequest: one HTTP request (method, address, headers, raw body) and
// its reply (status, headers, body). It is started with SendWebRequest and
// awaited inside a routine; the transfer advances in the frame loop and never
// blocks a frame.
//
//   engine::Routine Load(std::string url) {
//     auto request = engine::HttpRequest::Get(url);
//     co_await request.SendWebRequest();
//     if (request.result() == engine::HttpRequest::Result::Success) Use(request.downloadHandler()->text());
//   }
//
// Destroying the request (for example with the routine that holds it, when
// its object goes away) aborts the transfer. A request can also be bound to
// an owner component and is aborted in the first frame after that component
// is destroyed. HTTPS always verifies the peer's certificate and host name;
// only http and https addresses are accepted, redirects included.
#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/net/download_handler.h"
#include "engine/net/upload_handler.h"
#include "engine/core/routine.h"

namespace engine {

class Component;

namespace detail {
struct WebTransfer;
}

// Case-insensitive header-name order ("Date" == "date").
struct HeaderNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};
using WebHeaders = std::map<std::string, std::string, HeaderNameLess>;

class HttpRequest;

// What SendWebRequest returns: `co_await` it to wait until the request is done.
class HttpRequestOperation {
public:
  bool isDone() const;
  // 0 until the first reply byte, then the received share of the announced size.
  float progress() const;
  WaitUntil operator co_await() const;

private:
  friend class HttpRequest;
  explicit HttpRequestOperation(std::weak_ptr<detail::WebTransfer> t) : transfer_(std::move(t)) {}
  std::weak_ptr<detail::WebTransfer> transfer_;
};

class HttpRequest {
public:
  enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

  static constexpr double DEFAULT_TIMEOUT_SECONDS = 10.0;
  static constexpr size_t DEFAULT_MAX_RESPONSE_BYTES = 8u * 1024u * 1024u;

  // A request with a memory buffer for the reply and no body.
  HttpRequest(std::string url, std::string method);
  ~HttpRequest();
  HttpRequest(HttpRequest&&) noexcept;
  HttpRequest& operator=(HttpRequest&&) noexcept;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  static HttpRequest Get(std::string url);
  // POST of `body` as it stands (no encoding applied) with that content type.
  static HttpRequest Post(std::string url, std::string body,
                              std::string contentType = "application/x-www-form-urlencoded");
  static HttpRequest Put(std::string url, std::string body, std::string contentType = "application/octet-stream");
  static HttpRequest Delete(std::string url);
  static HttpRequest Head(std::string url);

  // ---- before sending ----
  const std::string& url() const;
  const std::string& method() const;
  void SetUrl(std::string url);
  void SetMethod(std::string method);  // "GET", "POST", "PUT", ...; upper case
  // Adds or replaces a header. A name or value with line breaks or control
  // characters, or a name that is not a plain token, is refused with a
  // "NET:" error (it could smuggle extra headers into the request).
  bool SetRequestHeader(const std::string& name, const std::string& value);
  std::string GetRequestHeader(const std::string& name) const;
  void SetUploadHandler(UploadHandlerRaw upload);
  const UploadHandlerRaw* uploadHandler() const;
  // The reply sink; default a DownloadHandlerBuffer. The request owns it.
  void SetDownloadHandler(std::unique_ptr<DownloadHandler> handler);
  DownloadHandler* downloadHandler() const;
  // Whole-transfer limit in real (wall-clock) seconds, connecting included;
  // default 10, 0 for none.
  void SetTimeout(double seconds);
  double timeout() const;
  // Largest reply body accepted, in bytes; default 8 MiB. A larger reply is
  // cut off, flagged (isResponseTooLarge) and ends as DataProcessingError.
  void SetMaxResponseBytes(size_t bytes);
  size_t maxResponseBytes() const;
  // Aborts the transfer in the first frame after `owner` is destroyed.
  void SetOwner(Component* owner);

  // Starts the transfer. A request is sent once; sending again logs an error
  // and returns the first operation.
  HttpRequestOperation SendWebRequest();

  // ---- the outcome ----
  bool isDone() const;
  Result result() const;
  // Name resolution, connection, timeout, TLS or abort: the transport failed.
  bool isNetworkError() const { return result() == Result::ConnectionError; }
  // A reply arrived with a status of 400 or above.
  bool isHttpError() const { return result() == Result::ProtocolError; }
  bool isResponseTooLarge() const;
  // The client's error text ("Could not resolve host: ...", "HTTP/1.1 404 Not
  // Found", ...); empty on success.
  const std::string& error() const;
  // HTTP status of the final reply; 0 when none arrived.
  long responseCode() const;
  // Header of the final reply, case-insensitive; empty when absent. Repeated
  // headers are joined with ", ".
  std::string GetResponseHeader(const std::string& name) const;
  const WebHeaders& GetResponseHeaders() const;
  size_t downloadedBytes() const;

  // Stops the transfer: it ends as ConnectionError "Request aborted" and the
  // download handler discards what it had. Nothing happens once done.
  void Abort();
  // Aborts if needed and releases the connection resources.
  void Dispose();

  // Transfers in flight across the process (for tests and diagnostics).
  static size_t InFlightCount();
  // On: each frame's net step waits until every transfer in flight has
  // settled (a reply, an error or its own timeout), so a reply reaches the
  // game on a known frame whatever the network's speed: a headless tool's
  // seeded run then plays the same frames every time. Off (the default) for
  // a game in real time. Kept across engine resets.
  static void SetSettleEveryFrame(bool on);

private:
  std::shared_ptr<detail::WebTransfer> t_;
};

const char* WebRequestResultName(HttpRequest::Result r);

}  // namespace engine
