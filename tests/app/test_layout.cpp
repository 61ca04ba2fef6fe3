/*
 * Checks the layout arithmetic as plain numbers, with no QApplication and no window. Screen size,
 * work-area bottom and DPI go into ComputeWindowMetrics, and the resulting metrics feed the
 * restored, maximised and initial rectangles; other cases call ComputeLayout directly to vary the
 * title bar alone. The expected values are whole pixels with fractions dropped, so a change in
 * rounding or in the order of divisions shows up here. The remaining tests cover colour and font
 * arithmetic, the title text and the press, move, release order of a title-bar drag.
 */
#include <gtest/gtest.h>

#include "app/layout/Layout.h"

namespace {

// One screen and the metrics expected from it. The rows are filled by position, so the field order
// must match them: the first four fields are the input, the rest the result.
struct MetricsCase {
  int width, height, workBottom;
  double dpi;
  int windowWidth, windowHeight, windowX, windowY, titleBar, taskbar;
  float dpiScale;
};

TEST(LayoutTest, WindowMetricsFollowTheScreen) {
  const MetricsCase cases[] = {
      {1920, 1080, 1040, 96, 1371, 771, 274, 154, 36, 40, 1.0f},   // odd gap: half pixel dropped
      {1920, 1080, 1080, 96, 1371, 771, 274, 154, 36, 0, 1.0f},    // taskbar not at the bottom
      {2560, 1440, 1392, 144, 1828, 1028, 366, 206, 48, 48, 1.5f},
      {1366, 768, 728, 120, 975, 548, 195, 110, 25, 40, 1.25f},
      {3840, 2160, 2160, 192, 2742, 1542, 549, 309, 72, 0, 2.0f},
  };
  for (const MetricsCase& c : cases) {
    const WindowMetrics m = ComputeWindowMetrics({c.width, c.height, c.workBottom, c.dpi});
    SCOPED_TRACE(c.width);
    // The window is the screen divided by 1.4: 1920 / 1.4 = 1371.4 gives 1371, and 1080 / 1.4
    // gives 771.
    EXPECT_EQ(m.windowWidth, c.windowWidth);
    EXPECT_EQ(m.windowHeight, c.windowHeight);
    // Centred on the whole screen, not on the work area: (1080 - 771) / 2 = 154 whether the
    // taskbar takes 40 pixels or none.
    EXPECT_EQ(m.windowX, c.windowX);
    EXPECT_EQ(m.windowY, c.windowY);
    EXPECT_EQ(m.titleBarHeight, c.titleBar);
    EXPECT_EQ(m.taskbarHeight, c.taskbar);
    EXPECT_FLOAT_EQ(m.dpiScale, c.dpiScale);
    // The frame stays at 8 pixels at every DPI in the table.
    EXPECT_EQ(m.frameWidth, 8);
    EXPECT_EQ(m.frameHeight, 8);
  }
}

TEST(LayoutTest, RestoredLayoutOfTheWorkedExample) {
  const WindowMetrics m = ComputeWindowMetrics({1920, 1080, 1040, 96});
  const MainLayout l = RestoredLayout(m);
  EXPECT_EQ(l.modelTree, (LayoutRect{20, 76, 260, 275}));
  EXPECT_EQ(l.modelViewer, (LayoutRect{20, 395, 260, 260}));
  EXPECT_EQ(l.gridCheckBox, (LayoutRect{20, 675, 18, 18}));
  EXPECT_EQ(l.skeletonViewCheckBox, (LayoutRect{20, 705, 18, 18}));
  EXPECT_EQ(l.colliderCheckBox, (LayoutRect{20, 735, 18, 18}));
  EXPECT_EQ(l.info, (LayoutRect{1091, 76, 260, 308}));
  // Edit fields step by 90 from 20 inside the right column, which starts at 1371 - 280 = 1091.
  const int xs[3] = {1111, 1201, 1291};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(l.randomScaleEdit[i], (LayoutPoint{xs[i], 424}));
    EXPECT_EQ(l.randomRotationEdit[i], (LayoutPoint{xs[i], 484}));
  }
  EXPECT_EQ(l.placementList, (LayoutRect{1091, 544, 260, 128}));
  EXPECT_EQ(l.copyButton, (LayoutRect{1091, 682, 120, 28}));
  EXPECT_EQ(l.deleteButton, (LayoutRect{1231, 682, 120, 28}));
  EXPECT_EQ(l.writeFileButton, (LayoutRect{1091, 721, 260, 35}));
  EXPECT_EQ(l.fieldView, (LayoutRect{304, 36, 771, 735}));
  EXPECT_EQ(l.closeButton, (LayoutRect{1325, 3, 28, 28}));
  EXPECT_EQ(l.maximizeButton, (LayoutRect{1287, 3, 28, 28}));
  EXPECT_EQ(l.minimizeButton, (LayoutRect{1249, 3, 28, 28}));
  EXPECT_EQ(l.closeButton.x, m.windowWidth - 46);
  // Two steps of 38, each a 28-pixel button and a 10-pixel gap.
  EXPECT_EQ(l.closeButton.x - l.minimizeButton.x, 76);
}

TEST(LayoutTest, MaximizedLayoutKeepsTheTaskbarVisible) {
  const WindowMetrics m = ComputeWindowMetrics({1920, 1080, 1040, 96});
  const MainLayout l = MaximizedLayout(m);
  // Pane heights come from the full screen height, the bottom row from the work area.
  EXPECT_EQ(l.modelTree, (LayoutRect{20, 76, 260, 385}));
  EXPECT_EQ(l.info, (LayoutRect{1640, 76, 260, 432}));
  EXPECT_EQ(l.placementList.height, 180);
  EXPECT_EQ(l.writeFileButton, (LayoutRect{1640, 1040 - 50, 260, 35}));
  // Starts under the 36-pixel title bar and ends at 1040, leaving the taskbar's 40 pixels
  // uncovered.
  EXPECT_EQ(l.fieldView, (LayoutRect{304, 36, 1320, 1040 - 36}));
  EXPECT_EQ(l.closeButton.x, 1920 - 46);
}

