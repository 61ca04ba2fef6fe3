// Sphere and segment tests of the collision query: sphere against sphere, sphere against a
// segment, and a capsule axis against another capsule. Exact float32 arithmetic on the
// world-space control points of the collider runtime; lengths said to be taken in double are
// computed in double and rounded to float.
//
// Sentinels: without a hit SphereSphere and SegmentSegment report distance 9999 and
// SphereSegment -9999. Degenerate input (zero-length segments, coincident centres, parallel
// axes) never fails: it gives no hit or the end-sphere fallback.
//
// Cost: a few dozen products per call; nothing allocates.
#pragma once

#include "collision/query/CollisionPrimitives.h"

struct Sphere {
  Vec3 center;
  float radius;
};

// Hit when r1 + r2 > |c2 - c1|; touching spheres do not hit. On a hit the point is
// c1 + normalize(c2 - c1) x r2 / (r1 + r2), on the line of centres, and the distance is its
// distance from c1.
PrimitiveHit SphereSphere(const Sphere& s1, const Sphere& s2);

// Hit when the sphere's radius exceeds the nearest distance between its centre and segment
// a-b. The point is the foot of the centre on the line through a and b, even when the nearest
// point of the segment is one of its ends; the distance is the nearest distance.
PrimitiveHit SphereSegment(const Sphere& sphere, const Vec3& a, const Vec3& b);

// Segment p1-p2 against segment q1-q2 of radius r. When the point of the line q1-q2 nearest to
// the line p1-p2 lies within r of the segment's span, that point is the hit and the distance is
// the distance between the two lines (not compared with r). Otherwise the nearer of the two
// end spheres (q1, r) and (q2, r) that touch p1-p2 is the hit; parallel axes take this path.
PrimitiveHit SegmentSegment(const Vec3& p1, const Vec3& p2, const Vec3& q1, const Vec3& q2,
                            float r);
