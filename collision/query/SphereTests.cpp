// Sphere and segment tests; see SphereTests.h.
#include "collision/query/SphereTests.h"

#include <cmath>

namespace {

constexpr float kNoSphereHitDistance = 9999.0f;
constexpr float kNoSegmentHitDistance = -9999.0f;

void SetPoint(PrimitiveHit* hit, const Vec3& p) {
  hit->point[0] = p.x;
  hit->point[1] = p.y;
  hit->point[2] = p.z;
  hit->point[3] = 0.0f;
}

}  // namespace

PrimitiveHit SphereSphere(const Sphere& s1, const Sphere& s2) {
  PrimitiveHit result{};
  result.distance = kNoSphereHitDistance;
  const Vec3 between = Subtract(s2.center, s1.center);
  const float centreDistance = LengthInDouble(between);
  // The comparison is written as a negated greater-than, so a distance that is not a number also
  // counts as a miss.
  if (!(s1.radius + s2.radius > centreDistance)) return result;
  const Vec3 point =
      Add(s1.center, Scale(Normalize(between), s2.radius / (s1.radius + s2.radius)));
  result.hit = true;
  SetPoint(&result, point);
  result.distance = LengthInDouble(Subtract(point, s1.center));
  return result;
}

PrimitiveHit SphereSegment(const Sphere& sphere, const Vec3& a, const Vec3& b) {
  PrimitiveHit result{};
  result.distance = kNoSegmentHitDistance;
  const Vec3& p = sphere.center;
  const Vec3 u = Normalize(Subtract(b, a));
  const Vec3 foot = Add(a, Scale(u, Dot(Subtract(p, a), u)));

  float nearest;
  // The sign of each dot product tells whether the centre lies past an end. With a = (0, 0, 0), b
  // = (10, 0, 0) and p = (-3, 4, 0) it is -0.6, so nearest is 5, measured to a, while foot is (-3,
  // 0, 0), outside the segment.
  if (Dot(Normalize(Subtract(p, a)), u) < 0.0f) {
    nearest = LengthInDouble(Subtract(p, a));  // before a
  } else if (Dot(Normalize(Subtract(p, b)), Normalize(Subtract(a, b))) < 0.0f) {
    nearest = LengthInDouble(Subtract(p, b));  // beyond b
  } else {
    nearest = LengthInDouble(Subtract(p, foot));
  }
  if (!(sphere.radius > nearest)) return result;
  result.hit = true;
  SetPoint(&result, foot);
  result.distance = nearest;
  return result;
}

PrimitiveHit SegmentSegment(const Vec3& p1, const Vec3& p2, const Vec3& q1, const Vec3& q2,
                            float r) {
  PrimitiveHit result{};
  result.distance = kNoSphereHitDistance;
  const Vec3 u = Normalize(Subtract(p2, p1));
  const Vec3 v = Normalize(Subtract(q2, q1));
  const float length = LengthInDouble(Subtract(q2, q1));
  const float c = Dot(u, v);

  const Vec3 n = Cross(v, u);
  const float lineDistance = Dot(Subtract(q1, p1), n) / LengthInDouble(n);
  // The cosine is widened first, because for nearly parallel axes the small difference from 1
  // would be lost in float.
  const double cd = c;
  const float denominator = static_cast<float>(1.0 - cd * cd);
  // For parallel axes the denominator is 0 and t is not a number: the comparison below is false
  // and the end spheres decide.
  const float t = Dot(Subtract(v, Scale(u, c)), Subtract(p1, q1)) / denominator;
  // t is the signed length along v from q1. For p1 = (0, 0, 0), u = (1, 0, 0), q1 = (2, -3, 1) and
  // q2 = (2, 3, 1), t is 3 of length 6, so the point is (2, 0, 1) and the distance 1.
  if (-r < t && t < length + r) {
    result.hit = true;
    SetPoint(&result, Add(q1, Scale(v, t)));
    result.distance = std::fabs(lineDistance);
    return result;
  }

  const PrimitiveHit first = SphereSegment({q1, r}, p1, p2);
  const PrimitiveHit second = SphereSegment({q2, r}, p1, p2);
  // The nearer end sphere that touches the axis; one that touches wins over one that does not.
  if (first.hit && (!second.hit || second.distance > first.distance)) return first;
  if (second.hit) return second;
  // The untouched result keeps 9999 as its distance; returning a missed end sphere instead would
  // hand back -9999.
  return result;
}
