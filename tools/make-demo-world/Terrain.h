// The field: one heightmap with rolling hills, a steep ridge, a valley with a flat lake bed, a
// plateau, a flat village near the origin with a dry ditch, and paths. Heights never come near
// 0 (the lowest ground, the lake bed, is at 2), because the field's height query ignores hits at
// a height of magnitude 1e-9 or less.
#pragma once

#include <string>

#include "tools/make-demo-world/Common.h"
#include "tools/make-demo-world/DemoWorld.h"

namespace demo {

class Terrain {
 public:
  explicit Terrain(std::uint64_t seed) : seed_(seed) {}
  double Height(double x, double y) const;
  V3 Normal(double x, double y) const;
  // Vertex colour: grass, rock on steep slopes, sand near the lake bed and in the ditch, paths.
  V4 Color(double x, double y) const;

  static constexpr double kVillageHeight = 14.0;
  static constexpr double kLakeBed = 2.0;

 private:
  double Noise(double x, double y, int octaves, std::uint64_t salt) const;
  std::uint64_t seed_;
};

// Writes the 676 cells with their colliders, the low-detail field and the detail textures under
// `root`/model/main_field; false with a message on failure.
bool WriteField(const std::string& root, const WorldOptions& options, const Terrain& terrain,
                std::string* error);

// Name of the cell file of row `row` and column `column` (1-based): "R-C".
std::string CellName(int row, int column);

}  // namespace demo
