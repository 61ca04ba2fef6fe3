// The 2D overlay: lines drawn onto the presented BGRA image after the read-back, scaled from
// back-buffer pixels to the image. Solid lines are anti-aliased capsules (round caps); dotted
// lines are round dots of the line's width, one every two widths, as a dotted stroke with round
// caps draws them. Cost: proportional to the pixels the lines cover.
#include <algorithm>
#include <cmath>

#include "render/CommonDevice.h"

void RasterizeOverlayLines(const OverlayLine* lines, int count, float scaleX, float scaleY,
                           uint8_t* bgra, int width, int height, int stride) {
  const float scale = 0.5f * (scaleX + scaleY);
  for (int n = 0; n < count; ++n) {
    const OverlayLine& line = lines[n];
    float x0 = line.x0 * scaleX, y0 = line.y0 * scaleY;
    float x1 = line.x1 * scaleX, y1 = line.y1 * scaleY;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) continue;
    const float radius = std::max(0.5f, line.width * scale * 0.5f);
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float spacing = std::max(1.0f, radius * 4.0f);
    int left = static_cast<int>(std::floor(std::max(0.0f, std::min(x0, x1) - radius - 1)));
    int right = static_cast<int>(std::ceil(std::min(static_cast<float>(width - 1), std::max(x0, x1) + radius + 1)));
    int top = static_cast<int>(std::floor(std::max(0.0f, std::min(y0, y1) - radius - 1)));
    int bottom = static_cast<int>(std::ceil(std::min(static_cast<float>(height - 1), std::max(y0, y1) + radius + 1)));
    const float alpha = std::clamp(line.color[3], 0.0f, 1.0f);
    const float color[3] = {std::clamp(line.color[2], 0.0f, 1.0f) * 255.0f,
                            std::clamp(line.color[1], 0.0f, 1.0f) * 255.0f,
                            std::clamp(line.color[0], 0.0f, 1.0f) * 255.0f};
    for (int y = top; y <= bottom; ++y) {
      uint8_t* row = bgra + static_cast<size_t>(y) * stride;
      for (int x = left; x <= right; ++x) {
        const float px = x + 0.5f - x0, py = y + 0.5f - y0;
        float t = length > 0.0f ? (px * dx + py * dy) / (length * length) : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        if (line.dotted && length > 0.0f) {
          // Snap to the nearest dot centre along the line.
          float along = std::round(t * length / spacing) * spacing;
          t = std::min(along, length) / length;
        }
        const float ex = px - t * dx, ey = py - t * dy;
        const float distance = std::sqrt(ex * ex + ey * ey);
        const float coverage = std::clamp(radius - distance + 0.5f, 0.0f, 1.0f) * alpha;
        if (coverage <= 0.0f) continue;
        uint8_t* p = row + x * 4;
        for (int c = 0; c < 3; ++c)
          p[c] = static_cast<uint8_t>(std::lround(p[c] + (color[c] - p[c]) * coverage));
        p[3] = 255;
      }
    }
  }
}
