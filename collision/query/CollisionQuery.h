// The collision query of a moving model: its collider against the collider of one other model,
// by bounding spheres first and then shape pair by shape pair. It tells whether the mover stands
// on a floor (and at which height) and whether it ran into a wall (and the wall's normal). The
// field view runs it for the walking character against every model of a list, one run per list.
//
// Pair tests (A the mover, B the other model; spheres, capsules and triangle meshes take part,
// boxes, rectangles and untyped shapes do not, and A's own mesh shapes are not tested):
//   sphere-sphere, capsule-sphere, sphere-capsule, capsule-capsule and sphere-mesh give contact
//   candidates; capsule-mesh gives the floor (the highest point where the vertical line through
//   the capsule's first end meets a triangle, heights within 0.0001 of 0 ignored) and the wall
//   (among steep triangles, |normal z| <= 0.85, the one with the largest distance that an end of
//   the capsule crossed since the collider's state was last remembered).
// A contact candidate becomes the wall only when its distance is below the run's best wall
// distance; that best starts at -10000 and only wall sweeps raise it, so candidates count after
// a sweep hit of the same run (the capsule pair has no normal and keeps the wall normal).
//
// Results are only set, never cleared: the caller clears them before its first run. A later run
// for the same mover replaces what an earlier one set whenever it finds anything.
//
// Cost: triangles are skipped when all three corners lie beyond one face of A's box; each
// capsule-triangle step costs up to four segment-triangle tests. Nothing allocates.
#pragma once

#include <cstdint>

#include "collision/Collider.h"

// What the query found for one mover.
struct CollisionResults {
  uint8_t floorHit;
  uint8_t wallHit;
  float floorHeight;
  float wallNormal[2];  // x and y of the wall's unit normal
};

// The best floor height and wall distance of one run over a list; both start at -10000.
struct CollisionRun {
  float floorBest;
  float wallBest;
};

// A run with no floor and no wall found yet.
CollisionRun BeginCollisionRun();

// Clears the floor and wall results (before the first run of a frame).
void ClearCollisionResults(CollisionResults* results);

// Tests the mover's collider `a` against `b` (skipped unless their bounding spheres overlap) and
// records what it finds in `results`, keeping the run's bests in `run`.
void CollideColliders(const Collider& a, const Collider& b, CollisionRun* run,
                      CollisionResults* results);
