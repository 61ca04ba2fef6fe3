// Procedural, tiling texture images for the terrain and the models, and the pictures of the
// tool's title buttons, check boxes and tree icons.
#pragma once

#include <string>

#include "tools/make-demo-world/Image.h"

namespace demo {

enum class TextureKind {
  kGroundDetail,
  kBark,
  kLeaves,
  kWood,
  kStone,
  kRoof,
  kPlaster,
  kMetal,
  kCloth,
  kBone,
  kRock,
  kNeedles,
  kWater
};

// A seamless texture of `size` x `size` pixels.
Canvas MakeTexture(TextureKind kind, int size, std::uint64_t seed);

// Writes `kind` as an RGB PNG at `path`; false on failure.
bool WriteTexture(const std::string& path, TextureKind kind, int size, std::uint64_t seed);

// Writes the ten pictures of "pict/" under `pictFolder`; false when one could not be written.
bool WritePictures(const std::string& pictFolder);

}  // namespace demo
