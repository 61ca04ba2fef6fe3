#include "fieldview/recovery/RecoveryWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "fieldview/recovery/RecoveryFile.h"
#include "platform/WholeFileWriter.h"

RecoveryWriter::RecoveryWriter(std::string nativePath, std::chrono::milliseconds interval)
    : path_(std::move(nativePath)), interval_(interval), thread_([this] { Run(); }) {}

RecoveryWriter::~RecoveryWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void RecoveryWriter::Submit(std::vector<PlacementSnapshot> placements) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = std::move(placements);
  }
  changed_.notify_all();
}

void RecoveryWriter::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [this] { return !pending_ && !writing_; });
}

std::string RecoveryWriter::LastError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastError_;
}

void RecoveryWriter::Run() {
  // The first change after a quiet time is written at once; later ones wait until an interval
  // has passed since the last write began, so a change reaches the disk within one interval
  // plus the time of one write.
  auto nextWrite = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || stopping_; });
    if (!pending_) return;  // stopping with nothing left to write
    if (!stopping_) {
      changed_.wait_until(lock, nextWrite, [this] { return stopping_; });
    }
    std::vector<PlacementSnapshot> placements = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    lock.unlock();
    nextWrite = std::chrono::steady_clock::now() + interval_;
    Write(placements);
    lock.lock();
    writing_ = false;
    written_.notify_all();
  }
}

void RecoveryWriter::Write(const std::vector<PlacementSnapshot>& placements) {
  std::string error;
  if (placements.empty()) {
    if (std::remove(path_.c_str()) != 0 && errno != ENOENT) {
      error = "cannot remove " + path_ + ": " + std::strerror(errno);
    }
  } else {
    WriteWholeFileAtomically(path_, FormatRecoveryFile(placements), &error);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  lastError_ = std::move(error);
}
