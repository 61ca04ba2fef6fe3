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
// normal turned to face against the walk. Zero for a head-on hit and for a zero velocity or
// normal. A hit counts as head-on while |N + H| is below kHeadOnTolerance: headings are turned
// into directions with an approximate pi (heading 90 gives x = 1.3e-6, not 0), and normalizing
// that rounding residue would send a walker who meets a wall squarely sideways at full slide
// speed.
Planar SlideDirection(Planar velocity, Planar wallNormal);

// About 0.006 degrees between the walk and the wall's normal.
inline constexpr float kHeadOnTolerance = 1e-4f;
