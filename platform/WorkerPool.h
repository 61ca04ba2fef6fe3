// WorkerPool: the one pool of worker threads the readers share for the whole process, so that
// imports running at once never start more threads than the machine has cores. The pool holds
// (cores the process may run on) - 1 threads, started on first use and joined at exit; the thread
// that asks for work always takes part itself, so with one core everything runs on the caller.
// Work is handed out in batches: the caller and any idle worker take the next unclaimed task of
// a batch, and a task may itself start a batch. A caller first runs what is left of its own
// batch, then helps with any other queued batch until its own is done, so nesting can neither
// deadlock nor leave a nested batch to one thread while another waits.
#pragma once

#include <functional>
#include <memory>

// The cores the process may run on (its CPU affinity), at least 1.
int UsableCores();

// Runs task(0) ... task(n - 1) on the pool and the calling thread; returns when all are done and
// then throws the first exception a task threw, if any. n <= 0 does nothing.
void ParallelFor(int n, const std::function<void(int)>& task);

// One task that a pool worker may start while the caller goes on; Wait runs it on the caller when
// no worker has taken it yet, and returns once it is done (rethrowing what it threw). The task
// must stay valid until Wait returns; destroying a started task waits for it.
class PoolTask {
 public:
  explicit PoolTask(std::function<void()> task);
  ~PoolTask();
  PoolTask(const PoolTask&) = delete;
  PoolTask& operator=(const PoolTask&) = delete;
  void Wait();

  struct Batch;

 private:
  std::function<void(int)> body_;
  std::shared_ptr<Batch> batch_;
  bool waited_ = false;
};
