/*
 * Spreads the indices over threads through one shared counter, with the calling thread as one of
 * the workers. A count of 0 starts no thread and runs nothing.
 */
#include "tools/validate-world/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void ParallelFor(std::size_t count, int threads, const std::function<void(std::size_t)>& task,
                 const std::function<void(std::size_t)>& done) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> finished{0};
  auto work = [&] {
    // The atomic increment gives an index to one worker alone.
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      task(i);
      const std::size_t total = finished.fetch_add(1) + 1;
      // Workers may call this at the same time, and totals can arrive out of order, so the
      // callback must do its own locking.
      if (done) done(total);
    }
  };
  const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), count);
  std::vector<std::thread> pool;
  // Starts at 1 because the caller does the remaining share itself.
  for (std::size_t w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
}
