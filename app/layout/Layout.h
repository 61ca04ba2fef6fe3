// Layout arithmetic of the main window: the window geometry derived from the screen, the
// rectangles of every pane and control for the restored and the maximised layout, the colours
// and font sizes the painter uses, the title text and the title-bar drag rule. Plain functions
// on plain records, so the whole geometry is checked without a display.
#pragma once

#include <cstdint>
#include <string>

struct LayoutRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t Bottom() const { return y + height; }
  int32_t Right() const { return x + width; }
  bool operator==(const LayoutRect&) const = default;
};

struct LayoutPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const LayoutPoint&) const = default;
};

// A, R, G, B, each 0..255 in the colour fields of the tool.
struct Argb {
  int32_t a = 255;
  int32_t r = 0;
  int32_t g = 0;
  int32_t b = 0;
  bool operator==(const Argb&) const = default;
};

inline constexpr Argb kBackgroundColor{255, 140, 110, 110};
inline constexpr Argb kTitleColor{255, 100, 70, 70};

// What the screen query gives: screen size, the bottom edge (exclusive) of the work area when
// the gap between work area and screen lies at the bottom, else the screen height, and the
// horizontal logical DPI.
struct ScreenInfo {
  int32_t width = 0;
  int32_t height = 0;
  int32_t workAreaBottom = 0;
  double logicalDpiX = 96.0;
};

// The geometry the main window starts with.
struct WindowMetrics {
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  int32_t frameWidth = 8;
  int32_t frameHeight = 8;
  int32_t taskbarHeight = 0;
  int32_t windowWidth = 0;
  int32_t windowHeight = 0;
  int32_t windowX = 0;
  int32_t windowY = 0;
  int32_t titleBarHeight = 0;
  float dpiScale = 1.0f;
};

// Window size = screen ÷ 1.4 truncated, centred with the half pixel dropped, title bar height =
// screen height ÷ 30 truncated, dpiScale = DPI ÷ 96. A work-area bottom outside 0..height gives
// taskbarHeight 0.
WindowMetrics ComputeWindowMetrics(const ScreenInfo& screen);

// Every rectangle the layout pass stores and applies.
struct MainLayout {
  LayoutRect modelTree;
  LayoutRect modelViewer;
  LayoutRect gridCheckBox;
  LayoutRect skeletonViewCheckBox;
  LayoutRect colliderCheckBox;
  LayoutRect info;
  LayoutPoint randomScaleEdit[3];
  LayoutPoint randomRotationEdit[3];
  LayoutRect placementList;
  LayoutRect copyButton;
  LayoutRect deleteButton;
  LayoutRect writeFileButton;
  LayoutRect fieldView;
  LayoutRect closeButton;
  LayoutRect maximizeButton;
  LayoutRect minimizeButton;
};

inline constexpr int32_t kEditWidth = 60;
inline constexpr int32_t kEditHeight = 20;
inline constexpr int32_t kLeftColumnWidth = 300;
inline constexpr int32_t kRightColumnWidth = 300;

// The layout for a width W, height H, bottom edge and title bar height T. Restored: W, H and
// bottom are the window size (bottom = H); maximised: W, H are the screen size and bottom the
// screen height less the taskbar.
MainLayout ComputeLayout(int32_t width, int32_t height, int32_t bottom, int32_t titleBarHeight);

// The restored and the maximised layout of a set of window metrics.
MainLayout RestoredLayout(const WindowMetrics& metrics);
MainLayout MaximizedLayout(const WindowMetrics& metrics);

// The field view's rectangle at creation, before the first layout pass:
// (left column + frameWidth ÷ 2, T, W − right column − frameWidth − left column,
//  H − frameHeight ÷ 2 − T) with the restored window size.
LayoutRect InitialFieldViewRect(const WindowMetrics& metrics);

// Each of R, G, B plus `delta`, wrapped to 8 bits; alpha kept.
Argb AddWrapped(Argb color, int32_t delta);

// The three font sizes of the main window in points: T × 0.5, T × 0.35 and T × 0.3, each divided
// by dpiScale (double precision, used as float).
struct TitleFonts {
  float f1 = 0;
  float f2 = 0;
  float f3 = 0;
};
TitleFonts ComputeTitleFonts(int32_t titleBarHeight, float dpiScale);

// "Merrowgate_1.0.0" followed by " [FPS: %.2f (f/s)]". The frame-rate part is dropped whole when
// it would not fit the 60-character buffer.
std::u16string FormatTitle(double framesPerSecond);

// The title-bar drag rule. Press: remembers whether the press lies in the title bar and the
// screen anchor. Move: while the press began in the title bar and the window is not maximised,
// the window follows the cursor's movement since the last step; returns whether it moved.
struct TitleDrag {
  bool mouseDown = false;
  bool draggingTitleBar = false;
  LayoutPoint dragAnchor;
};
void DragPress(TitleDrag* drag, int32_t clientY, LayoutPoint screenCursor, int32_t titleBarHeight);
bool DragMove(TitleDrag* drag, LayoutPoint screenCursor, bool maximized, int32_t* windowX,
              int32_t* windowY);
void DragRelease(TitleDrag* drag);
