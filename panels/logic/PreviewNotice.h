// What the model preview tells the designer about the definition last chosen: why nothing (or
// the previous model) is shown, or what the model's reader skipped. One short reason line, then
// the reader's warnings; the same lines go to the tool's log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/ModelFileKind.h"

struct PreviewNotice {
  bool failure = false;             // the model cannot be shown; lines[0] says why
  std::vector<std::string> lines;   // UTF-8
  bool Empty() const { return lines.empty(); }
};

// The reason a definition file gives nothing to load: not found, cannot be read, or names no
// model. Empty when it was read and names a model.
std::string DefinitionProblem(std::u16string_view path, bool exists, bool read,
                              int32_t entryCount);

// The reason a model file gives nothing to draw: not found, no reader for its extension, the
// reader refused it, or it holds no geometry. Empty when the model has something to draw.
std::string ModelProblem(std::u16string_view path, ModelFileKind reader, bool exists, bool read,
                         int64_t drawnVertices);

// The reason the preview cannot draw at all: the shader folder is missing, or the render device
// failed with `deviceError`.
std::string DeviceProblem(std::string_view shaderDirectory, bool shaderDirectoryExists,
                          std::string_view deviceError);

// The notice lines as shown in the pane: at most `maxLines`, the last one saying how many more
// there are in the log.
std::vector<std::string> NoticeLinesShown(const PreviewNotice& notice, size_t maxLines);
