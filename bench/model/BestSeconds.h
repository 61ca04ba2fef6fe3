// The shortest of several timed runs of one piece of work, in seconds.
#pragma once

#include <chrono>

template <class F>
double BestSeconds(int rounds, F&& run) {
  double best = 1e30;
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    run();
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed.count() < best) best = elapsed.count();
  }
  return best;
}
