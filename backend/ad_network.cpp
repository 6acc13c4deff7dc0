/*
 * Plays the ad network over HTTP: showing a video opens a view under a random id, and completing
 * or closing it takes that view away again. A completion that comes late enough is signed and sent
 * to the game server, whose answer decides what the game is told. Handlers run on pool threads and
 * share the table of views under one mutex. Bind must succeed before Run or Start, and Stop works
 * through two atomic flags shared with Run.
 */
#include "backend/ad_network.h"

#include <httplib.h>
#include <openssl/rand.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "backend/request_check.h"
#include "protocol/clock.h"
#include "protocol/url_encoding.h"

namespace backend {

namespace {

constexpr std::size_t MAX_VIEWS = 10000;         // videos shown and not yet completed or closed
constexpr std::int64_t VIEW_LIFETIME_SECONDS = 3600;

// 16 bytes give 32 hex characters, within the 64 a confirmation's transaction id may have. Throws
// when OpenSSL has no randomness, so no predictable id is handed out.
std::string RandomHex() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no randomness");
  return protocol::LowerHex(bytes, sizeof bytes);
}

// Refusals go out with status 200 as well; the game tells them apart by "ok" in the body.
void Answer(httplib::Response& res, const nlohmann::json& body) {
  res.status = 200;
  res.set_content(body.dump(), "application/json");
}

}  // namespace

struct AdNetwork::Impl {
  const AdKey& key;
  AdNetworkConfig config;
  httplib::Server http;
  std::mutex mutex;
  struct View {
    std::string user, placement;
    std::int64_t shownAt = 0;    // seconds since 1970 (the view's lifetime)
    std::int64_t shownAtMs = 0;  // NowMs() (the video's length)
  };
  // Keyed by view id; touched only with `mutex` held.
  std::map<std::string, View> views;

  Impl(const AdKey& k, AdNetworkConfig c) : key(k), config(std::move(c)) {}

  std::int64_t Now() const { return config.clock ? config.clock() : protocol::UnixSecondsNow(); }
  // Milliseconds for the video's length: whole seconds would let a video closed a moment after it
  // began count as watched when a second ticks over between the two.
  std::int64_t NowMs() const {
    // A configured clock drives the video's length too, so a test can move both times together.
    // Otherwise the steady clock is used, which does not jump when the system time is set; its
    // values mean something only as differences.
    if (config.clock) return config.clock() * 1000;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }

  void Log(const std::string& line) {
    if (config.log) config.log(line);
  }

  void Show(const httplib::Request& req, httplib::Response& res) {
    std::string user = req.get_param_value("user"), placement = req.get_param_value("placement");
    if (!IsNameText(user, 64) || !IsNameText(placement, 64))
      return Answer(res, {{"ok", false}, {"why", "a video needs a user and a placement"}});
    std::int64_t now = Now();
    std::string view = RandomHex();
    {
      std::lock_guard lock(mutex);
      // Old views are swept only when a new one is shown, and before the cap is checked, so
      // abandoned videos free their places. A view exactly 3600 seconds old stays; one of 3601
      // goes.
      for (auto it = views.begin(); it != views.end();)
        it = now - it->second.shownAt > VIEW_LIFETIME_SECONDS ? views.erase(it) : std::next(it);
      if (views.size() >= MAX_VIEWS) return Answer(res, {{"ok", false}, {"why", "no video to show now"}});
      views[view] = {user, placement, now, NowMs()};
    }
    Answer(res, {{"ok", true}, {"view", view}, {"seconds", config.videoSeconds}});
  }

  // Finds and erases under one lock, so of two requests with the same id only one gets the view,
  // and a video is confirmed at most once.
  std::optional<View> TakeView(const std::string& id) {
    std::lock_guard lock(mutex);
    auto it = views.find(id);
    if (it == views.end()) return std::nullopt;
    View v = it->second;
    views.erase(it);
    return v;
  }

