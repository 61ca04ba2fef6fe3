#include "fieldview/precision/EditPrecision.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// While above 180 subtract 360, then while below -180 add 360: the editing modes' wrap.
float WrapDegrees(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  degrees = std::fmod(degrees, 360.0f);
  while (degrees > 180.0f) degrees -= 360.0f;
  while (degrees < -180.0f) degrees += 360.0f;
  return degrees;
}

float SnapTo(float value, float step) { return std::round(value / step) * step; }

// Which of x, y, z an operation on `axis` edits.
void EditedComponents(EditOperation operation, int32_t axis, bool edited[3]) {
  for (int i = 0; i < 3; ++i) edited[i] = axis == i + 1;
  if (axis == 0 && operation == EditOperation::kMove) edited[0] = edited[1] = true;
  if (axis == 0 && operation == EditOperation::kScale) edited[0] = edited[1] = edited[2] = true;
}

}  // namespace

void ApplyTypedValue(EditOperation operation, int32_t axis, float value, const float start[4],
                     float out[4]) {
  bool edited[3];
  EditedComponents(operation, axis, edited);
  for (int i = 0; i < 4; ++i) out[i] = start[i];
  for (int i = 0; i < 3; ++i) {
    if (!edited[i]) continue;
    switch (operation) {
      case EditOperation::kMove: out[i] = start[i] + value; break;
      case EditOperation::kScale: out[i] = std::max(start[i] * value, kMinimumScale); break;
      case EditOperation::kRotate: out[i] = WrapDegrees(start[i] + value); break;
    }
  }
}

void SnapEditedValue(EditOperation operation, int32_t axis, float value[4]) {
  bool edited[3];
  EditedComponents(operation, axis, edited);
  for (int i = 0; i < 3; ++i) {
    if (!edited[i]) continue;
    switch (operation) {
      case EditOperation::kMove:
        value[i] = SnapTo(value[i], i == 2 ? kSnapHeightStep : kSnapGroundStep);
        break;
      case EditOperation::kScale:
        value[i] = std::max(SnapTo(value[i], kSnapScaleStep), kSnapScaleStep);
        break;
      case EditOperation::kRotate:
        value[i] = WrapDegrees(SnapTo(value[i], kSnapRotationStep));
        break;
    }
  }
}

void GroundAlignedRotation(const float normal[3], float rotationZ, float* rotationX, float* rotationY) {
  *rotationX = 0.0f;
  *rotationY = 0.0f;
  const double length = std::sqrt(double(normal[0]) * normal[0] + double(normal[1]) * normal[1] +
                                   double(normal[2]) * normal[2]);
  if (!(length > 0.0) || normal[2] <= 0.0f) return;
  // The normal in the model's frame before its z rotation (turned back by -rotationZ; the z
  // rotation matrix maps (x, y) to (x cos - y sin, x sin + y cos) for row vectors).
  const double z = rotationZ / kDegreesPerRadian;
  const double nx = normal[0] / length, ny = normal[1] / length, nz = normal[2] / length;
  const double localX = nx * std::cos(z) + ny * std::sin(z);
  const double localY = -nx * std::sin(z) + ny * std::cos(z);
  // Up (0, 0, 1) turned by x (a) then y (b) is (cos a sin b, -sin a, cos a cos b).
  const double a = -std::asin(std::clamp(localY, -1.0, 1.0));
  const double b = std::atan2(localX, nz);
  *rotationX = float(a * kDegreesPerRadian);
  *rotationY = float(b * kDegreesPerRadian);
}
