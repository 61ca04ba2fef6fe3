// RGBA images for textures and pictures: a float canvas with a small anti-aliased rasteriser
// (coverage from 4 x 4 samples per pixel, "over" compositing) and the PNG encoder over libpng.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/make-demo-world/Common.h"

namespace demo {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// Colour from 0-255 components.
inline Rgba Rgb255(int r, int g, int b, int a = 255) {
  return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

class Canvas {
 public:
  Canvas(int width, int height, Rgba fill = {});
  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgba& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  const Rgba& At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

  // Composites `color` over every pixel by the fraction of its samples for which `inside`
  // (given pixel-space coordinates, y down) holds.
  void Fill(const std::function<bool(double, double)>& inside, Rgba color);
  void FillRoundRect(double x0, double y0, double x1, double y1, double radius, Rgba color);
  // A stroke from (x0, y0) to (x1, y1) of the given width with round caps.
  void Stroke(double x0, double y0, double x1, double y1, double width, Rgba color);
  void FillPolygon(const std::vector<V2>& points, Rgba color);

  // 8-bit RGBA (or RGB when `alpha` is false) PNG bytes.
  std::string EncodePng(bool alpha) const;

 private:
  int width_, height_;
  std::vector<Rgba> pixels_;
};

// Writes the canvas as a PNG file; false on failure.
bool WritePng(const std::string& path, const Canvas& canvas, bool alpha);

}  // namespace demo
