// The plane geometry of the walking character; see CharacterMath.h.
#include "fieldview/character/CharacterMath.h"

#include <cmath>

#include "render/camera/Camera.h"

namespace {

// v / |v|, the zero vector staying zero.
Planar Normalize(Planar v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  if (!(length > 0.0f)) return v;
  return {v.x / length, v.y / length};
}

}  // namespace

Planar HeadingVector(float headingDegrees) {
  const double radians = CameraRadians(headingDegrees);
  return {static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))};
}

Planar SlideDirection(Planar velocity, Planar wallNormal) {
  const Planar h = Normalize(velocity);
  Planar n = Normalize(wallNormal);
  if (n.x * h.x + n.y * h.y > 0.0f) n = {-n.x, -n.y};
  const Planar sum{n.x + h.x, n.y + h.y};
  if (!(std::sqrt(sum.x * sum.x + sum.y * sum.y) >= kHeadOnTolerance)) return {0, 0};
  return Normalize(sum);
}
