// Layout arithmetic of the main window; see Layout.h. Multiplications of the title bar height
// run in double precision and are truncated; the pane heights divide in single precision.
#include "app/layout/Layout.h"

#include <cstdio>

namespace {

// Turns a screen description into window metrics, and those into the rectangles of one layout
// pass. The restored and maximised layouts share ComputeLayout and differ only in the sizes passed
// in. Positions chain from one pane to the next, so changing one height moves what is placed from
// it. The title text, colour and drag helpers keep no state of their own; a drag lives in the
// caller's TitleDrag.
constexpr double kWindowShrink = 1.4;
constexpr double kTitleBarDivisor = 30.0;
constexpr int32_t kMargin = 20;
constexpr int32_t kPaneWidth = 260;
constexpr int32_t kCheckBoxSize = 18;
constexpr size_t kFpsTextCapacity = 60;  // wide characters, terminator included

int32_t Trunc(double value) { return static_cast<int32_t>(value); }
int32_t TruncF(float value) { return static_cast<int32_t>(value); }

}  // namespace

WindowMetrics ComputeWindowMetrics(const ScreenInfo& screen) {
  WindowMetrics m;
  m.dpiScale = static_cast<float>(screen.logicalDpiX / 96.0);
  m.screenWidth = screen.width;
  m.screenHeight = screen.height;
  m.frameWidth = 8;
  m.frameHeight = 8;
  // A work-area bottom of 1040 on a 1080 screen gives a taskbar of 40; 0 or a value beyond the
  // screen gives none.
  const bool bottomInside = screen.workAreaBottom > 0 && screen.workAreaBottom <= screen.height;
  m.taskbarHeight = bottomInside ? screen.height - screen.workAreaBottom : 0;
  // A 1920 x 1080 screen gives a 1371 x 771 window at (274, 154) with a title bar of 36.
  m.windowWidth = Trunc(screen.width / kWindowShrink);
  m.windowHeight = Trunc(screen.height / kWindowShrink);
  m.windowX = (m.screenWidth - m.windowWidth) / 2;
  m.windowY = (m.screenHeight - m.windowHeight) / 2;
  m.titleBarHeight = Trunc(screen.height / kTitleBarDivisor);
  return m;
}

MainLayout ComputeLayout(int32_t width, int32_t height, int32_t bottom, int32_t titleBarHeight) {
  const int32_t t = titleBarHeight;
  MainLayout l;
  // The gap down to the preview is therefore 80 - t, which is 44 for a title bar of 36.
  l.modelTree = {kMargin, t + 40, kPaneWidth, TruncF(static_cast<float>(height) / 2.8f)};
  // The preview is placed from the tree's height, not from its bottom edge.
  l.modelViewer = {kMargin, l.modelTree.height + 120, kPaneWidth, kPaneWidth};
  const int32_t belowPreview = l.modelViewer.Bottom();
  l.gridCheckBox = {kMargin, belowPreview + 20, kCheckBoxSize, kCheckBoxSize};
  l.skeletonViewCheckBox = {kMargin, belowPreview + 50, kCheckBoxSize, kCheckBoxSize};
  l.colliderCheckBox = {kMargin, belowPreview + 80, kCheckBoxSize, kCheckBoxSize};
  l.info = {width - 280, t + 40, kPaneWidth, TruncF(static_cast<float>(height) / 2.5f)};
  const int32_t editX[3] = {width - 260, width - 170, width - 80};
  for (int i = 0; i < 3; ++i) {
    l.randomScaleEdit[i] = {editX[i], l.info.Bottom() + 40};
    l.randomRotationEdit[i] = {editX[i], l.info.Bottom() + 100};
  }
  l.placementList = {width - 280, l.randomRotationEdit[0].y + 60, kPaneWidth,
                     TruncF(static_cast<float>(height) / 6.0f)};
  l.copyButton = {width - 280, l.placementList.Bottom() + 10, 120, 28};
  l.deleteButton = {width - 140, l.placementList.Bottom() + 10, 120, 28};
  // Hangs from the bottom edge, not from the list above it, so it stays clear of the taskbar when
  // maximised.
  l.writeFileButton = {width - 280, bottom - 50, kPaneWidth, 35};
  l.fieldView = {kLeftColumnWidth + 4, t, width - 600, bottom - t};
  // With t = 36 the buttons are 28 wide at y 3 and 38 apart; each product is truncated on its own,
  // so merging the factors can shift a pixel.
  const int32_t b = Trunc(t * 0.8);
  const int32_t by = Trunc(t * 0.1);
  const int32_t step = b + Trunc(t * 0.3);
  l.closeButton = {width - Trunc(t * 0.5) - b, by, b, b};
  l.maximizeButton = {l.closeButton.x - step, by, b, b};
  l.minimizeButton = {l.maximizeButton.x - step, by, b, b};
  return l;
}

