// The pseudo-random generator behind the random scale and rotation of a placement: the linear
// congruential generator of the Windows C run-time (state x 214013 + 2531011 modulo 2^32, draws
// of 15 bits). Seeded with 1234 at start-up, its first draw is 4068.
#pragma once

#include <cstdint>

inline constexpr uint32_t kRandomStartSeed = 1234;
inline constexpr int kRandomMax = 0x7FFF;

struct RandomGenerator {
  uint32_t state = kRandomStartSeed;

  // Sets the state to `seed`.
  void Seed(uint32_t seed) { state = seed; }
  // Advances the state and returns the next draw, 0 to 32767.
  int Next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
  }
};
