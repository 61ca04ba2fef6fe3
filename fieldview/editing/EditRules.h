// The plain editing rules of the field view that touch nothing but the editing state: the
// keyboard (every frame, held keys, no edge detection), the mouse-move edit step of the
// sub-modes, the random transform of the next placement and the cell under the cursor.
#pragma once

#include <cstdint>
#include <functional>

#include "fieldview/editing/EditingState.h"

// DirectInput key codes the editor reads.
inline constexpr int kKeyLeftShift = 0x2A;
inline constexpr int kKeyRightShift = 0x36;
inline constexpr int kKeyS = 0x1F;
inline constexpr int kKeyG = 0x22;
inline constexpr int kKeyR = 0x13;
inline constexpr int kKeyX = 0x2D;
inline constexpr int kKeyY = 0x15;
inline constexpr int kKeyZ = 0x2C;

// Applies the keys of one frame's 256-byte state (a key is held when its high bit is set) in
// the editor's order: Shift, S, G, R, X, Y, Z. Several keys held together apply in that order.
void ApplyEditingKeys(EditingState* state, const uint8_t keys[256]);

// The ground point under a client pixel; false when the ray misses the ground.
using GroundPointFunction = std::function<bool(ClientPoint pixel, Float4* point)>;

// The edit step of a sub-mode (4 to 27) for the latest mouse move (cursorClient and mouseDelta
// already stored): moves follow the ground point relative to dragStart, heights change by 0.1
// a pixel, scales by 1.05 to the power of the pixels, rotations by one degree a pixel (wrapped
// into -180..180). A move whose ground points cannot be found changes nothing.
void ApplyEditStep(EditingState* state, const GroundPointFunction& groundPoint);

// Draws the cursor model's transform for the next placement from the generator and the six
// random-range fields: one draw for the scale (each value at least 0.01), three for the angles.
void DrawRandomCursorTransform(EditingState* state, const RandomRanges& ranges);

// Stores the placement cell of (x, y) in cellX, cellY and cellName.
void SetCursorCell(EditingState* state, float x, float y);

// The transform of the cursor model as its GPU model is given it (position = cursorOffset; the
// frame thread draws it at cursorPoint - cursorOffset).
ModelTransform CursorModelTransform(const EditingState& state);
// The selected placed model's transform.
ModelTransform PlacedTransform(const EditingState& state);
