// The process's worker pool; see WorkerPool.h.
#include "platform/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

struct PoolTask::Batch {
  const std::function<void(int)>* task = nullptr;
  int count = 0;
  std::atomic<int> next{0};
  std::mutex lock;  // guards finished and failure
  std::condition_variable allDone;
  int finished = 0;
  std::exception_ptr failure;

  // Claims and runs one task; false when every task is claimed.
  bool RunOne() {
    const int k = next.fetch_add(1, std::memory_order_relaxed);
    if (k >= count) return false;
    std::exception_ptr thrown;
    try {
      (*task)(k);
    } catch (...) {
      thrown = std::current_exception();
    }
    std::lock_guard<std::mutex> hold(lock);
    if (thrown && !failure) failure = thrown;
    if (++finished == count) allDone.notify_all();
    return true;
  }
  bool Claimable() const { return next.load(std::memory_order_relaxed) < count; }

  // Runs what no worker took, waits for the rest, and rethrows the first failure.
  void Finish() {
    while (RunOne()) {
    }
    std::unique_lock<std::mutex> hold(lock);
    allDone.wait(hold, [&] { return finished == count; });
    if (failure) std::rethrow_exception(failure);
  }
};

namespace {

using Batch = PoolTask::Batch;

class Pool {
 public:
  Pool() {
    const int workers = UsableCores() - 1;
    for (int i = 0; i < workers; ++i) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // fewer workers: callers run more of their tasks themselves
      }
    }
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  void Submit(const std::shared_ptr<Batch>& batch) {
    if (threads_.empty()) return;
    {
      std::lock_guard<std::mutex> hold(lock_);
      queue_.push_back(batch);
    }
    wake_.notify_all();
  }

 private:
  void Work() {
    std::unique_lock<std::mutex> hold(lock_);
    while (true) {
      wake_.wait(hold, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      std::shared_ptr<Batch> batch = queue_.front();
      if (!batch->Claimable()) {
        queue_.pop_front();
        continue;
      }
      hold.unlock();
      batch->RunOne();
      hold.lock();
    }
  }

  std::mutex lock_;  // guards queue_ and stopping_
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Batch>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

std::shared_ptr<Batch> Start(const std::function<void(int)>* task, int count) {
  auto batch = std::make_shared<Batch>();
  batch->task = task;
  batch->count = count;
  if (count > 1 || UsableCores() > 1) ThePool().Submit(batch);
  return batch;
}

}  // namespace

int UsableCores() {
  static const int cores = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  }();
  return cores;
}

void ParallelFor(int n, const std::function<void(int)>& task) {
  if (n <= 0) return;
  if (n == 1 || UsableCores() == 1) {
    for (int k = 0; k < n; ++k) task(k);
    return;
  }
  Start(&task, n)->Finish();
}

PoolTask::PoolTask(std::function<void()> task)
    : body_([task = std::move(task)](int) { task(); }), batch_(Start(&body_, 1)) {}

PoolTask::~PoolTask() {
  if (!waited_) {
    try {
      Wait();
    } catch (...) {
      // The owner did not ask for the result.
    }
  }
}

void PoolTask::Wait() {
  waited_ = true;
  batch_->Finish();
}
