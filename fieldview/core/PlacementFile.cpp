#include "fieldview/core/PlacementFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "platform/LineReader.h"
#include "platform/Numbers.h"
#include "platform/MemoryPolicy.h"
#include "platform/Paths.h"
#include "platform/WholeFileWriter.h"
#include "platform/TextEncoding.h"
#include "platform/WholeFileAppend.h"

namespace {

// A placement file far beyond any real one is refused rather than loaded whole (a written line
// is some 120 bytes or more, so this is over 250,000 placed models in one cell).
constexpr std::size_t kMaxPlacementFileBytes = std::size_t{32} << 20;
// Every line costs a whole 1024-byte element of the line store, however short it is. The store
// keeps this many lines (4 MiB), plus one per this many bytes of the file: a written line holds
// nine "%f" numbers and two paths, well over 128 bytes, while a file of empty or tiny lines
// cannot make the store take more than the memory policy's 8 times its size.
constexpr int64_t kStoredLinesBase = 4096;
constexpr int64_t kFileBytesPerStoredLine = static_cast<int64_t>(kPlacementLineBuffer / kMemoryPerFileByte);
// UniquePlacedName gives up counting here and returns the last candidate.
constexpr int kMaxNameCounter = 10000000;

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// A text field as written: the separator and line ends would shift the fields.
std::string FieldText(const Text1024& text) {
  std::u16string units(text.View());
  for (char16_t& unit : units) {
    if (unit == u'|' || unit == u'\r' || unit == u'\n') unit = u'_';
  }
  return Utf16ToCp932(units);
}

void AppendFormatted(std::string* out, const char* format, double value) {
  char buffer[64];
  int length = std::snprintf(buffer, sizeof(buffer), format, value);
  if (length >= 0 && static_cast<std::size_t>(length) < sizeof(buffer)) {
    out->append(buffer, static_cast<std::size_t>(length));
    return;
  }
  // "%f" of a value near the float limit needs about 50 characters; be safe for any size.
  std::string large(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
  std::snprintf(large.data(), large.size(), format, value);
  large.resize(large.size() - 1);
  out->append(large);
}

}  // namespace

int32_t PlacementCellIndex(float coordinate) {
  if (std::isnan(coordinate)) return 0;
  float quotient = std::trunc(coordinate / kPlacementCellSize);
  const float limit = static_cast<float>(kMaxPlacementCellIndex);
  if (quotient > limit) quotient = limit;
  if (quotient < -limit) quotient = -limit;
  int32_t index = static_cast<int32_t>(quotient);
  if (coordinate < 0) index -= 1;
  if (index < -kMaxPlacementCellIndex) index = -kMaxPlacementCellIndex;
  return index;
}

std::u16string PlacementCellName(int32_t i, int32_t j) {
  auto part = [](int32_t index) {
    int64_t magnitude = index < 0 ? -static_cast<int64_t>(index) : index;
    return Ascii(index < 0 ? "m" : "p") + Ascii(std::to_string(magnitude));
  };
  return part(i) + part(j);
}

std::u16string PlacementFolderPath(int32_t lod, std::u16string_view root) {
  return std::u16string(root) + u"/lod" + Ascii(std::to_string(lod));
}

std::u16string PlacementFilePath(std::u16string_view cellName, int32_t lod, std::u16string_view root) {
  return PlacementFolderPath(lod, root) + u"/" + std::u16string(cellName) + u"." +
         std::u16string(kPlacementFileExtension);
}

std::u16string PlacementFileNameOf(std::u16string_view uniqueName) {
  // The cell name is the first "_"-separated part; "_" before it separates nothing.
  std::size_t start = uniqueName.find_first_not_of(u'_');
  std::u16string_view rest = start == std::u16string_view::npos ? std::u16string_view() : uniqueName.substr(start);
  return std::u16string(rest.substr(0, rest.find(u'_'))) + u"." + std::u16string(kPlacementFileExtension);
}

std::u16string FormatPlacedName(std::u16string_view cellName, std::u16string_view modelId, int counter) {
  char digits[16];
  std::snprintf(digits, sizeof(digits), "%03d", counter);
  return std::u16string(cellName) + u"_" + std::u16string(modelId) + u"_" + Ascii(digits);
}

std::u16string UniquePlacedName(std::u16string_view cellName, std::u16string_view modelId,
                                const std::function<bool(std::u16string_view)>& inUse,
                                std::u16string_view root) {
  // The file is read once: the names it holds cannot change while the user interface counts.
  // Its lines are scanned in place (as 1023-byte pieces, like the loader's), not stored.
  std::unordered_set<std::u16string> fileNames;
  std::string bytes;
  if (LoadWholeFile(PlacementFilePath(cellName, 0, root), kMaxPlacementFileBytes, &bytes)) {
    LineReader reader(bytes);
    LinePiece<char> piece;
    while (reader.ReadNarrow(kPlacementLineBuffer, &piece)) {
      std::string_view text = piece.text.substr(0, piece.text.find('\0'));
      std::string_view fields[kPlacementFieldCount];
      SplitPlacementFields(text, fields);
      fileNames.insert(Cp932ToUtf16(fields[0]));
    }
  }
  std::u16string name;
  for (int counter = 0; counter <= kMaxNameCounter; ++counter) {
    name = FormatPlacedName(cellName, modelId, counter);
    if (fileNames.count(name) == 0 && !(inUse && inUse(name))) break;
  }
  return name;
}

std::string FormatPlacementLine(const PlacementLine& line) {
  std::string out;
  auto text = [&](const Text1024& value) {
    out += FieldText(value);
    out += '|';
  };
  auto integer = [&](int32_t value) {
    out += std::to_string(value);
    out += '|';
  };
  text(line.name);
  text(line.modelId);
  integer(line.placeAsCopy);
  integer(line.shader);
  integer(line.listNumber);
  integer(line.animated);
  text(line.modelPath);
  text(line.firstLevelPath);
  const float* reals[3] = {line.position, line.scale, line.rotation};
  for (int group = 0; group < 3; ++group) {
    for (int k = 0; k < 3; ++k) {
      AppendFormatted(&out, "%f", static_cast<double>(reals[group][k]));
      out += (group == 2 && k == 2) ? '\n' : '|';
    }
  }
  return out;
}

int SplitPlacementFields(std::string_view line, std::string_view (&fields)[kPlacementFieldCount]) {
  for (auto& field : fields) field = {};
  // The line end is dropped first: the number conversion of field 17 would ignore it anyway,
  // and in a short line it would otherwise end up inside a text field.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  int count = 0;
  std::size_t start = 0;
  std::size_t position = 0;
  while (count < kPlacementFieldCount) {
    if (position >= line.size() || line[position] == '|') {
      fields[count++] = line.substr(start, (position < line.size() ? position : line.size()) - start);
      if (position >= line.size()) break;
      start = ++position;
      continue;
    }
    position += static_cast<std::size_t>(Cp932CharLength(static_cast<unsigned char>(line[position])));
  }
  return count;
}

PlacementLine ParsePlacementLine(std::string_view line) {
  PlacementLine result;
  result = PlacementLine{};
  std::string_view fields[kPlacementFieldCount];
  SplitPlacementFields(line, fields);
  result.name.Assign(Cp932ToUtf16(fields[0]));
  result.modelId.Assign(Cp932ToUtf16(fields[1]));
  result.placeAsCopy = CAtoi(fields[2]);
  result.shader = CAtoi(fields[3]);
  result.listNumber = CAtoi(fields[4]);
  result.animated = CAtoi(fields[5]);
  result.modelPath.Assign(Cp932ToUtf16(fields[6]));
  result.firstLevelPath.Assign(Cp932ToUtf16(fields[7]));
  for (int k = 0; k < 3; ++k) {
    result.position[k] = CAtofFloat(fields[8 + k]);
    result.scale[k] = CAtofFloat(fields[11 + k]);
    result.rotation[k] = CAtofFloat(fields[14 + k]);
  }
  return result;
}

bool AppendPlacementText(std::u16string_view path, std::string_view text, std::string* error) {
  return AppendByReplacing(path, text, error);
}

bool ReadPlacementFileLines(std::u16string_view path, GrowArray* lines, WarningSink* warnings) {
  std::string bytes;
  std::string reason;
  if (!LoadWholeFile(path, kMaxPlacementFileBytes, &bytes, &reason)) {
    Warn(warnings, "placement file " + reason);
    return false;
  }
  LineReader reader(bytes);
  LinePiece<char> piece;
  char element[kPlacementLineBuffer];
  int64_t pieces = 0;
  int64_t room = kStoredLinesBase + static_cast<int64_t>(bytes.size()) / kFileBytesPerStoredLine;
  int64_t dropped = 0;
  // The store is sized once for the lines it will keep: growing it step by step would hold the
  // old and the new storage at once, and overshoot by up to half.
  int64_t toStore = 0;
  for (LineReader counter(bytes); toStore < room && counter.ReadNarrow(kPlacementLineBuffer, &piece);) ++toStore;
  GrowArrayReserve(lines, toStore);
  while (reader.ReadNarrow(kPlacementLineBuffer, &piece)) {
    if (!piece.endsLine && !reader.AtEnd()) ++pieces;
    if (room == 0) {
      ++dropped;
      continue;
    }
    --room;
    std::memset(element, 0, sizeof(element));
    std::memcpy(element, piece.text.data(), piece.text.size());
    if (piece.endsLine) element[piece.text.size()] = '\n';
    GrowArrayAppend(lines, element);
  }
  if (pieces > 0) {
    Warn(warnings, "placement file " + Utf16ToUtf8(path) + ": " + std::to_string(pieces) +
                       " lines longer than 1023 bytes read in pieces");
  }
  if (dropped > 0) {
    Warn(warnings, "placement file " + Utf16ToUtf8(path) + ": more lines than the memory limit of the file allows (" +
                       std::to_string(kStoredLinesBase) + " plus one per " + std::to_string(kFileBytesPerStoredLine) +
                       " bytes); the last " + std::to_string(dropped) + " are skipped");
  }
  return true;
}

std::string_view PlacementStoredLine(const GrowArray* lines, int64_t i) {
  const char* element = static_cast<const char*>(GrowArrayAt(lines, i));
  if (element == nullptr) return {};
  return std::string_view(element, strnlen(element, kPlacementLineBuffer));
}
