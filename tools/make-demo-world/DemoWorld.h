// The demo world generator: writes a complete game-data folder (the field with its 26 x 26
// detailed cells and the low-detail field, the walking character with its animations, the
// placeable models with their definitions, colliders and textures, the pictures of "pict/" and
// a small village of placement grid files). The output depends only on the options.
#pragma once

#include <cstdint>
#include <string>

namespace demo {

struct WorldOptions {
  bool small = false;  // minimal detail: a 2 x 2 quad grid per cell, simple models
  int detail = 32;     // quads per cell side
  std::uint64_t seed = 20261218;
  int threads = 0;  // worker threads for the field cells; 0 picks the processor count
};

// Options from the command line arguments after DIR ("--small", "--detail N", "--seed S");
// false with a message in `error` for anything else.
bool ParseWorldOptions(int argc, char** argv, int first, WorldOptions* options, std::string* error);

// Writes the world into `dir` (created when missing); false with a message on the first failure.
bool MakeDemoWorld(const std::string& dir, const WorldOptions& options, std::string* error);

// Side length of one field cell: the field spans -2000 to 2000 with 26 cells each way.
constexpr int kCells = 26;
constexpr double kFieldHalf = 2000.0;

}  // namespace demo
