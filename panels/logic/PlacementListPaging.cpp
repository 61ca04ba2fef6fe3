/*
 * Converts between 1-based rows, 0-based pages and pixels in integer arithmetic, keeping no state,
 * so callers must pass the same row height and rows per page throughout.
 */
#include "panels/logic/PlacementListPaging.h"

#include <algorithm>

int32_t RowsPerPage(int32_t height, int32_t rowHeight) {
  if (rowHeight <= 0) return 1;
  return std::max<int32_t>(1, height / rowHeight);
}

int32_t LastPageOf(int32_t count, int32_t rowsPerPage) {
  // 45 rows at 20 a page give 44 / 20 = 2. The outer max covers an empty list at one row a page,
  // where -1 / 1 is -1.
  return std::max<int32_t>(0, (count - 1) / std::max<int32_t>(1, rowsPerPage));
}

int32_t ClampPage(int32_t page, int32_t count, int32_t rowsPerPage) {
  return std::clamp<int32_t>(page, 0, LastPageOf(count, rowsPerPage));
}

int32_t PageOfRow(int32_t n, int32_t rowsPerPage) { return (n - 1) / std::max<int32_t>(1, rowsPerPage); }

int32_t RowAtClick(int32_t y, int32_t rowHeight, int32_t rowsPerPage, int32_t page) {
  // Computed in 64 bits so that a large page cannot overflow before the clamp.
  const int64_t row = static_cast<int64_t>(y / std::max<int32_t>(1, rowHeight)) +
                      static_cast<int64_t>(rowsPerPage) * page + 1;
  return static_cast<int32_t>(std::clamp<int64_t>(row, INT32_MIN, INT32_MAX));
}

int32_t PageAfterWheel(int32_t page, int32_t delta, int32_t count, int32_t rowsPerPage) {
  return ClampPage(delta < 0 ? page + 1 : page - 1, count, rowsPerPage);
}

std::vector<ListRow> RowsOfPage(int32_t page, int32_t count, int32_t rowsPerPage, int32_t rowHeight) {
  std::vector<ListRow> rows;
  const int32_t first = page * rowsPerPage + 1;
  // Page 2 of 45 rows at 20 a page runs from 41 to 45, with row 41 at top 0.
  for (int32_t i = std::max<int32_t>(1, first); i <= count && i < first + rowsPerPage; ++i) {
    rows.push_back({i, ((i - 1) % rowsPerPage) * rowHeight});
  }
  return rows;
}
