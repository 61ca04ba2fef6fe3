// Reader of the game's animation files (".ani"): one skeletal animation per file, appended to
// the animations of an already loaded model whose modelId the file names. CP932 text, "\r\n" or
// "\n" line ends. Key-time and pose lines never make the reader allocate beyond what the file
// holds; pose matrices a damaged file could multiply without bound are capped by a budget
// proportional to the file's size, with a warning.
#pragma once

#include <string_view>

#include "model/ModelData.h"
#include "platform/Warnings.h"

// The largest animation file the reader loads (bigger files are treated as unreadable).
inline constexpr std::size_t kMaxAnimationFileBytes = std::size_t{1} << 30;

// Reads the animation file at `path` (at most 1023 characters are used) and appends one new
// ModelAnimation to model->animations. False, with the model unchanged, when the file cannot be
// opened or read, or names another model in "TARGET_MODEL_ID".
bool ReadAnimationFile(ModelData* model, std::u16string_view path, WarningSink* warnings = nullptr);

// The same over a file's bytes already in memory.
bool ReadAnimationText(ModelData* model, std::string_view bytes, WarningSink* warnings = nullptr);
