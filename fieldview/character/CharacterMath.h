// The plane geometry of the walking character: the direction of a heading and the direction of
// a slide along a wall. Plain arithmetic in single precision.
#pragma once

// A direction or step in the ground plane.
struct Planar {
  float x, y;
};

// (cos, sin) of the heading in degrees (radians as the camera computes them, the cosine and
// sine in double, rounded to float): 0 is +x, 90 is +y.
Planar HeadingVector(float headingDegrees);

// The direction to slide in after walking with velocity `velocity` into a wall of normal
// `wallNormal` (only x and y count): normalize(N + H) with H the unit velocity and N the unit
// normal turned to face against the walk. Zero for a head-on hit (H = -N) and for a zero
// velocity or normal.
Planar SlideDirection(Planar velocity, Planar wallNormal);
