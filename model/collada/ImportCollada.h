// ImportCollada: reads a COLLADA document into an empty ModelData.
#pragma once

#include <string_view>

#include "model/ModelData.h"
#include "platform/Warnings.h"

// Reads the document at `path` (UTF-16, "\" or "/" separators) into `model`. Returns false when
// the document cannot be opened or parsed; what a damaged document lacks is skipped and reported
// to `warnings` when given.
bool ImportCollada(ModelData* model, std::u16string_view path, WarningSink* warnings = nullptr);
