// The 2D editing guides drawn over the field view's finished frame while a sub-mode is active:
// for each axis of the sub-mode a coloured line through the edited point across the whole
// overlay (X red, Y green, Z blue, 5 pixels), then a dotted 8-pixel line with round caps from
// the point on the screen to the cursor's height. Coordinates are overlay pixels (the render
// target's size, 1920 x 1080 as described).
#pragma once

#include <cstdint>

#include "fieldview/editing/EditingState.h"
#include "render/camera/Camera.h"

struct GuideLine {
  int32_t x0, y0, x1, y1;
  float color[4];  // r, g, b, a in 0..1
  float width;     // pixels
  bool dotted;     // dotted with round caps (the cursor guide)
};

inline constexpr int kMaxGuideLines = 4;

// Fills `lines` with the guides of the current editMode (none outside the sub-modes 4 to 27)
// and returns how many. `clientHeight` is the view's client height, which maps the cursor's y
// onto the overlay; without a client height the cursor guide is left out.
int ComputeOverlayGuides(const EditingState& state, Camera* camera, int32_t renderWidth,
                         int32_t renderHeight, int32_t clientHeight, GuideLine (&lines)[kMaxGuideLines]);
