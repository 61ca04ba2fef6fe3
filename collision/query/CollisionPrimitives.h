// Collision primitives: exact float32 tests between points, segments and triangles on the
// world-space shapes of the collider runtime. The ground-height query and the walking
// character's collision query are built on them.
//
// Arithmetic is single precision unless a comment says a length is taken in double.
// normalize(v) leaves the zero vector zero, so degenerate input never fails: comparisons with a
// value that is not a number are false and such cases simply give no hit.
//
// Cost: a handful of products per call; nothing allocates, nothing is shared between calls.
#pragma once

struct Vec3 {
  float x, y, z;
};

// A test's outcome: whether it hit, where, and at which distance.
struct PrimitiveHit {
  bool hit;
  float point[4];  // x, y, z, 0
  float distance;
};

// The result of PlaneDistance: the unit normal of the triangle's plane and the distance of the
// point from it.
struct PlaneDistanceResult {
  Vec3 normal;
  float distance;
};

Vec3 Add(const Vec3& a, const Vec3& b);
Vec3 Subtract(const Vec3& a, const Vec3& b);
Vec3 Scale(const Vec3& v, float s);
float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
// v / |v| when |v| > 0, else v unchanged (the zero vector stays zero).
Vec3 Normalize(const Vec3& v);
// |v| with the squares and the root in double, rounded to float.
float LengthInDouble(const Vec3& v);

// The distance of `p` from the plane of triangle a, b, c and that plane's unit normal
// n = normalize((b - a) x (c - a)). Always succeeds; a degenerate triangle has a zero normal
// and distance 0.
PlaneDistanceResult PlaneDistance(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);

// Where segment s-e crosses triangle a, b, c. No hit when both ends lie strictly on the same
// side of the plane, when the crossing point lies on an edge or corner or outside, or when the
// segment lies in the plane or the triangle is degenerate. On a hit the distance is that of the
// end lying on the side the normal points to (the end s when it is strictly in front, else e).
// Without a hit the distance is -10000 once the ends are on opposite sides, else 0.
PrimitiveHit SegmentTriangle(const Vec3& s, const Vec3& e, const Vec3& a, const Vec3& b,
                             const Vec3& c);
