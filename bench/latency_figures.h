// What a load run measured: calls per second over the run and the median and 99th-percentile
// latency of every call, from each client thread's latencies in milliseconds.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench_support {

struct LatencyFigures {
  double perSecond = 0;
  double p50Ms = 0;
  double p99Ms = 0;
};

inline LatencyFigures Summarise(const std::vector<std::vector<double>>& perClient, double wallSeconds) {
  std::vector<double> all;
  for (const auto& v : perClient) all.insert(all.end(), v.begin(), v.end());
  LatencyFigures f;
  if (all.empty() || wallSeconds <= 0) return f;
  std::sort(all.begin(), all.end());
  f.perSecond = static_cast<double>(all.size()) / wallSeconds;
  f.p50Ms = all[all.size() / 2];
  f.p99Ms = all[std::min(all.size() - 1, static_cast<std::size_t>(static_cast<double>(all.size()) * 0.99))];
  return f;
}

// The benchmark's counters for a run.
inline void SetCounters(benchmark::State& state, const LatencyFigures& f, int failed) {
  state.counters["rps"] = f.perSecond;
  state.counters["p50_ms"] = f.p50Ms;
  state.counters["p99_ms"] = f.p99Ms;
  state.counters["failed"] = failed;
}

}  // namespace bench_support
