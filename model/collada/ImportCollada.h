// ImportCollada: reads a COLLADA document into an empty ModelData.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/ModelData.h"
#include "platform/MemoryPolicy.h"
#include "platform/Warnings.h"

// The largest COLLADA document the importer opens; a larger one is refused before it is read.
inline constexpr std::size_t kMaxColladaFileBytes = std::size_t{512} << 20;

// Reads the document at `path` (UTF-16, "\" or "/" separators) into `model`. Returns false when
// the document cannot be opened (it is not a regular file, or is larger than
// kMaxColladaFileBytes: the warning says which) or parsed; what a damaged document lacks is
// skipped and reported to `warnings` when given.
bool ImportCollada(ModelData* model, std::u16string_view path, WarningSink* warnings = nullptr);

// The same import from a document already in memory; `path` gives the model's identity and
// directory only and is not opened.
bool ImportColladaFromMemory(ModelData* model, std::u16string_view path, const void* data,
                             std::size_t size, WarningSink* warnings = nullptr);
