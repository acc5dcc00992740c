// Bridge against floor inside one benchmark: every iteration runs a batch of
// the bridge's work and a batch of the floor's, timed apart, in alternating
// order, so the load of a shared machine falls on both alike. Reported as
// counters: bridge_ns and floor_ns per operation, and their ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

template <typename Bridge, typename Floor>
void RunPaired(benchmark::State& state, int batch, Bridge bridge, Floor floor) {
  using Clock = std::chrono::steady_clock;
  double bridgeNs = 0;
  double floorNs = 0;
  bool bridgeFirst = true;
  auto timed = [batch](auto& work) {
    const Clock::time_point begin = Clock::now();
    for (int i = 0; i < batch; ++i) work();
    return std::chrono::duration<double, std::nano>(Clock::now() - begin).count();
  };
  for (auto _ : state) {
    if (bridgeFirst) {
      bridgeNs += timed(bridge);
      floorNs += timed(floor);
    } else {
      floorNs += timed(floor);
      bridgeNs += timed(bridge);
    }
    bridgeFirst = !bridgeFirst;
  }
  const double operations = static_cast<double>(state.iterations()) * batch;
  state.counters["bridge_ns"] = bridgeNs / operations;
  state.counters["floor_ns"] = floorNs / operations;
  state.counters["ratio"] = bridgeNs / floorNs;
}
