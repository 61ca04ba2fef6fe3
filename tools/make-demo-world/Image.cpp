// Anti-aliased filling and PNG encoding.
#include "tools/make-demo-world/Image.h"

#include <png.h>

#include <algorithm>

namespace demo {

namespace {
// Draws shapes on a float canvas and encodes the result as PNG in memory. Each shape method only
// supplies an inside test in pixel coordinates; Fill does the sampling and blending for all of
// them, so later shapes cover earlier ones. Colours are stored with straight alpha, not multiplied
// by it, and become bytes only in EncodePng. The constant below gives 4 x 4 = 16 samples, so
// coverage moves in steps of 1/16 and the cost of a fill grows with its square.
constexpr int kSamples = 4;  // per axis and pixel
}

// The cast comes first so that the product is computed in size_t and not in int.
Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

void Canvas::Fill(const std::function<bool(double, double)>& inside, Rgba c) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at the centres of the sub-cells: 0.125, 0.375, 0.625 and 0.875 within the
          // pixel.
          if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
        }
      }
      if (hits == 0) continue;
      // Coverage scales the alpha: an opaque colour with 8 of 16 hits is blended at 0.5.
      double a = c.a * hits / (kSamples * kSamples);
      Rgba& d = At(x, y);
      double outA = a + d.a * (1 - a);
      // A fully transparent result would divide by zero below.
      if (outA <= 0) continue;
      // Dividing by the new alpha returns to straight colour. At 0.5 over an empty pixel this is
      // c.r * 0.5 / 0.5, so an edge keeps its full colour and gets no dark fringe.
      d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
      d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
      d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
      d.a = outA;
    }
  }
}

void Canvas::FillRoundRect(double x0, double y0, double x1, double y1, double radius, Rgba color) {
  Fill(
      [=](double x, double y) {
        if (x < x0 || x > x1 || y < y0 || y > y1) return false;
        // The nearest point of the rectangle shrunk by the radius, which should be at most half
        // the shorter side. With a 10 x 10 box at the origin and radius 2, the sample (0.5, 0.5)
        // maps to (2, 2) at squared distance 4.5, above 4, and is cut from the corner.
        double cx = Clamp(x, x0 + radius, x1 - radius);
        double cy = Clamp(y, y0 + radius, y1 - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
      },
      color);
}

void Canvas::Stroke(double x0, double y0, double x1, double y1, double width, Rgba color) {
  double dx = x1 - x0, dy = y1 - y0;
  double len2 = dx * dx + dy * dy;
  double r = width * 0.5;
  Fill(
      [=](double x, double y) {
        // Position of the nearest point along the segment, held to its ends, which makes the caps
        // round. A segment of zero length uses t = 0 and draws a dot.
        double t = len2 > 0 ? Clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0, 1.0) : 0.0;
        double px = x0 + dx * t - x, py = y0 + dy * t - y;
        return px * px + py * py <= r * r;
      },
      color);
}

void Canvas::FillPolygon(const std::vector<V2>& pts, Rgba color) {
  Fill(
      [&pts](double x, double y) {
        bool in = false;
        // Even-odd rule: each edge crossed to the right of the sample flips the state, so doubly
        // covered areas are left empty. j trails i and starts at the last point, which closes the
        // outline. The test on y comes first and also rules out a zero divisor for level edges.
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
          if ((pts[i].y > y) != (pts[j].y > y) &&
              x < (pts[j].x - pts[i].x) * (y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x) {
            in = !in;
          }
        }
        return in;
      },
      color);
}

namespace {

// libpng calls this with each piece of output; the io pointer is the string given to
// png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// The string needs no flushing, but with a null callback libpng would fall back to its default,
// which treats the io pointer as a FILE.
void NoFlush(png_structp) {}

std::uint8_t Byte(double v) {
  return static_cast<std::uint8_t>(std::lround(Clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

std::string Canvas::EncodePng(bool alpha) const {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return out;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return out;
  }
  int channels = alpha ? 4 : 3;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(width_) * height_ * channels);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Rgba& p = At(x, y);
      std::uint8_t* d = &rows[(static_cast<std::size_t>(y) * width_ + x) * channels];
      d[0] = Byte(p.r);
      d[1] = Byte(p.g);
      d[2] = Byte(p.b);
      if (alpha) d[3] = Byte(p.a);
    }
  }
  // libpng reports errors by jumping back to this point. The string and the pixel rows are built
  // before it, so the jump skips no destructor, and the fresh empty string drops partly written
  // output.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, width_, height_, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height_; ++y) {
    png_write_row(png, &rows[static_cast<std::size_t>(y) * width_ * channels]);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool WritePng(const std::string& path, const Canvas& canvas, bool alpha) {
  std::string bytes = canvas.EncodePng(alpha);
  // An empty string is how EncodePng signals failure, so no file is written then.
  return !bytes.empty() && WriteWholeFile(path, bytes);
}

}  // namespace demo
