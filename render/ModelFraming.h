// What a view frames of a model: the box of the positions as drawn, that is after each
// geometry's bind-shape matrix (COLLADA skins often place their mesh with it), so that the
// preview and render-model centre what is on screen. The model's own box (GpuModel corners,
// centre and radius) stays the untransformed one the rest of the tool uses. Positions that are
// not finite are left out. Cost: one pass over the position arrays the primitive lists name.
#pragma once

#include "model/ModelData.h"

struct ModelFraming {
  bool valid = false;          // false when no finite position is drawn
  float center[3] = {0, 0, 0};  // centre of the box
  float radius = 0;            // half its diagonal
};

ModelFraming FrameModel(const ModelData* model);
