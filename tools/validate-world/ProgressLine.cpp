/*
 * Draws by returning to the start of the terminal line, erasing it and printing the new count;
 * both methods share one mutex.
 */
#include "tools/validate-world/ProgressLine.h"

#include <string>

namespace {

constexpr std::chrono::milliseconds kRedrawInterval{100};

}  // namespace

void ProgressLine::Show(std::string_view stage, std::size_t done, std::size_t total) {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // The final count skips the limit: 720/720 is drawn even 5 ms after 719/720.
  if (shown_ && done != total && now - last_ < kRedrawInterval) return;
  last_ = now;
  shown_ = true;
  const std::string text(stage);
  std::fprintf(out_, "\r\033[Kvalidate-world: %s %zu/%zu", text.c_str(), done, total);
  std::fflush(out_);
}

void ProgressLine::Clear() {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!shown_) return;
  std::fprintf(out_, "\r\033[K");
  std::fflush(out_);
  shown_ = false;
}
