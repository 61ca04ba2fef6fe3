#include "fieldview/core/Angles.h"

#include <cmath>

namespace {

// Up to this magnitude the step-by-step wrap is used as it stands (at most 100 steps), so every
// ordinary angle wraps to exactly the value the editor always gave.
constexpr float kStepWrapLimit = 36000.0f;

}  // namespace

float WrapDegrees(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  if (std::fabs(degrees) > kStepWrapLimit) degrees = std::fmod(degrees, 360.0f);
  while (degrees > 180.0f) degrees -= 360.0f;
  while (degrees < -180.0f) degrees += 360.0f;
  return degrees;
}
