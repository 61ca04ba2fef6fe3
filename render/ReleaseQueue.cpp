// Frame-safe releases; see ReleaseQueue.h.
#include "render/ReleaseQueue.h"

uint64_t ReleaseQueue::FrameBegun() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ++begun_;
}

void ReleaseQueue::FramesCompleted(uint64_t serial) {
  std::deque<std::pair<uint64_t, std::function<void()>>> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (serial > completed_) completed_ = serial;
    // Releases are queued in serial order, so the due ones are at the front.
    while (!queue_.empty() && queue_.front().first <= completed_) {
      due.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
  }
  Run(&due);
}

void ReleaseQueue::Release(std::function<void()> release) {
  if (!release) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (begun_ > completed_) {
      queue_.emplace_back(begun_, std::move(release));
      return;
    }
  }
  // The objects are freed outside the lock: a release may itself release (an asset's textures).
  release();
}

void ReleaseQueue::Drain() {
  std::deque<std::pair<uint64_t, std::function<void()>>> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    completed_ = begun_;
    due.swap(queue_);
  }
  Run(&due);
}

size_t ReleaseQueue::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

void ReleaseQueue::Run(std::deque<std::pair<uint64_t, std::function<void()>>>* due) {
  for (auto& entry : *due) entry.second();
}
