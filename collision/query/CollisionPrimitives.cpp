// Collision primitives; see CollisionPrimitives.h.
#include "collision/query/CollisionPrimitives.h"

#include <cmath>

namespace {
// The distance a crossing test reports before it knows of a hit.
constexpr float kNoCrossingDistance = -10000.0f;
}  // namespace

Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Normalize(const Vec3& v) {
  const float length = std::sqrt(Dot(v, v));
  if (!(length > 0.0f)) return v;
  return {v.x / length, v.y / length, v.z / length};
}

float LengthInDouble(const Vec3& v) {
  const double x = v.x, y = v.y, z = v.z;
  return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

PlaneDistanceResult PlaneDistance(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 n = Normalize(Cross(Subtract(b, a), Subtract(c, a)));
  return {n, std::fabs(Dot(Subtract(p, a), n))};
}

PrimitiveHit SegmentTriangle(const Vec3& s, const Vec3& e, const Vec3& a, const Vec3& b,
                             const Vec3& c) {
  PrimitiveHit result{};
  const Vec3 n = Normalize(Cross(Subtract(b, a), Subtract(c, a)));
  const float ds = Dot(Subtract(s, a), n);
  const float de = Dot(Subtract(e, a), n);
  if (ds * de > 0.0f) return result;
  result.distance = kNoCrossingDistance;

  const float d1 = PlaneDistance(s, a, b, c).distance;
  const float d2 = PlaneDistance(e, a, b, c).distance;
  const Vec3 crossing = Add(s, Scale(Subtract(e, s), d1 / (d1 + d2)));

  // Inside when the crossing point lies strictly on the inner side of all three edges; a point
  // on an edge gives a zero product and counts as outside.
  const float k1 = Dot(Cross(Subtract(b, a), Subtract(crossing, b)), n);
  const float k2 = Dot(Cross(Subtract(c, b), Subtract(crossing, c)), n);
  const float k3 = Dot(Cross(Subtract(a, c), Subtract(crossing, a)), n);
  if (!(k1 * k2 > 0.0f && k3 * k2 > 0.0f && k3 * k1 > 0.0f)) return result;

  result.hit = true;
  result.point[0] = crossing.x;
  result.point[1] = crossing.y;
  result.point[2] = crossing.z;
  result.point[3] = 0.0f;
  result.distance = ds > 0.0f ? d1 : d2;
  return result;
}
