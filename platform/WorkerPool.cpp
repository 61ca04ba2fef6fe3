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
  std::atomic<int> finished{0};
  std::mutex failureLock;
  std::exception_ptr failure;

  bool Claimable() const { return next.load(std::memory_order_relaxed) < count; }
  bool Done() const { return finished.load(std::memory_order_acquire) == count; }
};

namespace {

using Batch = PoolTask::Batch;

// Batches waiting for hands. A thread that waits for its own batch helps with any queued one
// meanwhile, so a task that starts a nested batch never waits alone while others sit idle.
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

  // Claims and runs one task of `batch`; false when every task is claimed.
  bool RunOne(Batch* batch) {
    const int k = batch->next.fetch_add(1, std::memory_order_relaxed);
    if (k >= batch->count) return false;
    try {
      (*batch->task)(k);
    } catch (...) {
      std::lock_guard<std::mutex> hold(batch->failureLock);
      if (!batch->failure) batch->failure = std::current_exception();
    }
    if (batch->finished.fetch_add(1, std::memory_order_acq_rel) + 1 == batch->count) {
      std::lock_guard<std::mutex> hold(lock_);  // so that a waiter cannot miss the news
      wake_.notify_all();
    }
    return true;
  }

  // Runs what no one took of `batch`, helps with other batches until the rest is done, and
  // rethrows the first failure.
  void Finish(Batch* batch) {
    while (RunOne(batch)) {
    }
    std::unique_lock<std::mutex> hold(lock_);
    while (!batch->Done()) {
      if (std::shared_ptr<Batch> other = TakeClaimable()) {
        hold.unlock();
        RunOne(other.get());
        hold.lock();
        continue;
      }
      wake_.wait(hold, [&] { return batch->Done() || HasClaimable(); });
    }
    hold.unlock();
    if (batch->failure) std::rethrow_exception(batch->failure);
  }

 private:
  // Under lock_: the first queued batch with unclaimed tasks (exhausted ones leave the queue).
  std::shared_ptr<Batch> TakeClaimable() {
    while (!queue_.empty() && !queue_.front()->Claimable()) queue_.pop_front();
    for (const std::shared_ptr<Batch>& batch : queue_) {
      if (batch->Claimable()) return batch;
    }
    return nullptr;
  }
  bool HasClaimable() const {
    return std::any_of(queue_.begin(), queue_.end(), [](const auto& batch) { return batch->Claimable(); });
  }

  void Work() {
    std::unique_lock<std::mutex> hold(lock_);
    while (true) {
      wake_.wait(hold, [&] { return stopping_ || HasClaimable(); });
      if (stopping_) return;
      if (std::shared_ptr<Batch> batch = TakeClaimable()) {
        hold.unlock();
        RunOne(batch.get());
        hold.lock();
      }
    }
  }

  std::mutex lock_;  // guards queue_ and stopping_; taken to announce a finished batch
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
  ThePool().Submit(batch);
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
  std::shared_ptr<Batch> batch = Start(&task, n);
  ThePool().Finish(batch.get());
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
  ThePool().Finish(batch_.get());
}
