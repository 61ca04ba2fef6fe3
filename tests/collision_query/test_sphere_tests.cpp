// The sphere and capsule-axis tests on small hand-computed cases.
#include <gtest/gtest.h>

#include "collision/query/SphereTests.h"

namespace {

void ExpectPoint(const PrimitiveHit& hit, float x, float y, float z) {
  EXPECT_FLOAT_EQ(hit.point[0], x);
  EXPECT_FLOAT_EQ(hit.point[1], y);
  EXPECT_FLOAT_EQ(hit.point[2], z);
}

TEST(SphereSphere, OverlapHitsAndSpheresThreeApartDoNot) {
  const PrimitiveHit apart = SphereSphere({{0, 0, 0}, 1}, {{3, 0, 0}, 2});
  EXPECT_FALSE(apart.hit);
  EXPECT_FLOAT_EQ(apart.distance, 9999.0f);

  // Centres 2 apart, radii 1 and 3: the point lies 3 / 4 of a unit along the line of centres.
  const PrimitiveHit overlap = SphereSphere({{1, 1, 1}, 1}, {{1, 3, 1}, 3});
  ASSERT_TRUE(overlap.hit);
  ExpectPoint(overlap, 1, 1.75f, 1);
  EXPECT_FLOAT_EQ(overlap.distance, 0.75f);
}

TEST(SphereSegment, PointIsTheFootOnTheLineEvenBeyondTheSegment) {
  const Vec3 a{-1, 0, 0}, b{1, 0, 0};
  const PrimitiveHit above = SphereSegment({{0, 1, 0}, 1.5f}, a, b);
  ASSERT_TRUE(above.hit);
  ExpectPoint(above, 0, 0, 0);
  EXPECT_FLOAT_EQ(above.distance, 1.0f);

  const PrimitiveHit beyond = SphereSegment({{3, 0, 0}, 2.5f}, a, b);
  ASSERT_TRUE(beyond.hit);
  ExpectPoint(beyond, 3, 0, 0);
  EXPECT_FLOAT_EQ(beyond.distance, 2.0f);

  // Before a: the nearest distance is to a, sqrt(2) > 1.2.
  const PrimitiveHit before = SphereSegment({{-2, 1, 0}, 1.2f}, a, b);
  EXPECT_FALSE(before.hit);
  EXPECT_FLOAT_EQ(before.distance, -9999.0f);
}

TEST(SegmentSegment, CrossingAxesReportTheDistanceBetweenTheLines) {
  // A vertical axis and one along x, 2 away in y: the nearest point is (0, 2, 5).
  const PrimitiveHit hit = SegmentSegment({0, 0, 0}, {0, 0, 10}, {-5, 2, 5}, {5, 2, 5}, 1);
  ASSERT_TRUE(hit.hit);
  ExpectPoint(hit, 0, 2, 5);
  EXPECT_FLOAT_EQ(hit.distance, 2.0f);
}

TEST(SegmentSegment, OutOfSpanFallsBackToTheNearerTouchingEndSphere) {
  const Vec3 p1{0, 0, 0}, p2{0, 0, 10};
  // Parallel axes: only the lower end sphere (distance 1) touches; the upper one is 10 away.
  const PrimitiveHit parallel = SegmentSegment(p1, p2, {1, 0, 2}, {1, 0, 20}, 1.5f);
  ASSERT_TRUE(parallel.hit);
  ExpectPoint(parallel, 0, 0, 2);
  EXPECT_FLOAT_EQ(parallel.distance, 1.0f);

  // Nearly parallel, nearest line point past the span: both end spheres touch, the nearer wins.
  const PrimitiveHit both = SegmentSegment(p1, p2, {1, 0, 2}, {0.5f, 0, 8}, 1.5f);
  ASSERT_TRUE(both.hit);
  ExpectPoint(both, 0, 0, 8);
  EXPECT_FLOAT_EQ(both.distance, 0.5f);

  const PrimitiveHit far = SegmentSegment(p1, p2, {5, 0, 2}, {5, 0, 20}, 1.5f);
  EXPECT_FALSE(far.hit);
}

}  // namespace
