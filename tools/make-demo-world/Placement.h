// The placement grid files of a small village near the origin, in the format the tool's export
// writes: one line per placed model and level of detail, appended to the file of its 50 x 50 cell
// in "gridfile/lod<level>/".
#pragma once

#include <string>
#include <vector>

#include "tools/make-demo-world/Models.h"
#include "tools/make-demo-world/Terrain.h"

namespace demo {

// Name of the placement cell that holds the coordinate pair, like "p0m1".
std::string PlacementCellName(double x, double y);

bool WritePlacements(const std::string& root, const std::vector<Family>& families,
                     const Terrain& terrain, std::string* error);

}  // namespace demo
