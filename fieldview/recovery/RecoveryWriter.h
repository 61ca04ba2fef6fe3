// Keeps the recovery file up to date on a thread of its own. The view submits the whole list of
// placements after every change; the writer writes the newest list it has, at most once per
// interval (a second), by replacing the file whole, and removes the file when the list is empty.
// Submitting only swaps the list in under a lock that is never held during a write, so the
// frame thread and the UI thread never wait for the disk.
//
// Cost: one file write per interval while changes come in; nothing while idle.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fieldview/history/PlacementSnapshot.h"

class RecoveryWriter {
 public:
  // Starts the writer thread for the file at `nativePath`.
  explicit RecoveryWriter(std::string nativePath,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(1000));
  // Writes what is still pending, then joins the thread.
  ~RecoveryWriter();
  RecoveryWriter(const RecoveryWriter&) = delete;
  RecoveryWriter& operator=(const RecoveryWriter&) = delete;

  // The placements now (list order). An earlier list not yet written is replaced.
  void Submit(std::vector<PlacementSnapshot> placements);
  // Waits until everything submitted so far is on the disk (or has failed).
  void Flush();
  // The reason of the last failed write; empty when the last write succeeded.
  std::string LastError() const;

 private:
  void Run();
  void Write(const std::vector<PlacementSnapshot>& placements);

  const std::string path_;
  const std::chrono::milliseconds interval_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable written_;
  std::optional<std::vector<PlacementSnapshot>> pending_;
  bool writing_ = false;
  bool stopping_ = false;
  std::string lastError_;
  std::thread thread_;
};
