// Cost of building and signing one game-server request on the client, as
// ratios against a bare MD5 of the same signed text in the same run:
//   Request/Md5Baseline              the digest alone
//   Request/SignatureOfPairs         sorting, the signed text and the digest
//   Request/CredentialReads          the two protected-store reads alone
//   Request/SignGet, SignPost        what the request layer does before a send:
//                                    parameters, nonce, timestamp, the two
//                                    credentials read from the protected store,
//                                    signature, encoded address and body
//   Request/SignGetAndMakeRequest    the same plus the engine request with its headers
// Counter ratio_over_md5: time per request over the baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "engine/storage/preference_store.h"
#include "game/server/net_url.h"
#include "game/server/web_request.h"
#include "protocol/signing.h"

namespace {

const protocol::Params kPairs{{"pn", "com.drovik.game"}, {"v", "V1.0"}, {"page", "1"}, {"size", "10"}};
const WebParams kQuery{{"page", 1}, {"size", 10}};
const std::string kProgress(600, 'p');  // a typical progress document in the first slot

double& BaselineNs() {
  static double ns = 0;
  return ns;
}

void SetUpCredentials() {
  engine::PreferenceStore::SetProtectedString("WXToken", std::string(40, 't'));
  engine::PreferenceStore::SetProtectedString("tttk", std::string(44, 'k'));
}

template <class Fn>
void Measure(benchmark::State& state, Fn&& fn) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(fn());
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                    double(state.iterations());
  if (BaselineNs() > 0) state.counters["ratio_over_md5"] = ns / BaselineNs();
}

void BM_RequestMd5Baseline(benchmark::State& state) {
  const std::string text = protocol::SignedText("123456", "1766550000", kPairs, std::string(44, 'k'));
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(protocol::Md5Hex(text));
  BaselineNs() = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                 double(state.iterations());
}
BENCHMARK(BM_RequestMd5Baseline)->Name("Request/Md5Baseline");

void BM_RequestSignatureOfPairs(benchmark::State& state) {
  Measure(state, [] { return protocol::Signature("123456", "1766550000", kPairs, std::string(44, 'k')); });
}
BENCHMARK(BM_RequestSignatureOfPairs)->Name("Request/SignatureOfPairs");

// The share of the two credential reads (SQLite and AES-GCM) in each call.
void BM_RequestCredentialReads(benchmark::State& state) {
  SetUpCredentials();
  Measure(state, [] {
    return engine::PreferenceStore::GetProtectedString("WXToken").size() +
           engine::PreferenceStore::GetProtectedString("tttk").size();
  });
}
BENCHMARK(BM_RequestCredentialReads)->Name("Request/CredentialReads");

void BM_RequestSignGet(benchmark::State& state) {
  SetUpCredentials();
  Measure(state, [] { return WebRequest::inst()->SignGet(kQuery, NetUrl::getWithdrawalsUrl).signature; });
}
BENCHMARK(BM_RequestSignGet)->Name("Request/SignGet");

void BM_RequestSignPost(benchmark::State& state) {
  SetUpCredentials();
  const WebParams body{{"content1", kProgress}, {"content2", "x&y=z"}};
  Measure(state, [&] { return WebRequest::inst()->SignPost(body, NetUrl::userContentUpdateUrl).body.size(); });
}
BENCHMARK(BM_RequestSignPost)->Name("Request/SignPost");

void BM_RequestSignGetAndMakeRequest(benchmark::State& state) {
  SetUpCredentials();
  Measure(state, [] {
    WebRequest* w = WebRequest::inst();
    engine::HttpRequest r = w->MakeRequest(w->SignGet(kQuery, NetUrl::getWithdrawalsUrl), false);
    return r.url().size();
  });
}
BENCHMARK(BM_RequestSignGetAndMakeRequest)->Name("Request/SignGetAndMakeRequest");

}  // namespace
