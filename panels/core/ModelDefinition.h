// ModelDefinition: a parsed model definition file (".mdf"), naming the model file of each level
// of detail of one placeable model with the attributes the game's placement files carry.
// The record holds at most 30 entries; further "PATH" lines are dropped (and reported).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/FixedText.h"
#include "platform/Warnings.h"

inline constexpr int kModelDefinitionCapacity = 30;

struct ModelDefinition {
  int32_t entryCount = 0;
  Text1024 sourcePath{};  // the file the record was read from; empty until read
  Text1024 paths[kModelDefinitionCapacity]{};
  int32_t lod[kModelDefinitionCapacity]{};
  int32_t shader[kModelDefinitionCapacity]{};
  int32_t listNumber[kModelDefinitionCapacity]{};
  int32_t animated[kModelDefinitionCapacity]{};

  // Reads the file at `path` and appends its entries after those already present. False when
  // the file cannot be opened (the record is unchanged), true otherwise, also for a file without
  // entries. "PATH" lines beyond the capacity and "PATH" lines with an empty value are skipped
  // and reported to `warnings` when given.
  bool Read(std::u16string_view path, WarningSink* warnings = nullptr);

  // The same over file contents already in memory; `path` becomes `sourcePath`.
  void ReadText(std::u16string_view path, std::string_view text, WarningSink* warnings = nullptr);
};
