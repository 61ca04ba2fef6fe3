// Checks one model file the way the loading pipeline reads it: the reader its path chooses
// (text model or COLLADA), without reader warnings; something to draw; materials that find their
// textures; the textures it names (collected, decoded once per file by the caller); its collider
// file, read without warnings, with every bone its weights name; and, for the field's own models,
// what the field view needs of them (FieldCheck.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/ModelFileKind.h"
#include "tools/validate-world/Problem.h"
#include "tools/validate-world/World.h"

enum class ModelRole { kPlaceable, kLowField, kFieldCell, kCharacter };

struct ModelJob {
  std::u16string dataPath;  // as first named ("./model/rock/rock.mdl")
  ModelFileKind kind = ModelFileKind::kTextModel;
  ModelRole role = ModelRole::kPlaceable;
  int row = 0;  // field cells: the cell's row and column, 1 to 26
  int column = 0;
};

// One texture a model names, to be decoded once however many models name it.
struct TextureUse {
  std::u16string path;       // the model's folder followed by the texture's file name
  std::u16string name;       // the file name as the model writes it
  std::string model;         // the model file, as reports show it
  std::u16string modelPath;  // the model file, as read (to find the naming line when needed)
};

struct ModelResult {
  FileStatus status;  // unusable models are reported by whoever names them
  Problems problems;
  std::vector<TextureUse> textures;
  int filesRead = 0;
};

ModelResult CheckModel(const World& world, const ModelJob& job);