  void Complete(const httplib::Request& req, httplib::Response& res) {
    // The view is spent whatever follows: after a completion that came too early, or that the game
    // server refused, the same id answers "no such video" and a new video has to be shown.
    std::optional<View> v = TakeView(req.get_param_value("view"));
    if (!v) return Answer(res, {{"ok", false}, {"why", "no such video"}});
    const std::int64_t now = Now();
    // With videoSeconds = 5, 4999 ms is refused and 5000 ms passes.
    if (NowMs() - v->shownAtMs < std::int64_t(config.videoSeconds) * 1000)
      return Answer(res, {{"ok", false}, {"why", "the video was closed before its end"}});
    AdConfirmation c;
    c.user = v->user;
    c.placement = v->placement;
    c.reward = "1";
    c.transId = RandomHex();
    c.at = now;
    c.signature = key.Sign(c.SignedText());
    // The confirmation goes to the game server itself; the game only hears that it went.
    httplib::Client server(config.callbackBase);
    // No lock is held during this call, so a slow game server ties up this one worker, not the
    // table of views.
    server.set_connection_timeout(5, 0);
    server.set_read_timeout(10, 0);
    auto reply = server.Get((std::string(kAdCallbackPath) + "?" + protocol::EncodeParams(c.ToParams())).c_str());
    // Stays -1 when the server cannot be reached, answers another status or sends no integer
    // "code", so each of these counts as a refusal below.
    int code = -1;
    if (reply && reply->status == 200) {
      // With exceptions turned off, bad JSON gives a discarded value, which is_object() rejects.
      auto j = nlohmann::json::parse(reply->body, nullptr, false);
      if (j.is_object() && j.contains("code") && j["code"].is_number_integer()) code = j["code"].get<int>();
    }
    Log("video confirmed: placement " + c.placement + ", game server answered " + std::to_string(code));
    if (code != 6000) return Answer(res, {{"ok", false}, {"why", "the game server did not take the confirmation"}, {"code", code}});
    Answer(res, {{"ok", true}, {"trans", c.transId}, {"code", code}});
  }

  void Close(const httplib::Request& req, httplib::Response& res) {
    bool had = TakeView(req.get_param_value("view")).has_value();
    Answer(res, {{"ok", had}});
  }
};

AdNetwork::AdNetwork(const AdKey& key, AdNetworkConfig config) : impl_(std::make_unique<Impl>(key, std::move(config))) {
  Impl& m = *impl_;
  // httplib takes ownership of the pool it is given.
  m.http.new_task_queue = [] { return new httplib::ThreadPool(8); };
  m.http.set_keep_alive_timeout(2);
  m.http.set_read_timeout(5, 0);
  m.http.set_payload_max_length(8 * 1024);
  // The handlers keep a reference to the Impl, which is on the heap and is freed only after the
  // destructor has joined the thread.
  m.http.Get(std::string(kAdShowPath), [&m](const httplib::Request& q, httplib::Response& s) { m.Show(q, s); });
  m.http.Get(std::string(kAdCompletePath), [&m](const httplib::Request& q, httplib::Response& s) { m.Complete(q, s); });
  m.http.Get(std::string(kAdClosePath), [&m](const httplib::Request& q, httplib::Response& s) { m.Close(q, s); });
}

AdNetwork::~AdNetwork() {
  Stop();
  // Destroying a std::thread that is still joinable ends the process, so the join is needed even
  // after Stop.
  if (thread_.joinable()) thread_.join();
}

bool AdNetwork::Bind(std::string* error) {
  Impl& m = *impl_;
  // Port 0 lets the system choose, and port_ then holds the real port; a failed bind gives -1.
  port_ = m.config.port == 0 ? m.http.bind_to_any_port(m.config.host)
                             : (m.http.bind_to_port(m.config.host, m.config.port) ? m.config.port : -1);
  if (port_ <= 0) {
    *error = "cannot listen on " + m.config.host + ":" + std::to_string(m.config.port);
    return false;
  }
  return true;
}

bool AdNetwork::Run() {
  running_ = true;
  bool ok = true;
  // running_ is set before stopRequested_ is read, while Stop does the reverse. Whichever comes
  // first, either this skips listening or Stop sees running_ and waits. The request is not
  // cleared, so a stopped network does not listen again.
  if (!stopRequested_) ok = impl_->http.listen_after_bind();
  running_ = false;
  return ok;
}

void AdNetwork::Start() {
  thread_ = std::thread([this] { Run(); });
}

void AdNetwork::Stop() {
  stopRequested_ = true;
  bool asked = false;
  while (running_) {
    // stop() has an effect only once the server is listening, so the loop polls through the gap
    // between running_ turning true and that moment, asks once, then waits for Run to finish.
    if (!asked && impl_->http.is_running()) {
      impl_->http.stop();
      asked = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace backend
