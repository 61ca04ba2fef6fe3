// Skipping models that cannot show: a model whose eight box corners all lie beyond the same
// plane of the view volume draws no pixel, so leaving it out gives the same picture.
//
// Cost: eight corner transforms per model. The test is conservative: a model it keeps may still
// be outside the view, a model it drops never shows.
#pragma once

#include "render/math/Matrix.h"

struct GpuModel;

// True when every corner of the model's box, through its world matrix and `viewProjection`,
// lies outside one and the same clip plane (depth 0 to w, as the device's projection gives).
bool OutsideView(const GpuModel* model, const Matrix4& viewProjection);
