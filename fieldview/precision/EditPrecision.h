// Exact numbers and snapping for a move, scale or rotation in progress. Both work on the value
// the edit would have without them (the free value, from where the edit began and the mouse), so
// releasing Ctrl or clearing the typed number returns to free motion from the same mouse
// position.
//
// Axes are numbered as the editing modes number them: 0 none, 1 X, 2 Y, 3 Z.
#pragma once

#include <cstdint>

#include "fieldview/precision/EditOperation.h"

inline constexpr float kSnapGroundStep = 1.0f;     // x / y of a move, units
inline constexpr float kSnapHeightStep = 0.1f;     // z of a move, units
inline constexpr float kSnapRotationStep = 15.0f;  // degrees
inline constexpr float kSnapScaleStep = 0.1f;      // factor
inline constexpr float kMinimumScale = 0.01f;      // the smallest scale a placement keeps

// The value a typed number gives, from the value the edit began with (`start`, four floats) into
// `out`: a move adds the number to the axis (without an axis to x and y, as the mouse moves on
// the ground plane); a scale multiplies the axis (without an axis all three) by the number, kept
// at least kMinimumScale; a rotation adds the number of degrees to the axis, wrapped into
// -180..180 (without an axis a rotation does nothing). Components not edited keep `start`.
void ApplyTypedValue(EditOperation operation, int32_t axis, float value, const float start[4],
                     float out[4]);

// Snaps the edited components of `value` (four floats) in place: a move's x / y to whole units
// and z to tenths, a rotation to multiples of 15 degrees (wrapped into -180..180), a scale to
// steps of 0.1 (never below 0.1). Without an axis, a move snaps x and y, a scale all three.
void SnapEditedValue(EditOperation operation, int32_t axis, float value[4]);

// The x / y rotation (degrees) that stands a model on ground with the unit `normal` (z up) when
// it keeps its z rotation `rotationZ`: the model's up axis, turned by x, then y, then z as the
// model transform turns it, becomes the normal. A normal pointing down or of zero length gives
// (0, 0).
void GroundAlignedRotation(const float normal[3], float rotationZ, float* rotationX, float* rotationY);
