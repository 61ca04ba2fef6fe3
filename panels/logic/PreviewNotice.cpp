// The preview's reasons and warnings; see PreviewNotice.h.
#include "panels/logic/PreviewNotice.h"

#include "platform/TextEncoding.h"

// The checks follow the order in which loading can fail, and the first that applies wins: when
// exists is false, read and entryCount are not looked at.
std::string DefinitionProblem(std::u16string_view path, bool exists, bool read,
                              int32_t entryCount) {
  const std::string name = Utf16ToUtf8(path);
  if (!exists) return "Definition file not found: " + name;
  if (!read) return "Definition file cannot be read: " + name;
  if (entryCount <= 0) return "Definition names no model (no PATH line): " + name;
  return {};
}

std::string ModelProblem(std::u16string_view path, ModelFileKind reader, bool exists, bool read,
                         int64_t drawnVertices) {
  const std::string name = Utf16ToUtf8(path);
  // Tested before existence, so a path without a reader gets this reason even when the file is
  // absent too.
  if (reader == ModelFileKind::kNone) {
    return "No reader for this model file (.mdl, .MDL, .dae or .DAE): " + name;
  }
  if (!exists) return "Model file not found: " + name;
  if (!read) return "Model file cannot be read: " + name;
  if (drawnVertices <= 0) return "Model file holds nothing to draw: " + name;
  return {};
}

std::string DeviceProblem(std::string_view shaderDirectory, bool shaderDirectoryExists,
                          std::string_view deviceError) {
  // A missing shader folder takes precedence, and deviceError is then left out of the text.
  if (!shaderDirectoryExists) {
    return std::string("Shader folder missing: ")
        .append(shaderDirectory)
        .append(" (the preview cannot draw)");
  }
  return std::string("No render device for the preview: ").append(deviceError);
}

std::vector<std::string> NoticeLinesShown(const PreviewNotice& notice, size_t maxLines) {
  // A maxLines of 0 returns all the lines; letting it through would wrap maxLines - 1 round to a
  // huge size_t.
  if (notice.lines.size() <= maxLines || maxLines == 0) return notice.lines;
  // One line is given up for the count: 10 lines with maxLines 4 show the first 3, then "... 7
  // more in the log".
  std::vector<std::string> shown(notice.lines.begin(),
                                 notice.lines.begin() + static_cast<std::ptrdiff_t>(maxLines - 1));
  shown.push_back(std::string("... ")
                      .append(std::to_string(notice.lines.size() - (maxLines - 1)))
                      .append(" more in the log"));
  return shown;
}
