// A model file named by another file (a definition's PATH line, a placement line's field 7):
// the model is checked once, and a missing model is reported where it is named.
#pragma once

#include <cstdint>
#include <string>

#include "model/ModelFileKind.h"

struct ModelReference {
  std::string file;         // the naming file, as reports show it
  int64_t line = 0;         // the naming line
  std::u16string dataPath;  // the model path as written
  ModelFileKind kind = ModelFileKind::kNone;  // the reader the path chooses
  const char* consequence = "";  // what follows when the model cannot be used
};
