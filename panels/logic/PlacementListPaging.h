// The placement list's page arithmetic: rows per page from the panel height, the last page,
// the row under a click, the page a picked row lies on, the wheel's page step and where each
// row of the shown page is drawn. Pages and rows are counted as the caption shows them: pages
// from 0, rows from 1.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int32_t kPlacementRowHeight = 22;

// height / rowHeight, but at least 1: a panel lower than one row still shows one row a page.
int32_t RowsPerPage(int32_t height, int32_t rowHeight);
// max(0, (count - 1) / rowsPerPage).
int32_t LastPageOf(int32_t count, int32_t rowsPerPage);
// `page` held within 0 ... LastPageOf(count).
int32_t ClampPage(int32_t page, int32_t count, int32_t rowsPerPage);
// The page of 1-based row n: (n - 1) / rowsPerPage truncated toward zero (0 for n = 0).
int32_t PageOfRow(int32_t n, int32_t rowsPerPage);
// The row a click at client y names: y / rowHeight + rowsPerPage x page + 1 (integer divisions,
// truncating toward zero), before it is cut to the record count.
int32_t RowAtClick(int32_t y, int32_t rowHeight, int32_t rowsPerPage, int32_t page);
// The page after a wheel turn: one on towards the user (negative delta), one back otherwise,
// held within the pages.
int32_t PageAfterWheel(int32_t page, int32_t delta, int32_t count, int32_t rowsPerPage);

// One row drawn on the shown page.
struct ListRow {
  int32_t position;  // 1-based record position
  int32_t top;       // y of the row within the panel
};
// The rows of `page`, in order.
std::vector<ListRow> RowsOfPage(int32_t page, int32_t count, int32_t rowsPerPage, int32_t rowHeight);
