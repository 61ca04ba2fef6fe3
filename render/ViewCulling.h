// View culling: whether a model's bounding sphere can show in the camera's view. A draw list can
// skip the copies that cannot (the picture stays the same: what is skipped lies wholly outside
// the view volume). Pure arithmetic over the frame constants; no GPU.
//
// The test is conservative: a sphere that touches the view volume counts as visible, so a model
// is never skipped while any part of it could be on screen; a model without vertices (its box is
// the empty sentinel) is never skipped either.
#pragma once

#include "render/CommonDevice.h"
#include "render/GpuModel.h"

// The six planes of a view volume (a, b, c, d with a x + b y + c z + d >= 0 inside), normalised.
struct ViewFrustum {
  float planes[6][4];
};

// The view volume of the frame constants' view and projection (depth 0 to 1).
ViewFrustum FrustumOf(const FrameConstants& constants);
// Whether a sphere of world-space centre (x, y, z) and `radius` reaches into the volume.
bool SphereInFrustum(const ViewFrustum& frustum, const float center[3], float radius);
// Whether the model, placed by its worldMatrix, can show: its local bounding sphere moved by the
// world matrix, its radius grown by the largest scale of the matrix's axes.
bool ModelInView(const GpuModel& model, const ViewFrustum& frustum);
