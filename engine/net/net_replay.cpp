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
};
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
void NetReplay::Reset() { R() = ReplayState{}; }

namespace detail {

uint64_t NumberRequest() { return ++R().sent; }

void ReportReply(const WebTransfer& t) {
  if (!R().observer) return;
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
    std::vector<WebTransfer*> all = active;
    for (WebTransfer* t : all) WebTransfers::Finish(*t, HttpRequest::Result::ConnectionError, "Offline: no server in this run");
    return;
  }
  while (!s.due.empty()) {
    RecordedReply r = std::move(s.due.front());
    s.due.pop_front();
    WebTransfer* t = nullptr;
    for (WebTransfer* a : active)
      if (a->sequence == r.request) t = a;
    std::string why;
    if (!t) why = "the game has no request " + std::to_string(r.request) + " waiting";
    else if (t->method != r.method || LoggableUrl(t->url) != r.url)
      why = "request " + std::to_string(r.request) + " is " + t->method + " " + LoggableUrl(t->url);
    if (!why.empty()) {
      if (s.mismatch) s.mismatch(r, why);
      continue;
    }
    t->responseCode = r.status;
    for (auto& [name, value] : r.headers) t->responseHeaders[name] = value;
    auto result = HttpRequest::Result(r.result);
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
