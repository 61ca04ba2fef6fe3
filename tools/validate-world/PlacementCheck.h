// The placement grid files under "./gridfile/lod<N>/", each line read as the field view and the
// game read it: seventeen fields, a unique name that names the file's cell, a model file (field
// 7) that placing can load, finite numbers, and a position inside the file's cell. Unique names
// must be unique across the files of one level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/validate-world/Problem.h"
#include "tools/validate-world/References.h"
#include "tools/validate-world/World.h"

struct PlacementFileJob {
  std::u16string dataPath;  // "./gridfile/lod0/p0p0.gmf"
  int32_t lod = 0;
  bool cellNamed = false;  // the file name is a cell name, so its lines can be checked against it
};

// The .gmf files of every level folder, sorted by level and name; reports folders and files
// that nothing reads.
std::vector<PlacementFileJob> FindPlacementFiles(const World& world, Problems* problems);

struct PlacedName {
  std::u16string name;
  int64_t line = 0;
};

struct PlacementResult {
  std::string file;
  int32_t lod = 0;
  Problems problems;
  std::vector<ModelReference> references;
  std::vector<PlacedName> names;  // in line order
};

PlacementResult CheckPlacementFile(const World& world, const PlacementFileJob& job);

// Reports every unique name used a second time within one level (`results` in file order).
void CheckUniqueNames(const std::vector<PlacementResult>& results, Problems* problems);
