// What undo, redo and the recovery file keep of one placed model: its placement record and its
// transform, by value. No model data is held: a placement brought back loads its model again
// from `firstLevelPath`, as a new placement does.
#pragma once

#include <cstdint>
#include <string>

// The transform of a placed model: four floats each, rotations in degrees about x, y and z.
struct PlacementTransform {
  float position[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float scale[4] = {1.0f, 1.0f, 1.0f, 0.0f};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 0.0f};

  bool operator==(const PlacementTransform&) const = default;
};

// A placement record with its model's transform.
struct PlacementSnapshot {
  int32_t placeAsCopy = 0;  // 0 "ORIGINAL", 1 "COPY"
  std::u16string name;      // the unique placed name
  std::u16string modelIdentifier;
  std::u16string firstLevelPath;
  std::u16string definitionPath;
  PlacementTransform transform;

  bool operator==(const PlacementSnapshot&) const = default;
};
