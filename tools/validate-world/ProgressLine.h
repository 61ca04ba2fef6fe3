// A one-line progress display on a terminal ("validate-world: models 312/720"), redrawn in place
// at most ten times a second and erased at the end. Safe to call from several threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string_view>

class ProgressLine {
 public:
  // Shows nothing unless `enabled` (the caller decides: a terminal, not a pipe).
  ProgressLine(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}

  void Show(std::string_view stage, std::size_t done, std::size_t total);
  // Erases the line.
  void Clear();

 private:
  std::FILE* out_;
  bool enabled_;
  bool shown_ = false;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_{};
};
