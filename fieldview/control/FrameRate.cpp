// The frame-rate measure; see FrameRate.h.
#include "fieldview/control/FrameRate.h"

#include <chrono>

namespace {
constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kReportAfterMs = 1000;
}  // namespace

bool MeasureFrame(FrameRateMeter* meter, int64_t now, double* framesPerSecond) {
  if (!meter->started) {
    meter->started = true;
    meter->lastStamp = now;
    meter->frames = 0;
    return false;
  }
  // From 59990 to 6 the older stamp becomes -10, which gives an interval of 16 ms.
  if (meter->lastStamp > now) meter->lastStamp -= kMinuteMs;
  meter->accumulated += now - meter->lastStamp;
  meter->lastStamp = now;
  meter->frames += 1;
  // Exactly 1000 ms is not enough: at 16 ms a frame, 62 frames make 992, and the 63rd reaches 1008
  // and reports 62.5.
  if (meter->accumulated <= kReportAfterMs) return false;
  *framesPerSecond = static_cast<double>(static_cast<float>(meter->frames) * 1000.0f /
                                         static_cast<float>(meter->accumulated));
  // lastStamp is kept, so the next measure continues from this frame without losing an interval.
  meter->frames = 0;
  meter->accumulated = 0;
  return true;
}

int64_t SystemClockStamp() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return ms % kMinuteMs;
}
