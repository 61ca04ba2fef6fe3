// Indices and windows of the field grid, and the cell names.
#include <gtest/gtest.h>

#include <limits>

#include "fieldview/grid/FieldGrid.h"

namespace {

// Checks how a world point becomes the cells to load and the cells to keep, and how a cell is
// named. LoadingIndex or KeepingIndex turns the point into a row and column, then WindowAround
// spreads that by a radius and cuts it at the grid's edge. Worked points pin exact results, a
// sweep compares the two windows, and the last tests cover far-off points and cell names.
struct GridCase {
  float x, y;
  CellIndex loading, keeping;
  CellWindow loadWindow, keepWindow;
};

TEST(FieldGrid, IndicesAndWindowsOfWorkedPoints) {
  const FieldGridSize grid;
  const GridCase cases[] = {
      // The origin: rows 10..16 and columns 11..17 load, rows 9..17 and columns 10..18 stay.
      {0, 0, {14, 13}, {14, 13}, {10, 16, 11, 17}, {9, 17, 10, 18}},
      // The far corner: the load window keeps only its nine cells inside the grid.
      {2000, 2000, {1, 26}, {1, 26}, {1, 3, 24, 26}, {1, 4, 23, 26}},
      // 13.5 x 0.75 + 13 = 23.125 against 13 x 0.75 + 13 = 22.75.
      {1500, 0, {14, 23}, {14, 22}, {10, 16, 21, 26}, {9, 17, 19, 26}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    const CellIndex loading = LoadingIndex(c.x, c.y, grid);
    const CellIndex keeping = KeepingIndex(c.x, c.y, grid);
    EXPECT_EQ(loading.row, c.loading.row);
    EXPECT_EQ(loading.column, c.loading.column);
    EXPECT_EQ(keeping.row, c.keeping.row);
    EXPECT_EQ(keeping.column, c.keeping.column);
    // The window is not centred on its index: rows run from row - radius - 1 to row + radius - 1,
    // columns from column - radius + 1 to column + radius + 1. Column 23 with radius 3 gives
    // 21..27, cut to 26.
    const CellWindow load = WindowAround(loading, grid.loadRadius, grid);
    const CellWindow keep = WindowAround(keeping, grid.keepRadius, grid);
    EXPECT_EQ(load.rowMin, c.loadWindow.rowMin);
    EXPECT_EQ(load.rowMax, c.loadWindow.rowMax);
    EXPECT_EQ(load.columnMin, c.loadWindow.columnMin);
    EXPECT_EQ(load.columnMax, c.loadWindow.columnMax);
    EXPECT_EQ(keep.rowMin, c.keepWindow.rowMin);
    EXPECT_EQ(keep.rowMax, c.keepWindow.rowMax);
    EXPECT_EQ(keep.columnMin, c.keepWindow.columnMin);
    EXPECT_EQ(keep.columnMax, c.keepWindow.columnMax);
  }
  EXPECT_EQ(WindowAround(LoadingIndex(0, 0, grid), 3, grid).Count(), 49);
  EXPECT_EQ(WindowAround(LoadingIndex(2000, 2000, grid), 3, grid).Count(), 9);
}

TEST(FieldGrid, EveryLoadedCellIsKeptInsideTheField) {
  const FieldGridSize grid;
  for (float x = -1990; x <= 1990; x += 37.3f) {
    for (float y = -1990; y <= 1990; y += 41.9f) {
      const CellWindow load = WindowAround(LoadingIndex(x, y, grid), grid.loadRadius, grid);
      const CellWindow keep = WindowAround(KeepingIndex(x, y, grid), grid.keepRadius, grid);
      // Both windows are rectangles, so two opposite corners inside prove the whole load window is
      // kept. Otherwise a cell could be loaded and dropped again at the same focus.
      ASSERT_TRUE(keep.Contains({load.rowMin, load.columnMin})) << x << ", " << y;
      ASSERT_TRUE(keep.Contains({load.rowMax, load.columnMax})) << x << ", " << y;
    }
  }
}

TEST(FieldGrid, PointsFarOutsideGiveEmptyWindows) {
  const FieldGridSize grid;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // C++ leaves converting infinity or NaN to an integer undefined, so a plain cast could not
  // promise these empty windows.
  for (float x : {1e9f, -1e9f, inf, nan}) {
    EXPECT_EQ(WindowAround(LoadingIndex(x, x, grid), grid.loadRadius, grid).Count(), 0) << x;
  }
}

TEST(FieldGrid, CellNamesAndPaths) {
  EXPECT_EQ(FieldCellName({14, 13}), u"Field14-13");
  EXPECT_EQ(FieldCellPath({14, 13}), u"./model/main_field/field/14-13.mdl");
  CellIndex cell{};
  ASSERT_TRUE(ParseFieldCellName(u"Field3-26", &cell));
  EXPECT_EQ(cell.row, 3);
  EXPECT_EQ(cell.column, 26);
  for (const char16_t* bad : {u"Field", u"Field3", u"Field3-", u"Field-3", u"Field3-4-5",
                              u"FIELD_LOW", u"field3-4", u"Field3-4x"}) {
    // The failure text copies five characters, so each entry needs at least that many.
    EXPECT_FALSE(ParseFieldCellName(bad, &cell)) << std::string(bad, bad + 5);
  }
}

}  // namespace
