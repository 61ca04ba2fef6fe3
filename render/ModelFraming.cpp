// The framing box of a model; see ModelFraming.h.
#include "render/ModelFraming.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// Running bounds of the points given to Add, kept in double so that the matrix products are not
// rounded to float before they are compared. While any is false, min and max are placeholders and
// must not be read as a box.
struct Box {
  bool any = false;
  double min[3] = {0, 0, 0};
  double max[3] = {0, 0, 0};

  void Add(const double p[3]) {
    // One infinite or NaN coordinate drops the whole point. A partly used point would stretch the
    // box along the other axes.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return;
    for (int i = 0; i < 3; ++i) {
      // The first point replaces the zeros instead of being compared with them, else the origin
      // would be in every box: a first point at x = 5 gives min 5, not 0.
      min[i] = any ? std::min(min[i], p[i]) : p[i];
      max[i] = any ? std::max(max[i], p[i]) : p[i];
    }
    any = true;
  }
};

// p' = M p with the matrix as written (row by row, translation in the last column), as the
// vertex program applies the bind shape.
void AddTransformed(Box* box, const Matrix16& m, const float* p) {
  double out[3];
  for (int r = 0; r < 3; ++r) {
    out[r] = static_cast<double>(m.m[r * 4]) * p[0] + static_cast<double>(m.m[r * 4 + 1]) * p[1] +
             static_cast<double>(m.m[r * 4 + 2]) * p[2] + m.m[r * 4 + 3];
  }
  box->Add(out);
}

}  // namespace

ModelFraming FrameModel(const ModelData* model) {
  Box box;
  for (int64_t g = 0; model != nullptr && g < GrowArrayCount(model->geometries); ++g) {
    const ModelGeometry* geometry = RecordAt<ModelGeometry>(model->geometries, g);
    if (geometry == nullptr) continue;
    // Primitive lists of one geometry may name the same position array, which is then walked once.
    // The set is made anew for each geometry because the same array under another bind-shape
    // matrix gives other points.
    std::unordered_set<const FloatArray*> done;
    for (int64_t l = 0; l < GrowArrayCount(geometry->polygons); ++l) {
      const PolygonData* polygons = RecordAt<PolygonData>(geometry->polygons, l);
      if (polygons == nullptr || polygons->vertexOffset < 0) continue;
      const FloatArray* positions = FindFloatArray(geometry, polygons->vertexSourceId.View());
      if (positions == nullptr || positions->tuples == nullptr || !done.insert(positions).second) continue;
      // Floats per tuple: an elementSize of 12 gives 3. Narrower tuples are skipped because
      // AddTransformed reads three floats from each.
      const int64_t width = positions->tuples->elementSize / static_cast<int64_t>(sizeof(float));
      if (width < 3) continue;
      for (int64_t t = 0; t < GrowArrayCount(positions->tuples); ++t) {
        AddTransformed(&box, geometry->bindShapeMatrix, GrowArrayGet<float>(positions->tuples, t));
      }
    }
  }
  ModelFraming framing;
  if (!box.any) return framing;
  double squared = 0;
  for (int i = 0; i < 3; ++i) {
    framing.center[i] = static_cast<float>((box.min[i] + box.max[i]) / 2);
    const double half = (box.max[i] - box.min[i]) / 2;
    squared += half * half;
  }
  framing.radius = static_cast<float>(std::sqrt(squared));
  // Finite double bounds can still give a radius too large for float. It then becomes infinite and
  // the framing stays invalid, though center has been filled in.
  framing.valid = std::isfinite(framing.radius);
  return framing;
}
