// HTTP throughput on loopback: our request layer (curl multi stepped by the
// frame loop) against a plain libcurl loop on one reused easy handle, both
// against the same local server in the same run. The ratio counter is
// ours/raw requests per second (1.0: no cost for stepping by frames).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "engine/net/http_request.h"

namespace {

using Clock = std::chrono::steady_clock;

class LoopbackServer {
public:
  static LoopbackServer& Get() {
    static LoopbackServer s;
    return s;
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/ping"; }
  ~LoopbackServer() {
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

private:
  LoopbackServer() {
    server_.set_keep_alive_timeout(1);
    // Connections are reused for the whole run on both sides; reconnecting
    // sixteen at once would overflow the small listen backlog.
    server_.set_keep_alive_max_count(1 << 30);
    // Without it, delayed acknowledgements cap both sides near 25 requests a second.
    server_.set_tcp_nodelay(true);
    // A thread per kept-alive connection, so parallel waves never queue.
    server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server_.Get("/ping", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Date", "Tue, 01 Jul 2025 08:00:00 GMT");
      res.set_content("{\"code\":6000,\"msg\":\"ok\",\"records\":null}", "application/json");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// `n` requests one after another on one easy handle; returns seconds.
double RawBatch(CURL* easy, int n) {
  auto start = Clock::now();
  for (int i = 0; i < n; ++i) curl_easy_perform(easy);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// `n` requests through our layer, `inFlight` at a time, frames stepped until
// each wave is done; returns seconds.
double OurBatch(const std::string& url, int n, int inFlight) {
  auto start = Clock::now();
  for (int sent = 0; sent < n; sent += inFlight) {
    std::vector<engine::HttpRequest> wave;
    for (int i = 0; i < inFlight && sent + i < n; ++i) {
      wave.push_back(engine::HttpRequest::Get(url));
      wave.back().SendWebRequest();
    }
    for (auto& r : wave)
      while (!r.isDone()) engine::Engine::Step(1.0f / 60.0f);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

CURL* MakeRawHandle(const std::string& url) {
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  return easy;
}

// Arg: requests in flight at once through our layer (the raw loop is always
// one at a time, as a plain blocking client would be).
void BM_HttpOursOverRaw(benchmark::State& state) {
  const int inFlight = int(state.range(0));
  const int BATCH = 32;
  const std::string url = LoopbackServer::Get().Url();
  engine::Engine::Reset();
  CURL* raw = MakeRawHandle(url);
  RawBatch(raw, 4);  // warm the connections up
  OurBatch(url, 4, 1);
  double ours = 0, rawSeconds = 0;
  int64_t requests = 0;
  for (auto _ : state) {
    ours += OurBatch(url, BATCH, inFlight);
    rawSeconds += RawBatch(raw, BATCH);
    requests += BATCH;
  }
  curl_easy_cleanup(raw);
  double oursRps = double(requests) / ours;
  double rawRps = double(requests) / rawSeconds;
  state.counters["ours_rps"] = oursRps;
  state.counters["raw_rps"] = rawRps;
  state.counters["ratio_ours_over_raw"] = oursRps / rawRps;
  state.SetItemsProcessed(requests * 2);
}
BENCHMARK(BM_HttpOursOverRaw)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
