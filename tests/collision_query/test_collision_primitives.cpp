// The segment-triangle and plane-distance tests on small hand-computed cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "collision/query/CollisionPrimitives.h"

namespace {

// The triangle (0, 0, 5), (1, 0, 5), (0, 1, 5): its normal points up (+z).
constexpr Vec3 kA{0, 0, 5}, kB{1, 0, 5}, kC{0, 1, 5};

struct SegmentCase {
  const char* what;
  Vec3 s, e;
  bool hit;
  Vec3 point;
  float distance;
};

TEST(SegmentTriangle, HitsAndMissesOfAVerticalSegment) {
  const SegmentCase cases[] = {
      {"inside, from above", {0.2f, 0.2f, 1000}, {0.2f, 0.2f, -1000}, true, {0.2f, 0.2f, 5}, 995},
      {"inside, from below: the upper end is in front", {0.2f, 0.2f, -1000},
       {0.2f, 0.2f, 1000}, true, {0.2f, 0.2f, 5}, 995},
      {"uneven ends", {0.25f, 0.5f, 15}, {0.25f, 0.5f, 0}, true, {0.25f, 0.5f, 5}, 10},
      {"on an edge", {0.5f, 0, 1000}, {0.5f, 0, -1000}, false, {}, 0},
      {"on a corner", {0, 0, 1000}, {0, 0, -1000}, false, {}, 0},
      {"on the hypotenuse", {0.5f, 0.5f, 1000}, {0.5f, 0.5f, -1000}, false, {}, 0},
      {"outside", {2, 2, 1000}, {2, 2, -1000}, false, {}, 0},
      {"both ends above", {0.2f, 0.2f, 10}, {0.2f, 0.2f, 6}, false, {}, 0},
      {"start on the plane", {0.2f, 0.2f, 5}, {0.2f, 0.2f, -3}, true, {0.2f, 0.2f, 5}, 8},
      {"end on the plane", {0.2f, 0.2f, 9}, {0.2f, 0.2f, 5}, true, {0.2f, 0.2f, 5}, 4},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PrimitiveHit r = SegmentTriangle(c.s, c.e, kA, kB, kC);
    EXPECT_EQ(r.hit, c.hit);
    if (!c.hit) continue;
    EXPECT_FLOAT_EQ(r.point[0], c.point.x);
    EXPECT_FLOAT_EQ(r.point[1], c.point.y);
    EXPECT_FLOAT_EQ(r.point[2], c.point.z);
    EXPECT_EQ(r.point[3], 0.0f);
    EXPECT_FLOAT_EQ(r.distance, c.distance);
  }
}

TEST(SegmentTriangle, ReversedCornersGiveTheSamePointAndTheOtherEndsDistance) {
  // Ends 15 above and 5 below the plane z = 5.
  const Vec3 s{0.2f, 0.2f, 20}, e{0.2f, 0.2f, 0};
  const PrimitiveHit up = SegmentTriangle(s, e, kA, kB, kC);
  const PrimitiveHit down = SegmentTriangle(s, e, kA, kC, kB);
  ASSERT_TRUE(up.hit);
  ASSERT_TRUE(down.hit);
  EXPECT_FLOAT_EQ(up.point[2], 5.0f);
  EXPECT_FLOAT_EQ(down.point[2], 5.0f);
  EXPECT_FLOAT_EQ(up.distance, 15.0f);
  EXPECT_FLOAT_EQ(down.distance, 5.0f);
}

TEST(SegmentTriangle, DegenerateInputNeverHits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A segment lying in the plane, a triangle with two equal corners, a zero-length segment on
  // the plane, and a point that is not a number.
  EXPECT_FALSE(SegmentTriangle({-1, 0.2f, 5}, {1, 0.2f, 5}, kA, kB, kC).hit);
  EXPECT_FALSE(SegmentTriangle({0.2f, 0.2f, 10}, {0.2f, 0.2f, 0}, kA, kA, kC).hit);
  EXPECT_FALSE(SegmentTriangle({0.2f, 0.2f, 5}, {0.2f, 0.2f, 5}, kA, kB, kC).hit);
  EXPECT_FALSE(SegmentTriangle({nan, 0.2f, 10}, {0.2f, 0.2f, 0}, kA, kB, kC).hit);
}

TEST(SegmentTriangle, TiltedTriangle) {
  // The plane x + z = 1 through (1, 0, 0), (0, 0, 1), (1, 1, 0); a vertical line at
  // (0.75, 0.5) meets it at z = 0.25, inside the triangle (y < x there).
  const Vec3 a{1, 0, 0}, b{1, 1, 0}, c{0, 0, 1};
  const PrimitiveHit r = SegmentTriangle({0.75f, 0.5f, 10}, {0.75f, 0.5f, -10}, a, b, c);
  ASSERT_TRUE(r.hit);
  EXPECT_NEAR(r.point[2], 0.25f, 1e-5f);
  // The normal (1, 0, 1)/sqrt 2 points up: the distance is the upper end's, 9.75 / sqrt 2.
  EXPECT_NEAR(r.distance, 9.75f / std::sqrt(2.0f), 1e-4f);
}

TEST(PlaneDistance, UnitNormalAndUnsignedDistance) {
  const PlaneDistanceResult above = PlaneDistance({3, 4, 12}, kA, kB, kC);
  EXPECT_FLOAT_EQ(above.distance, 7.0f);
  EXPECT_FLOAT_EQ(above.normal.z, 1.0f);
  EXPECT_FLOAT_EQ(PlaneDistance({3, 4, -1}, kA, kB, kC).distance, 6.0f);
  EXPECT_FLOAT_EQ(PlaneDistance({3, 4, -1}, kA, kC, kB).normal.z, -1.0f);
  const PlaneDistanceResult degenerate = PlaneDistance({3, 4, 12}, kA, kA, kA);
  EXPECT_EQ(degenerate.normal.z, 0.0f);
  EXPECT_EQ(degenerate.distance, 0.0f);
}

}  // namespace
