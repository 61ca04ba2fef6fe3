// The frame-rate measure: each frame gives the time stamp second x 1000 + millisecond of the
// system clock; the intervals are summed, and once more than 1000 ms have gathered the rate is
// frames x 1000 / milliseconds. When the minute turns over between two frames the older stamp
// is taken 60000 ms back, so the interval stays positive. The first frame only starts the clock
// (its interval since no earlier frame would be meaningless).
#pragma once

#include <cstdint>

struct FrameRateMeter {
  bool started = false;  // the first frame only takes its time stamp
  int64_t lastStamp = 0;
  int64_t accumulated = 0;
  int64_t frames = 0;
};

// One frame at time stamp `now` (0 .. 59999). Returns true, with *framesPerSecond set, when a
// new figure is ready.
bool MeasureFrame(FrameRateMeter* meter, int64_t now, double* framesPerSecond);

// The system clock's second x 1000 + millisecond.
int64_t SystemClockStamp();