MainLayout RestoredLayout(const WindowMetrics& m) {
  return ComputeLayout(m.windowWidth, m.windowHeight, m.windowHeight, m.titleBarHeight);
}

MainLayout MaximizedLayout(const WindowMetrics& m) {
  // Pane heights scale with the full screen; only the write-file button and the field view use the
  // bottom edge less the taskbar.
  return ComputeLayout(m.screenWidth, m.screenHeight, m.screenHeight - m.taskbarHeight,
                       m.titleBarHeight);
}

// Differs from ComputeLayout's field view by the frame: a 1371 wide window gives 763 here and 771
// there.
LayoutRect InitialFieldViewRect(const WindowMetrics& m) {
  const int32_t t = m.titleBarHeight;
  return {kLeftColumnWidth + m.frameWidth / 2, t,
          m.windowWidth - kRightColumnWidth - m.frameWidth - kLeftColumnWidth,
          m.windowHeight - m.frameHeight / 2 - t};
}

Argb AddWrapped(Argb color, int32_t delta) {
  // The cast keeps the value modulo 256, so 250 + 10 becomes 4 and 5 - 10 becomes 251.
  auto wrap = [delta](int32_t c) { return static_cast<int32_t>(static_cast<uint8_t>(c + delta)); };
  return {color.a, wrap(color.r), wrap(color.g), wrap(color.b)};
}

TitleFonts ComputeTitleFonts(int32_t titleBarHeight, float dpiScale) {
  const double t = titleBarHeight;
  const double s = dpiScale;
  return {static_cast<float>(t * 0.5 / s), static_cast<float>(t * 0.35 / s),
          static_cast<float>(t * 0.3 / s)};
}

std::u16string FormatTitle(double framesPerSecond) {
  std::u16string title = u"Merrowgate_1.0.0";
  char fps[512];
  const int n = std::snprintf(fps, sizeof fps, " [FPS: %.2f (f/s)]", framesPerSecond);
  // snprintf returns the full length without the terminator, so at most 59 characters pass; the
  // title before them is not counted.
  if (n > 0 && static_cast<size_t>(n) < kFpsTextCapacity) {
    for (int i = 0; i < n; ++i) title.push_back(static_cast<char16_t>(fps[i]));
  }
  return title;
}

void DragPress(TitleDrag* drag, int32_t clientY, LayoutPoint screenCursor, int32_t titleBarHeight) {
  drag->mouseDown = true;
  drag->draggingTitleBar = clientY < titleBarHeight;
  // Kept in screen coordinates because client coordinates would shift as the window moves under
  // the cursor.
  drag->dragAnchor = screenCursor;
}

bool DragMove(TitleDrag* drag, LayoutPoint screenCursor, bool maximized, int32_t* windowX,
              int32_t* windowY) {
  if (!drag->mouseDown || !drag->draggingTitleBar || maximized) return false;
  *windowX += screenCursor.x - drag->dragAnchor.x;
  *windowY += screenCursor.y - drag->dragAnchor.y;
  // Moving the anchor makes each step add only the new movement: from 100, cursor positions 110
  // and 115 add 10, then 5.
  drag->dragAnchor = screenCursor;
  return true;
}

void DragRelease(TitleDrag* drag) {
  drag->mouseDown = false;
  drag->draggingTitleBar = false;
}
