// FieldHeight: the height of the ground under a point, from the colliders of the loaded field
// cells. The vertical segment from z = -1000 to z = 1000 is tested against every triangle of
// every triangle-mesh shape of each ready cell whose collider box holds the point; the highest
// hit wins. Hits at a height of magnitude 1e-9 or less are never accepted, so ground exactly at
// z = 0 counts as no ground. The low-detail field takes no part: outside the loaded cells there
// is no ground.
//
// Cost: the triangles of the cells whose box holds the point; most are rejected by their x and
// y extent before the segment test. Sentinel: height -10000 when no ground was found.
#pragma once

#include "render/math/Matrix.h"

struct FieldModelLists;

inline constexpr float kNoFieldHeight = -10000.0f;

// Fills result->z with the ground height under (result->x, result->y) and result->w with 0, and
// returns true; without accepted ground, result->z = -10000, x, y and w stay, and it returns
// false. `normal` (three floats), when given, receives the unit normal of the triangle the
// height came from, pointing up; it is left as it was when no ground was found. The caller holds
// lists->mutex.
bool FieldHeight(const FieldModelLists* lists, Float4* result, float* normal = nullptr);
