/*
 * Checks the arithmetic that pages the placement list and the texts, colours and values shown in
 * the information pane, using plain values and no widgets. Paging goes from heights to rows a
 * page, and from there to pages, clicks and wheel steps. The pane's side goes from an edit mode to
 * its texts and highlights, and from an EditingState to a snapshot.
 */
#include <gtest/gtest.h>

#include "fieldview/editing/EditRules.h"
#include "panels/logic/InfoPaneText.h"
#include "panels/logic/PlacementListPaging.h"

namespace {

TEST(PlacementListPaging, PagesOfFiveRows) {
  const int32_t rows = RowsPerPage(128, kPlacementRowHeight);
  EXPECT_EQ(rows, 5);
  // The last page is (count - 1) / rows, here 10 / 5 = 2, so five records fill page 0 without
  // opening an empty page 1.
  EXPECT_EQ(LastPageOf(11, rows), 2);  // 11 records: pages 0, 1 and 2
  EXPECT_EQ(LastPageOf(0, rows), 0);
  EXPECT_EQ(LastPageOf(5, rows), 0);
  EXPECT_EQ(RowsPerPage(10, kPlacementRowHeight), 1);  // lower than a row: still one a page
  // Rows count from 1 and 0 means that none is picked, which maps to page 0.
  EXPECT_EQ(PageOfRow(0, rows), 0);
  EXPECT_EQ(PageOfRow(5, rows), 0);
  EXPECT_EQ(PageOfRow(6, rows), 1);
  // A click names the row under it on the shown page; below the last the caller cuts it.
  EXPECT_EQ(RowAtClick(0, 22, rows, 0), 1);
  // 45 / 22 = 2 full rows above the click, plus 5 rows of page 0, plus 1 gives row 8. On page 2 a
  // click at 127 gives 10 + 5 + 1 = 16, past the 11 records.
  EXPECT_EQ(RowAtClick(45, 22, rows, 1), 8);
  EXPECT_EQ(RowAtClick(127, 22, rows, 2), 16);
  EXPECT_EQ(PageAfterWheel(0, -120, 11, rows), 1);
  EXPECT_EQ(PageAfterWheel(2, -120, 11, rows), 2);
  EXPECT_EQ(PageAfterWheel(0, 120, 11, rows), 0);
  const std::vector<ListRow> last = RowsOfPage(2, 11, rows, 22);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].position, 11);
  EXPECT_EQ(last[0].top, 0);
  EXPECT_EQ(RowsOfPage(1, 11, rows, 22).back().top, 88);
}

TEST(InfoPaneText, ModeTextsColoursAndHighlights) {
  EXPECT_EQ(ModeTextOf(MODE_NO_MODEL).help.front(), u"モデルを選択してください");
  const ModeText place = ModeTextOf(MODE_PLACE);
  EXPECT_EQ(place.header, u"<モデル配置モード>");
  ASSERT_EQ(place.help.size(), 6u);
  EXPECT_EQ(place.help[5], u"[+Shift]: カメラ操作");
  EXPECT_EQ(ModeTextOf(MODE_ADJUST).headerColor.g, 200);  // highlight
  const ModeText rotate = ModeTextOf(MODE_PLACE_ROTATE);
  ASSERT_EQ(rotate.help.size(), 5u);  // no confirm line before an axis is chosen
  EXPECT_EQ(rotate.help[3], u"[右クリック]: キャンセル");
  EXPECT_EQ(ModeTextOf(MODE_ADJUST_SCALE_Y).header, u"<Y軸スケーリングモード>");
  EXPECT_EQ(ModeTextOf(MODE_ADJUST_SCALE_Y).headerColor.r, 255);
  EXPECT_EQ(ModeTextOf(MODE_ADJUST_SCALE_Y).headerColor.g, 200);
  EXPECT_EQ(ModeTextOf(MODE_PLACE_MOVE_Z).headerColor.g, 100);
  EXPECT_EQ(ModeTextOf(MODE_PLACE_MOVE_Z).help.size(), 3u);
  EXPECT_EQ(ModeTextOf(MODE_VIEW).help.front(), u"[中クリック]モデル配置モード");

  const ValueHighlight adjust = HighlightOf(MODE_ADJUST);
  EXPECT_TRUE(adjust.position && adjust.scale && adjust.rotation);
  const ValueHighlight placing = HighlightOf(MODE_PLACE);
  EXPECT_FALSE(placing.position || placing.scale || placing.rotation);
  EXPECT_TRUE(HighlightOf(MODE_PLACE_SCALE_X).scale);
  EXPECT_FALSE(HighlightOf(MODE_PLACE_SCALE_X).position);
  EXPECT_TRUE(HighlightOf(MODE_ADJUST_ROTATE).rotation);
}

TEST(InfoPaneText, MetricsValuesAndSnapshot) {
  const InfoMetrics m = InfoMetricsOf(36, 1.0f);
  EXPECT_FLOAT_EQ(m.smallPoints, 9.0f);
  EXPECT_FLOAT_EQ(m.linePitch, 19.0f);
  EXPECT_FLOAT_EQ(10 + 6 * m.linePitch, 124.0f);  // the sixth help line
  EXPECT_FLOAT_EQ(m.valuePoints, 10.8f);
  EXPECT_FLOAT_EQ(m.boxUnit, 16.8f);

  EditingState s;
  s.editMode = MODE_PLACE;
  s.cursorPoint = {10, 20, 1, 1};
  s.cursorOffset = {2, 3, -0.5f, 1};
  // Differs from the cursor values so the test can tell which source a mode uses. Placing shows
  // the cursor point minus the offset: 10 - 2, 20 - 3 and 1 - (-0.5) give (8, 17, 1.5); adjusting
  // shows the placed position.
  s.placedPosition = {7, 7, 7, 1};
  SetCursorCell(&s, 160, -60);
  PlacementRecord copy{};
  copy.placeAsCopy = 1;
  InfoSnapshot snapshot = MakeInfoSnapshot(s, &copy);
  EXPECT_EQ(FormatInfoValue(snapshot.values.position), u"(8.000, 17.000, 1.500)");
  EXPECT_EQ(snapshot.cellName, u"p3m2");
  EXPECT_EQ(snapshot.placementKind, u"COPY");
  s.editMode = MODE_ADJUST_MOVE;
  snapshot = MakeInfoSnapshot(s, nullptr);
  EXPECT_EQ(snapshot.values.position.x, 7.0f);
  EXPECT_TRUE(snapshot.placementKind.empty());
}

}  // namespace
