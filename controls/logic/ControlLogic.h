// State and arithmetic of the owner-drawn controls, kept apart from the widgets that draw them:
// the rounded-rectangle decomposition, the button press/click rule, the scroll bar's hit test,
// steps and drag arithmetic, and the numeric field's keys, parse and display.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// ---- Rounded rectangle ---------------------------------------------------------------------

// One piece of a rounded-rectangle fill: a quarter pie of a d × d ellipse (angles in degrees,
// clockwise from +x with y down) or a rectangle.
struct RoundRectPiece {
  bool pie = false;
  float x = 0, y = 0, width = 0, height = 0;
  float startAngle = 0, sweepAngle = 0;
};

// The pieces FillRoundRect fills, in order: four corner pies and five rectangles. The diameter
// is rounded up to the next even number; a diameter of 0 or less gives the plain rectangle
// alone. Returns the number of pieces written.
int RoundRectPieces(float x, float y, float width, float height, int32_t diameter,
                    std::array<RoundRectPiece, 9>* pieces);

// ---- Buttons -------------------------------------------------------------------------------

// Press sets `pressed`; a release after a press clears it and is a click wherever the cursor
// is. A release without a press is no click.
struct ButtonState {
  bool pressed = false;
};
void ButtonPress(ButtonState* state);
bool ButtonRelease(ButtonState* state);

// R, G, B each minus 50, wrapped to 8 bits, while a text button is held.
inline constexpr int32_t kPressDarken = 50;
inline int32_t DarkenChannel(int32_t c, bool pressed) {
  return pressed ? static_cast<int32_t>(static_cast<uint8_t>(c - kPressDarken)) : c;
}

// ---- Scroll bar ----------------------------------------------------------------------------

// The scroll state of the window the bar stands in for, as the platform reports it:
// positions run from minimum to maximum − page + 1.
struct ScrollInfo {
  int32_t minimum = 0;
  int32_t maximum = 0;
  uint32_t page = 0;
  int32_t position = 0;
};

enum ScrollHit { kHitBefore = 1, kHitAfter = 2, kHitThumb = 3 };

struct ScrollBarState {
  int32_t thickness = 0;
  float rangeMax = 1.0f;
  float rangeMin = 0.0f;
  float thumbLength = 1.0f;
  uint32_t page = 0;
  int32_t viewWidth = 0;
  int32_t viewHeight = 0;
  bool horizontal = false;
  float position = 0.0f;
  int32_t pressX = 0, pressY = 0;
  int32_t lastX = 0, lastY = 0;
  bool mouseDown = false;
  bool draggingThumb = false;
};

// The track length the thumb arithmetic uses: viewWidth for a horizontal bar, else viewHeight.
float TrackLength(const ScrollBarState& bar);
// The thumb's length on screen: the mirrored length, but at least max(L ÷ 30, 16) pixels (and
// at most L), so a long list still shows a thumb that can be seen and grabbed.
float ThumbLengthShown(const ScrollBarState& bar);
// Thumb start in pixels: L × position ÷ range; a thumb lengthened to its minimum travels the
// track less its length instead, so it still ends at the track's end. An empty range (maximum
// equal to minimum) puts the thumb at 0.
float ThumbStart(const ScrollBarState& bar);
// The drawn thumb: start and end pixel (truncated). An empty range draws the whole track.
void ThumbSpan(const ScrollBarState& bar, int32_t* start, int32_t* end);
// Copies the target's state in: range, page, position and the thumb length
// trunc(L × page ÷ range); an empty range gives a thumb of the whole track.
void MirrorScrollInfo(ScrollBarState* bar, const ScrollInfo& info);
// 1 before the thumb, 2 after it, 3 on it; the clickable thumb is the drawn one.
int ScrollHitTest(const ScrollBarState& bar, int32_t x, int32_t y);
// Press at (x, y): a click before or after the thumb steps by a twentieth of the range's
// maximum and returns the position to send; a press on the thumb starts a drag (nothing sent).
std::optional<uint16_t> ScrollPress(ScrollBarState* bar, int32_t x, int32_t y,
                                    const ScrollInfo& target);
// Move to (x, y) while dragging the thumb: moves the position by the cursor's movement scaled to
// the range (to the range less the page over the track less the thumb for a lengthened thumb,
// so the thumb follows the cursor) and returns the clamped position to send; nothing while not dragging or when the
// range or the track is empty.
std::optional<uint16_t> ScrollDrag(ScrollBarState* bar, int32_t x, int32_t y,
                                   const ScrollInfo& target);
void ScrollRelease(ScrollBarState* bar);

// ---- Numeric edit field --------------------------------------------------------------------

inline constexpr size_t kEditTextCapacity = 1024;  // bytes, terminator included

struct EditFieldState {
  std::string text;  // at most kEditTextCapacity − 1 characters
  float value = 0.0f;
};

// Virtual-key codes the field reacts to.
inline constexpr int kVkBack = 8;
inline constexpr int kVkTab = 9;
inline constexpr int kVkPeriod = 190;

// Digit keys 0x30..0x39 append the digit, 190 appends ".", backspace drops the last character,
// tab empties; other keys change nothing. The value is re-parsed (atof) after every key.
void EditKey(EditFieldState* field, int virtualKey);
// A click empties the text and sets the value to 0.
void EditClick(EditFieldState* field);
// Stores `v` and the text "%4f" of it.
void EditSetValue(EditFieldState* field, float v);
// Re-parses the text (what every paint does) and returns "%.04f" of the value.
std::string EditDisplay(EditFieldState* field);
