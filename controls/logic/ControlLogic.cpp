// Control state and arithmetic; see ControlLogic.h. All thumb arithmetic is single precision.
#include "controls/logic/ControlLogic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Numbers.h"

namespace {

constexpr float kMinThumbFraction = 30.0f;  // the thumb spans at least L ÷ 30
constexpr float kMinThumbPixels = 16.0f;    // and never less than this, to be seen and grabbed
constexpr float kStepFraction = 20.0f;      // a click beside the thumb moves max ÷ 20

float Range(const ScrollBarState& bar) { return bar.rangeMax - bar.rangeMin; }

// Whether the thumb is shown longer than the mirrored length (and so travels a shorter track).
bool Lengthened(const ScrollBarState& bar) { return ThumbLengthShown(bar) > bar.thumbLength; }

// Scroll units per pixel of thumb travel.
float UnitsPerPixel(const ScrollBarState& bar, float range, float page) {
  const float length = TrackLength(bar);
  if (Lengthened(bar)) {
    // The last positions must still fit the track. With track 300, range 10000 and page 100, the
    // mirrored thumb of 3 is shown as 16, so 9900 units share 284 pixels, about 34.9 each. Plain
    // range ÷ length would start the thumb at 297 and end it at 313, past the track.
    const float travel = length - ThumbLengthShown(bar);
    return travel > 0.0f && range > page ? (range - page) / travel : 0.0f;
  }
  // A range of 1000 on a track of 200 gives 5 units per pixel. An empty track gives 0, which
  // ThumbStart and ScrollDrag test before they use the result.
  return length > 0.0f ? range / length : 0.0f;
}

// Converting a float outside the 16-bit range would be undefined, so both ends are cut off first;
// the negated comparison also sends NaN to 0. Fractions are dropped: 12.9 becomes 12.
uint16_t ToScrollPosition(float position) {
  // The platform's thumb position travels as an unsigned 16-bit word.
  if (!(position > 0.0f)) return 0;
  if (position >= 65535.0f) return 65535;
  return static_cast<uint16_t>(position);
}

}  // namespace

int RoundRectPieces(float x, float y, float width, float height, int32_t diameter,
                    std::array<RoundRectPiece, 9>* pieces) {
  auto& p = *pieces;
  if (diameter <= 0) {
    p[0] = {false, x, y, width, height, 0, 0};
    return 1;
  }
  // An even diameter makes the radius a whole number, so pies and strips meet on whole pixels when
  // the rectangle does. Diameter 9 becomes 10 with radius 5; a 100 × 40 plate then has a 90 × 30
  // centre.
  const int32_t even = diameter + (diameter & 1);
  const float d = static_cast<float>(even);
  const float r = d / 2;
  // With y down, 180 to 270 degrees is the upper left quarter; the other three pies start at the
  // angle that faces their own corner.
  p[0] = {true, x, y, d, d, 180, 90};
  p[1] = {true, x + width - d, y, d, d, 270, 90};
  p[2] = {true, x, y + height - d, d, d, 90, 90};
  p[3] = {true, x + width - d, y + height - d, d, d, 0, 90};
  p[4] = {false, x + r, y, width - d, r, 0, 0};
  p[5] = {false, x, y + r, r, height - d, 0, 0};
  p[6] = {false, x + r, y + height - r, width - d, r, 0, 0};
  p[7] = {false, x + width - r, y + r, r, height - d, 0, 0};
  p[8] = {false, x + r, y + r, width - d, height - d, 0, 0};
  return 9;
}

void ButtonPress(ButtonState* state) { state->pressed = true; }

bool ButtonRelease(ButtonState* state) {
  const bool click = state->pressed;
  // Clearing the flag here means a paint during the click action already shows the button
  // released, and a second release is no click.
  state->pressed = false;
  return click;
}

float TrackLength(const ScrollBarState& bar) {
  return static_cast<float>(bar.horizontal ? bar.viewWidth : bar.viewHeight);
}

float ThumbLengthShown(const ScrollBarState& bar) {
  const float length = TrackLength(bar);
  // The outer min matters on short tracks: a track of 10 gives 10, not 16. A track of 300 gives 16
  // and one of 600 gives 20.
  const float minimum = std::min(length, std::max(length / kMinThumbFraction, kMinThumbPixels));
  return std::max(bar.thumbLength, minimum);
}

float ThumbStart(const ScrollBarState& bar) {
  const float range = Range(bar);
  if (!(range > 0.0f)) return 0.0f;
  if (!Lengthened(bar)) return TrackLength(bar) * bar.position / range;
  const float perPixel = UnitsPerPixel(bar, range, static_cast<float>(bar.page));
  const float travel = TrackLength(bar) - ThumbLengthShown(bar);
  // The scale is 0 when the page covers the range or the thumb fills the track; returning here
  // avoids dividing by it.
  if (!(perPixel > 0.0f)) return 0.0f;
  // With a minimum of 0, the platform's last position, maximum − page + 1, lies one unit beyond
  // range − page, so the clamp keeps the thumb inside the track.
  return std::clamp(bar.position / perPixel, 0.0f, travel);
}

void ThumbSpan(const ScrollBarState& bar, int32_t* start, int32_t* end) {
  // The end is truncated from the exact sum, so the drawn length can vary by a pixel: start 10.6
  // with length 16.7 gives 10 to 27, while start 10.0 gives 10 to 26.
  const float s = ThumbStart(bar);
  *start = static_cast<int32_t>(s);
  *end = static_cast<int32_t>(s + ThumbLengthShown(bar));
}

