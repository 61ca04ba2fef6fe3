// The field grid's indices, windows and names; see FieldGrid.h.
#include "fieldview/grid/FieldGrid.h"

#include <algorithm>
#include <cmath>

namespace {
// Beyond this an index is far outside any grid; clamping first keeps the conversion defined.
constexpr float kIndexLimit = 1.0e6f;

int32_t TruncateIndex(float value) {
  // Only NaN differs from itself. It would pass through the clamp and make the integer conversion
  // undefined, so it becomes an index far outside the grid.
  if (!(value == value)) return static_cast<int32_t>(-kIndexLimit);
  return static_cast<int32_t>(std::clamp(value, -kIndexLimit, kIndexLimit));
}

CellIndex IndexWithFactors(float fx, float fy, float factorX, float factorY,
                           const FieldGridSize& grid) {
  const float halfX = static_cast<float>(grid.cellsX) * 0.5f;
  const float halfY = static_cast<float>(grid.cellsY) * 0.5f;
  CellIndex index;
  index.column = TruncateIndex(factorX * (fx / kFieldHalfExtent) + halfX);
  // Rows count down as y grows. With 26 cells, the point (0, 0) gives 13 for both sums, so column
  // 13 and row 26 - 13 + 1 = 14.
  index.row = grid.cellsY - TruncateIndex(factorY * (fy / kFieldHalfExtent) + halfY) + 1;
  return index;
}

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string CellNumbers(CellIndex cell) {
  return std::to_string(cell.row) + "-" + std::to_string(cell.column);
}
}  // namespace

CellIndex LoadingIndex(float fx, float fy, const FieldGridSize& grid) {
  return IndexWithFactors(fx, fy, static_cast<float>(grid.cellsX + 1) * 0.5f,
                          static_cast<float>(grid.cellsY + 1) * 0.5f, grid);
}

// The smaller factor can give another index than LoadingIndex for the same point. At fx = 300 with
// 26 cells, loading gives column 15 (from 15.025) and keeping 14 (from 14.95); radii 3 and 4 then
// span columns 13 to 19 and 11 to 19, so the loaded ones are kept.
CellIndex KeepingIndex(float fx, float fy, const FieldGridSize& grid) {
  return IndexWithFactors(fx, fy, static_cast<float>(grid.cellsX) * 0.5f,
                          static_cast<float>(grid.cellsY) * 0.5f, grid);
}

CellWindow WindowAround(CellIndex index, int32_t radius, const FieldGridSize& grid) {
  CellWindow window;
  window.rowMin = std::max(index.row - radius - 1, 1);
  window.rowMax = std::min(index.row + radius - 1, grid.cellsX);
  window.columnMin = std::max(index.column - radius + 1, 1);
  window.columnMax = std::min(index.column + radius + 1, grid.cellsY);
  return window;
}

std::u16string FieldCellName(CellIndex cell) { return Ascii("Field" + CellNumbers(cell)); }

std::u16string FieldCellPath(CellIndex cell) {
  return Ascii("./model/main_field/field/" + CellNumbers(cell) + ".mdl");
}

// *cell is written only on success. Leading zeros are accepted, so "Field014-13" also gives row
// 14; a caller that needs the exact name compares it with FieldCellName.
bool ParseFieldCellName(std::u16string_view name, CellIndex* cell) {
  constexpr std::u16string_view kPrefix = u"Field";
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  name.remove_prefix(kPrefix.size());
  int32_t numbers[2] = {0, 0};
  int part = 0;
  size_t digits = 0;
  for (char16_t c : name) {
    if (c == u'-' && part == 0 && digits > 0) {
      part = 1;
      digits = 0;
    } else if (c >= u'0' && c <= u'9' && digits < 6) {
      // At most six digits per number keep the value below 1000000, so this cannot overflow.
      numbers[part] = numbers[part] * 10 + (c - u'0');
      ++digits;
    } else {
      return false;
    }
  }
  if (part != 1 || digits == 0) return false;
  *cell = {numbers[0], numbers[1]};
  return true;
}
