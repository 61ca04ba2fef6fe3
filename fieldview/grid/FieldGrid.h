// The field grid: which of the 26 x 26 detailed cells lie around a point. The field spans
// -2000 to 2000 on x and y. A point has a loading index (factor (cells + 1) / 2) and a keeping
// index (factor cells / 2); with a keep radius one larger than the load radius, every cell a
// point loads is also kept for it. A window of radius R is 2R + 1 cells on each side, offset by
// one cell towards smaller rows and larger columns, and clipped to the grid.
//
// Cells are named "Field<row>-<column>" and read from "./model/main_field/field/<row>-<column>.mdl"
// (rows and columns 1-based).
#pragma once

#include <cstdint>
#include <string>

// Half the field's side.
inline constexpr float kFieldHalfExtent = 2000.0f;

struct CellIndex {
  int32_t row;     // the first number of a cell's name
  int32_t column;  // the second number
};

// The grid's size and radii (the view's terrainCellsX/Y, terrainLoadRadius/KeepRadius).
struct FieldGridSize {
  int32_t cellsX = 26;
  int32_t cellsY = 26;
  int32_t loadRadius = 3;
  int32_t keepRadius = 4;
};

// The cells of a window, bounds included; empty when a minimum exceeds its maximum.
struct CellWindow {
  int32_t rowMin, rowMax;
  int32_t columnMin, columnMax;

  int32_t Count() const {
    if (rowMin > rowMax || columnMin > columnMax) return 0;
    return (rowMax - rowMin + 1) * (columnMax - columnMin + 1);
  }
  bool Contains(CellIndex cell) const {
    return cell.row >= rowMin && cell.row <= rowMax && cell.column >= columnMin &&
           cell.column <= columnMax;
  }
};

// The indices of (fx, fy), single precision, truncated toward zero. Points far outside the
// field (or not finite) give indices outside the grid, whose windows are empty.
CellIndex LoadingIndex(float fx, float fy, const FieldGridSize& grid);
CellIndex KeepingIndex(float fx, float fy, const FieldGridSize& grid);

// Rows index - R - 1 .. index + R - 1 (checked against cellsX) and columns index - R + 1 ..
// index + R + 1 (checked against cellsY), clipped to 1 .. cells.
CellWindow WindowAround(CellIndex index, int32_t radius, const FieldGridSize& grid);

// "Field14-13" for row 14, column 13.
std::u16string FieldCellName(CellIndex cell);
// "./model/main_field/field/14-13.mdl" for row 14, column 13.
std::u16string FieldCellPath(CellIndex cell);
// The row and column of a cell name; false for a name that is not "Field<row>-<column>".
bool ParseFieldCellName(std::u16string_view name, CellIndex* cell);
