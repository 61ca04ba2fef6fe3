#include "panels/core/ModelDefinition.h"

#include <string>

#include "platform/LineReader.h"
#include "platform/Numbers.h"
#include "platform/TextEncoding.h"

namespace {

// Lines are read like fgets into a 1024-byte buffer; a longer line comes in pieces.
constexpr std::size_t kLineBuffer = 1024;
// Definition files are a few lines; anything beyond this is not one.
constexpr std::size_t kMaxDefinitionFileBytes = std::size_t{64} << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

void ModelDefinition::ReadText(std::u16string_view path, std::string_view text, WarningSink* warnings) {
  sourcePath.Assign(path);
  int32_t currentLod = 0;
  int32_t currentShader = 0;
  int32_t currentListNumber = 0;
  int32_t currentAnimated = 0;
  LineReader lines(text);
  LinePiece<char> piece;
  int lineNumber = 0;
  while (lines.ReadNarrow(kLineBuffer, &piece)) {
    ++lineNumber;
    std::string_view line = piece.text;
    // The line is a C string: a NUL byte ends it, as it ends every value read from it.
    line = line.substr(0, line.find('\0'));
    // The colon is ASCII and below the range of CP932 trail bytes, so the first one found is
    // always a whole character.
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = line.substr(0, colon);
    std::string_view value = Trim(line.substr(colon + 1));
    if (key == "LOD") {
      currentLod = CAtoi(value);
    } else if (key == "LIST_NUMBER") {
      currentListNumber = CAtoi(value);
    } else if (key == "SHADER") {
      currentShader = CAtoi(value);
    } else if (key == "ANIMATED") {
      currentAnimated = CAtoi(value);
    } else if (key == "PATH") {
      if (value.empty()) {
        Warn(warnings, "definition line " + std::to_string(lineNumber) + ": empty PATH skipped");
        continue;
      }
      if (entryCount >= kModelDefinitionCapacity) {
        Warn(warnings, "definition line " + std::to_string(lineNumber) + ": more than " +
                           std::to_string(kModelDefinitionCapacity) + " entries; PATH dropped");
        continue;
      }
      paths[entryCount].Assign(Cp932ToUtf16(value));
      lod[entryCount] = currentLod;
      shader[entryCount] = currentShader;
      listNumber[entryCount] = currentListNumber;
      animated[entryCount] = currentAnimated;
      ++entryCount;
    }
  }
}

bool ModelDefinition::Read(std::u16string_view path, WarningSink* warnings) {
  std::string bytes;
  std::string reason;
  if (!LoadWholeFile(path, kMaxDefinitionFileBytes, &bytes, &reason)) {
    Warn(warnings, "definition file " + reason);
    return false;
  }
  ReadText(path, bytes, warnings);
  return true;
}
