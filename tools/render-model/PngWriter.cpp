// PNG output over libpng: one RGB row at a time from the presented BGRA image.
#include "tools/render-model/PngWriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/WholeFileWriter.h"

namespace {

// Encodes the picture through libpng, which reports an error by jumping back here; false then.
// Nothing with a destructor lives in this frame, so the jump skips none.
bool EncodeRgbRows(png_structp png, png_infop info, std::FILE* file, const uint8_t* bgra, int width,
                   int height, int stride, uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint8_t* source = bgra + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      row[x * 3 + 0] = source[x * 4 + 2];
      row[x * 3 + 1] = source[x * 4 + 1];
      row[x * 3 + 2] = source[x * 4 + 0];
    }
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

bool WritePngFromBgra(const std::string& path, const uint8_t* bgra, int width, int height,
                      int stride, std::string* error) {
  WholeFileWriter writer(path);
  FILE* file = writer.Stream();
  if (file == nullptr) {
    if (error) *error = "cannot write " + path + ": " + writer.Error();
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    if (error) *error = "libpng could not start";
    return false;
  }
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  const bool encoded = EncodeRgbRows(png, info, file, bgra, width, height, stride, row.data());
  png_destroy_write_struct(&png, &info);
  if (!encoded) {
    if (error) *error = "libpng failed writing " + path;
    return false;
  }
  bool ok = writer.Commit();
  if (!ok && error) *error = "cannot write " + path + ": " + writer.Error();
  return ok;
}