TEST(LayoutTest, TallTitleBarMakesThePreviewOverlapTheTreeFrame) {
  struct Case {
    int titleBar;
    int overlap;  // tree bottom minus preview top
  };
  // Each extra title-bar pixel closes the gap by one. At 36 the tree ends at 76 + 275 = 351, 44
  // above the preview's top at 395; at 80 they touch.
  for (const Case c : {Case{36, -44}, Case{80, 0}, Case{100, 20}}) {
    const MainLayout l = ComputeLayout(1371, 771, 771, c.titleBar);
    EXPECT_EQ(l.modelTree.Bottom() - l.modelViewer.y, c.overlap) << c.titleBar;
  }
}

TEST(LayoutTest, TitleButtonsScaleWithTheTitleBar) {
  struct Case {
    int t, size, y, closeX, maxX, minX;
  };
  // Size is 0.8 of the title bar, cut to whole pixels: 48 gives 38. The gap between buttons grows
  // too, 14 pixels there, so maximise sits 38 + 14 = 52 left of close.
  for (const Case c : {Case{36, 28, 3, 1325, 1287, 1249}, Case{48, 38, 4, 1309, 1257, 1205},
                       Case{25, 20, 2, 1339, 1312, 1285}}) {
    const MainLayout l = ComputeLayout(1371, 771, 771, c.t);
    EXPECT_EQ(l.closeButton, (LayoutRect{c.closeX, c.y, c.size, c.size})) << c.t;
    EXPECT_EQ(l.maximizeButton.x, c.maxX) << c.t;
    EXPECT_EQ(l.minimizeButton.x, c.minX) << c.t;
  }
}

TEST(LayoutTest, InitialFieldViewRectangle) {
  const WindowMetrics m = ComputeWindowMetrics({1920, 1080, 1080, 96});
  // 763 x 731, which is 8 narrower and 4 shorter than the field view RestoredLayout gives for the
  // same window.
  EXPECT_EQ(InitialFieldViewRect(m), (LayoutRect{304, 36, 1371 - 608, 771 - 4 - 36}));
}

TEST(LayoutTest, ColoursWrapAndFontsFollowDpi) {
  EXPECT_EQ(AddWrapped(kBackgroundColor, 80), (Argb{255, 220, 190, 190}));
  EXPECT_EQ(AddWrapped(kBackgroundColor, 50), (Argb{255, 190, 160, 160}));
  // Each colour channel wraps at 256 by itself and alpha stays: 200 + 80 = 280 becomes 24, 255 +
  // 80 = 335 becomes 79.
  EXPECT_EQ(AddWrapped(Argb{255, 200, 10, 255}, 80), (Argb{255, 24, 90, 79}));
  const TitleFonts at96 = ComputeTitleFonts(36, 1.0f);
  EXPECT_FLOAT_EQ(at96.f1, 18.0f);
  EXPECT_FLOAT_EQ(at96.f2, 12.6f);
  EXPECT_FLOAT_EQ(at96.f3, 10.8f);
  const TitleFonts at144 = ComputeTitleFonts(36, 1.5f);
  // Point sizes are divided by the DPI scale so the text keeps its pixel height: 18 points at 96
  // DPI and 12 points at 144 DPI are both 24 pixels.
  EXPECT_FLOAT_EQ(at144.f1, 12.0f);
  EXPECT_FLOAT_EQ(at144.f3, 7.2f);
}

TEST(LayoutTest, TitleShowsTheFrameRateWithTwoDecimals) {
  EXPECT_EQ(FormatTitle(59.936), u"Merrowgate_1.0.0 [FPS: 59.94 (f/s)]");
  EXPECT_EQ(FormatTitle(0.0), u"Merrowgate_1.0.0 [FPS: 0.00 (f/s)]");
  // A figure too long for the 60-character buffer drops the whole frame-rate part.
  EXPECT_EQ(FormatTitle(1e60), u"Merrowgate_1.0.0");
}

TEST(LayoutTest, DragMovesOnlyFromTheTitleBarWhileRestored) {
  int32_t wx = 274, wy = 154;
  TitleDrag drag;
  // The second argument is the height inside the window, compared with the title bar: 40 is past
  // 36, so no drag starts. The point is what later moves are measured from.
  DragPress(&drag, 40, {500, 200}, 36);  // below the title bar
  EXPECT_FALSE(DragMove(&drag, {520, 230}, false, &wx, &wy));
  EXPECT_EQ(wx, 274);
  DragRelease(&drag);

  DragPress(&drag, 10, {500, 200}, 36);
  EXPECT_FALSE(DragMove(&drag, {520, 230}, true, &wx, &wy));  // maximised
  // The move refused while maximised must not use up the offset: the same point still shifts the
  // window by the full 20 and 30.
  EXPECT_TRUE(DragMove(&drag, {520, 230}, false, &wx, &wy));
  EXPECT_EQ(wx, 294);
  EXPECT_EQ(wy, 184);
  EXPECT_TRUE(DragMove(&drag, {510, 240}, false, &wx, &wy));
  // Net shift from the press is 10 and 40, so earlier moves are not counted twice.
  EXPECT_EQ(wx, 284);
  EXPECT_EQ(wy, 194);
  DragRelease(&drag);
  EXPECT_FALSE(DragMove(&drag, {600, 300}, false, &wx, &wy));
}

}  // namespace
