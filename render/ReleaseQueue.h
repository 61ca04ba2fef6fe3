// ReleaseQueue: GPU objects given up while a frame may still read them. A release made from any
// thread waits until every frame begun before it (including one being recorded at that moment)
// has finished on the GPU, then runs on the frame thread as that frame completes; with no frame
// outstanding it runs at once on the releasing thread. The close sequence drains what is left
// once the device is idle. Thread-safe.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

class ReleaseQueue {
 public:
  // The frame thread began recording a frame; returns its serial (1, 2, ...).
  uint64_t FrameBegun();
  // Every frame up to `serial` has finished (its fence passed, or it was never submitted): runs
  // the releases that waited for them.
  void FramesCompleted(uint64_t serial);
  // Runs `release` once no frame begun so far can still use what it frees.
  void Release(std::function<void()> release);
  // Runs every queued release; only while the device is idle.
  void Drain();
  // Releases waiting for a frame.
  size_t Pending() const;

 private:
  void Run(std::deque<std::pair<uint64_t, std::function<void()>>>* due);

  mutable std::mutex mutex_;  // begun_, completed_ and queue_
  uint64_t begun_ = 0;
  uint64_t completed_ = 0;
  std::deque<std::pair<uint64_t, std::function<void()>>> queue_;  // (frame serial, release)
};