void MirrorScrollInfo(ScrollBarState* bar, const ScrollInfo& info) {
  bar->rangeMax = static_cast<float>(info.maximum);
  bar->rangeMin = static_cast<float>(info.minimum);
  bar->page = info.page;
  // This replaces any fraction of a unit that clicks or drags had built up in the bar.
  bar->position = static_cast<float>(info.position);
  const float range = Range(*bar);
  // The thumb length depends on the view size at this moment, so a resized bar needs its view size
  // set first and the state mirrored again afterwards.
  const float length = TrackLength(*bar);
  if (range > 0.0f) {
    bar->thumbLength =
        std::trunc(std::min(length, length * static_cast<float>(info.page) / range));
  } else {
    bar->thumbLength = length;
  }
}

int ScrollHitTest(const ScrollBarState& bar, int32_t x, int32_t y) {
  const float p = static_cast<float>(bar.horizontal ? x : y);
  const float s = ThumbStart(bar);
  const float hitEnd = s + ThumbLengthShown(bar);
  // Both edges count as the thumb, and they are compared before truncation to pixels.
  if (s > p) return kHitBefore;
  if (p > hitEnd) return kHitAfter;
  return kHitThumb;
}

std::optional<uint16_t> ScrollPress(ScrollBarState* bar, int32_t x, int32_t y,
                                    const ScrollInfo& target) {
  bar->mouseDown = true;
  // A press beside the thumb leaves this false, so moving the mouse afterwards does not drag.
  bar->draggingThumb = false;
  bar->pressX = bar->lastX = x;
  bar->pressY = bar->lastY = y;
  const float minimum = static_cast<float>(target.minimum);
  const float maximum = static_cast<float>(target.maximum);
  const float page = static_cast<float>(target.page);
  switch (ScrollHitTest(*bar, x, y)) {
    case kHitBefore:
      bar->position -= maximum / kStepFraction;
      if (bar->position <= minimum) bar->position = minimum;
      return ToScrollPosition(bar->position);
    case kHitAfter:
      // The fraction is kept between clicks. With maximum 10 the step is 0.5: from 3 the first
      // click sends 3 again and the second sends 4.
      bar->position += maximum / kStepFraction;
      if (bar->position >= maximum - page) bar->position = maximum - page;
      return ToScrollPosition(bar->position);
    default:
      bar->draggingThumb = true;
      // A vertical drag starts from the target's own position, while a horizontal one continues
      // from the bar's.
      if (!bar->horizontal) bar->position = static_cast<float>(target.position);
      return std::nullopt;
  }
}

std::optional<uint16_t> ScrollDrag(ScrollBarState* bar, int32_t x, int32_t y,
                                   const ScrollInfo& target) {
  std::optional<uint16_t> send;
  if (bar->mouseDown && bar->draggingThumb) {
    const float minimum = static_cast<float>(target.minimum);
    const float maximum = static_cast<float>(target.maximum);
    const float page = static_cast<float>(target.page);
    const int32_t d = bar->horizontal ? bar->pressX - x : bar->pressY - y;
    // Each move is measured from the previous one. With minimum 0 and 5 units per pixel, going
    // from 100 to 104 gives d = −4 and adds 20 units. Travel beyond a limit is not remembered, so
    // the thumb turns back as soon as the cursor does.
    bar->pressX = x;
    bar->pressY = y;
    const float perPixel = UnitsPerPixel(*bar, maximum - minimum, page);
    if (perPixel > 0.0f && maximum > minimum) {
      bar->position -= perPixel * static_cast<float>(d) + minimum;
      const float upper = bar->horizontal ? maximum - page : maximum - page + 1.0f;
      if (bar->position > upper) bar->position = upper;
      if (bar->position < minimum) bar->position = minimum;
      send = ToScrollPosition(bar->position);
    }
  }
  bar->lastX = x;
  bar->lastY = y;
  return send;
}

void ScrollRelease(ScrollBarState* bar) {
  bar->mouseDown = false;
  bar->draggingThumb = false;
}

void EditKey(EditFieldState* field, int virtualKey) {
  auto append = [field](char c) {
    // One byte is reserved for the terminator, so keys after 1023 characters are ignored.
    if (field->text.size() < kEditTextCapacity - 1) field->text.push_back(c);
  };
  if (virtualKey >= 0x30 && virtualKey <= 0x39) {
    append(static_cast<char>('0' + (virtualKey - 0x30)));
  } else if (virtualKey == kVkPeriod) {
    append('.');
  } else if (virtualKey == kVkBack) {
    // pop_back on an empty string is undefined.
    if (!field->text.empty()) field->text.pop_back();
  } else if (virtualKey == kVkTab) {
    field->text.clear();
  }
  field->value = CAtofFloat(field->text);
}

void EditClick(EditFieldState* field) {
  field->value = 0.0f;
  field->text.clear();
}

void EditSetValue(EditFieldState* field, float v) {
  field->value = v;
  char buffer[kEditTextCapacity];
  // The 4 is a minimum width, not a precision, so six decimals are written: 1.5 becomes
  // "1.500000", and backspace then removes the last of those zeros.
  std::snprintf(buffer, sizeof buffer, "%4f", static_cast<double>(v));
  field->text = buffer;
}

std::string EditDisplay(EditFieldState* field) {
  // The text decides the value: after EditSetValue with 0.1234567, this replaces the value with
  // the stored 0.123457. The result shows 0.1235, while the text keeps its six decimals.
  field->value = CAtofFloat(field->text);
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.04f", static_cast<double>(field->value));
  return buffer;
}
