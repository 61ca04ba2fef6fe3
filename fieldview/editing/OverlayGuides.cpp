/*
 * Works out the guide lines for the current sub-mode as overlay pixels and leaves the drawing to
 * the caller. ComputeOverlayGuides picks the edited point, has AxisGuide project and stretch a
 * line for each active axis, then adds the cursor guide. The state is only read.
 */
#include "fieldview/editing/OverlayGuides.h"

#include <cmath>
#include <limits>

namespace {

constexpr float kAxisHalfLength = 10.0f;  // world units either side of the point
constexpr float kAxisStretch = 1000.0f;   // the projected segment drawn this much longer
constexpr float kAxisWidth = 5.0f;
constexpr float kCursorGuideWidth = 8.0f;
constexpr float kAxisColors[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
constexpr float kCursorGuideColor[4] = {0.7f, 0.6f, 0.0f, 1.0f};

// Converting a float outside the int32 range is undefined, so values are held within 2.0e9 either
// way. The negated comparison also catches NaN, which becomes the lower limit.
int32_t TruncToInt(float value) {
  constexpr float kLimit = 2.0e9f;
  if (!(value > -kLimit)) return static_cast<int32_t>(-kLimit);
  if (!(value < kLimit)) return static_cast<int32_t>(kLimit);
  return static_cast<int32_t>(std::trunc(value));
}

void SetColor(GuideLine* line, const float (&color)[4]) {
  for (int k = 0; k < 4; ++k) line->color[k] = color[k];
}

// Stretches the projected segment about its midpoint: ends at x 950 and 970 give 960 -/+ 20000, so
// -19040 to 20960, far past both edges. Ends on the same pixel leave a single point.
GuideLine AxisGuide(Camera* camera, const Float4& p, int axis, int32_t renderWidth, int32_t renderHeight) {
  float minus[3] = {p.x, p.y, p.z};
  float plus[3] = {p.x, p.y, p.z};
  minus[axis] -= kAxisHalfLength;
  plus[axis] += kAxisHalfLength;
  const OverlayPoint a = ProjectToOverlay(camera, minus, renderWidth, renderHeight);
  const OverlayPoint b = ProjectToOverlay(camera, plus, renderWidth, renderHeight);
  const float mx = static_cast<float>(a.x + b.x) * 0.5f;
  const float my = static_cast<float>(a.y + b.y) * 0.5f;
  const float dx = static_cast<float>(b.x - a.x) * kAxisStretch;
  const float dy = static_cast<float>(b.y - a.y) * kAxisStretch;
  GuideLine line{TruncToInt(mx - dx), TruncToInt(my - dy), TruncToInt(mx + dx), TruncToInt(my + dy),
                 {}, kAxisWidth, false};
  SetColor(&line, kAxisColors[axis]);
  return line;
}

}  // namespace

int ComputeOverlayGuides(const EditingState& s, Camera* camera, int32_t renderWidth, int32_t renderHeight,
                         int32_t clientHeight, GuideLine (&lines)[kMaxGuideLines]) {
  if (!IsSubMode(s.editMode) || camera == nullptr) return 0;
  const Float4& p = IsAdjustSubMode(s.editMode) ? s.placedPosition : s.cursorPoint;
  const int32_t axis = SubModeAxis(s.editMode);
  int count = 0;
  for (int k = 0; k < 3; ++k) {
    // Axis 0 draws all three lines, which with the cursor guide fills kMaxGuideLines.
    if (axis == 0 || axis == k + 1) lines[count++] = AxisGuide(camera, p, k, renderWidth, renderHeight);
  }
  if (clientHeight > 0) {
    const float point[3] = {p.x, p.y, p.z};
    const OverlayPoint at = ProjectToOverlay(camera, point, renderWidth, renderHeight);
    // Client height 540 on a 1080 overlay puts cursor y 100 at 200.
    const float cursorY = static_cast<float>(renderHeight) / static_cast<float>(clientHeight) *
                          static_cast<float>(s.cursorClient.y);
    GuideLine line{at.x, at.y, at.x, TruncToInt(cursorY), {}, kCursorGuideWidth, true};
    SetColor(&line, kCursorGuideColor);
    lines[count++] = line;
  }
  return count;
}
