/*
 * Numbers outgoing requests and holds the one process-wide state through which replies are
 * recorded or played back. NumberRequest gives a transfer its sequence, and once the network has
 * settled it, ReportReply copies the outcome into a RecordedReply for the observer. In a replay,
 * Deliver queues such records, and DeliverReplies finds the active transfer with the same number
 * and finishes it. The number is the only link between the two runs, so a replayed run has to send
 * its requests in the recorded order.
 */
#include "engine/net/net_replay.h"

#include <deque>

#include "engine/net/detail/web_transfer.h"

namespace engine {

namespace {

struct ReplayState {
  NetReplay::Observer observer;
  NetReplay::Mismatch mismatch;
  bool replaying = false;
  bool offline = false;
  uint64_t sent = 0;
  std::deque<RecordedReply> due;
  std::vector<std::string> aside;
  std::vector<std::pair<std::string, uint64_t>> reserved;
};
// "http://host:port/pass/reward" -> "/pass/reward": a replayed run may be set
// up for another server address than the recorded one; the call is the same.
std::string PathOf(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t slash = url.find('/', scheme + 3);
  return slash == std::string::npos ? std::string("/") : url.substr(slash);
}
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
ReplayState& R() {
  static ReplayState r;
  return r;
}

}  // namespace

void NetReplay::SetObserver(Observer fn) { R().observer = std::move(fn); }
void NetReplay::SetReplaying(bool on, Mismatch onMismatch) {
  R().replaying = on;
  R().mismatch = std::move(onMismatch);
}
bool NetReplay::replaying() { return R().replaying; }
void NetReplay::SetOffline(bool on) { R().offline = on; }
void NetReplay::Deliver(RecordedReply reply) { R().due.push_back(std::move(reply)); }
uint64_t NetReplay::requestsSent() { return R().sent; }
void NetReplay::AddAsidePath(std::string path) { R().aside.push_back(std::move(path)); }
void NetReplay::RemoveAsidePath(const std::string& path) { std::erase(R().aside, path); }
uint64_t NetReplay::ReserveNumberFor(std::string path) {
  // The number counts as sent at once: with `sent` at 4, this path holds 5 and the next ordinary
  // request gets 6.
  R().reserved.emplace_back(std::move(path), ++R().sent);
  return R().sent;
}
const NetReplay::Observer& NetReplay::observer() { return R().observer; }
void NetReplay::Reset() { R() = ReplayState{}; }

namespace detail {

uint64_t NumberRequest(const std::string& url) {
  ReplayState& s = R();
  if (!s.aside.empty() || !s.reserved.empty()) {
    const std::string path = LoggableUrl(url);
    // Aside paths are tested before reservations, and returning 0 leaves the count alone, so later
    // requests keep their numbers.
    for (const std::string& a : s.aside)
      if (EndsWith(path, a)) return 0;
    for (auto it = s.reserved.begin(); it != s.reserved.end(); ++it)
      if (EndsWith(path, it->first)) {
        const uint64_t n = it->second;
        // A reservation serves one request; with several for the same path, the oldest goes first.
        s.reserved.erase(it);
        return n;
      }
  }
  return ++s.sent;
}

void ReportReply(const WebTransfer& t) {
  if (!R().observer || t.sequence == 0) return;
  RecordedReply r;
  r.request = t.sequence;
  r.method = t.method;
  r.url = LoggableUrl(t.url);
  r.result = int(t.result);
  r.status = t.responseCode;
  r.error = t.error;
  for (const auto& [name, value] : t.responseHeaders) r.headers.emplace_back(name, value);
  if (t.download) r.body = t.download->data();
  R().observer(r);
}

void DeliverReplies(const std::vector<WebTransfer*>& active) {
  ReplayState& s = R();
  if (s.offline) {
    // Finish takes each transfer out of the active list that `active` refers to, so the loop walks
    // a copy.
    std::vector<WebTransfer*> all = active;
    for (WebTransfer* t : all) WebTransfers::Finish(*t, HttpRequest::Result::ConnectionError, "Offline: no server in this run");
    return;
  }
  while (!s.due.empty()) {
    // Each reply leaves the queue before it is matched, so one that fits no request is reported
    // once and dropped.
    RecordedReply r = std::move(s.due.front());
    s.due.pop_front();
    WebTransfer* t = nullptr;
    for (WebTransfer* a : active)
      if (a->sequence == r.request) t = a;
    std::string why;
    if (!t) why = "the game has no request " + std::to_string(r.request) + " waiting";
    else if (t->method != r.method || PathOf(LoggableUrl(t->url)) != PathOf(r.url))
      why = "request " + std::to_string(r.request) + " is " + t->method + " " + LoggableUrl(t->url);
    if (!why.empty()) {
      if (s.mismatch) s.mismatch(r, why);
      continue;
    }
    t->responseCode = r.status;
    for (auto& [name, value] : r.headers) t->responseHeaders[name] = value;
    auto result = HttpRequest::Result(r.result);
    // Only these two results can carry a body to keep; for the others Finish discards the
    // download.
    if (result == HttpRequest::Result::Success || result == HttpRequest::Result::ProtocolError) {
      t->bodyBytes = r.body.size();
      if (!r.body.empty() && !t->download->ReceiveData(r.body.data(), r.body.size())) {
        WebTransfers::Finish(*t, HttpRequest::Result::DataProcessingError, t->download->error());
        continue;
      }
    }
    WebTransfers::Finish(*t, result, r.error);
  }
}

}  // namespace detail
}  // namespace engine
