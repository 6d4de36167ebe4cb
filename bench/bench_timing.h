#pragma once
// Host-time measurement for the benchmarks: the best of several rounds.
#include <chrono>
#include <cstdio>
#include <functional>

namespace bench {

// Nanoseconds per call of `body`, run `count` times a round, best of `rounds`.
inline double ns_per_call(long count, const std::function<void()>& body, int rounds = 5) {
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < count; ++i) body();
    double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (ns / count < best) best = ns / count;
  }
  return best;
}

inline void report(const char* name, double value, const char* unit) {
  std::printf("%s: %.3f %s\n", name, value, unit);
}

}  // namespace bench
