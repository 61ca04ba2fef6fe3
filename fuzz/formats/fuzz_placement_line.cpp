// Splits arbitrary bytes into placement lines as the loader reads them, parses each, writes it
// back and parses it again: a written line must always read back to the same fields.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fieldview/core/PlacementFile.h"
#include "platform/LineReader.h"

namespace {

bool SameFields(const PlacementLine& a, const PlacementLine& b) {
  return a.name == b.name && a.modelId == b.modelId && a.modelPath == b.modelPath &&
         a.firstLevelPath == b.firstLevelPath && a.placeAsCopy == b.placeAsCopy &&
         a.shader == b.shader && a.listNumber == b.listNumber && a.animated == b.animated;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LineReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
  LinePiece<char> piece;
  while (reader.ReadNarrow(kPlacementLineBuffer, &piece)) {
    std::string line(piece.text);
    if (piece.endsLine) line += '\n';
    PlacementLine first = ParsePlacementLine(line);
    // The first write settles text the encoding cannot carry ("?"); from then on it is stable.
    PlacementLine second = ParsePlacementLine(FormatPlacementLine(first));
    std::string written = FormatPlacementLine(second);
    PlacementLine third = ParsePlacementLine(written);
    if (!SameFields(second, third)) __builtin_trap();
    std::string_view fields[kPlacementFieldCount];
    if (SplitPlacementFields(written, fields) != kPlacementFieldCount) __builtin_trap();
    if (written.back() != '\n' || written.find('\n') != written.size() - 1) __builtin_trap();
  }
  return 0;
}
