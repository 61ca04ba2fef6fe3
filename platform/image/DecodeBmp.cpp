// BMP reader (Windows 3.x to V5 headers and the OS/2 1.x header). Layouts:
//   1-, 2-, 4- and 8-bit palette, uncompressed or RLE4/RLE8 -> converted to 32-bit RGBA (opaque);
//   16-bit 5:5:5 (no masks, or those masks) -> converted to 16-bit BGRA 5:5:5:1 (alpha bit 1);
//   16-bit 5:5:5:1 masks -> B5G5R5A1_UNORM; 16-bit 5:6:5 masks -> B5G6R5_UNORM;
//   24-bit BGR -> converted to 32-bit RGBA; 32-bit BGR (no masks, or 8:8:8 masks without alpha)
//   -> B8G8R8X8_UNORM as stored; 32-bit 8:8:8:8 masks with alpha -> B8G8R8A8_UNORM;
//   32-bit 10:10:10 masks -> converted to 32-bit RGBA 10:10:10:2; any other valid masks ->
//   converted to 32-bit RGBA (channels scaled to 8 bits, opaque without an alpha mask).
// Bottom-up and top-down rows are both read; RLE runs that leave the bitmap are clipped, pixels
// an RLE stream never reaches stay palette entry 0, palette indices past the palette are black.
// OS/2 2.x Huffman and RLE24, embedded JPEG/PNG and planes other than 1 are refused.
//
// sRGB: the colour-space property the texture rule asks for is not something a BMP reports (the
// BMP decoder of the original tool exposes no metadata, V4/V5 LCS_sRGB included), so BMP images
// are always linear; the same file thus samples the same as it did there.
//
// Bounds: uncompressed pixel data must be in the file; an RLE bitmap may declare at most
// kFreePixels plus kMaxPixelsPerByte per byte of its data.
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "platform/image/ImageReaders.h"

namespace image_detail {
namespace {

constexpr uint64_t kMaxPixelsPerByte = 1024;
constexpr uint32_t kCompressRgb = 0, kCompressRle8 = 1, kCompressRle4 = 2, kCompressBitfields = 3,
                   kCompressAlphaBitfields = 6;

struct Masks {
  uint32_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Masks&) const = default;
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

struct BmpHeader {
  uint32_t pixelOffset = 0;
  uint32_t headerSize = 0;
  int64_t width = 0;
  int64_t height = 0;  // positive: bottom-up
  uint32_t planes = 1;
  uint32_t bpp = 0;
  uint32_t compression = kCompressRgb;
  uint32_t coloursUsed = 0;
  Masks masks;
  bool hasMasks = false;
  size_t paletteAt = 0;
  uint32_t paletteEntrySize = 4;
};

bool ReadHeader(const uint8_t* data, size_t size, BmpHeader& h, std::string& error) {
  if (size < 18) {
    error = "BMP: the file is truncated";
    return false;
  }
  h.pixelOffset = ReadLe32(data + 10);
  h.headerSize = ReadLe32(data + 14);
  if (h.headerSize < 12 || size - 14 < h.headerSize) {
    error = "BMP: bad or truncated header";
    return false;
  }
  const uint8_t* p = data + 14;
  if (h.headerSize == 12) {
    h.width = ReadLe16(p + 4);
    h.height = static_cast<int16_t>(ReadLe16(p + 6));
    h.planes = ReadLe16(p + 8);
    h.bpp = ReadLe16(p + 10);
    h.paletteAt = 14 + 12;
    h.paletteEntrySize = 3;
    return true;
  }
  if (h.headerSize < 16) {
    error = "BMP: bad header size";
    return false;
  }
  h.width = static_cast<int32_t>(ReadLe32(p + 4));
  h.height = static_cast<int32_t>(ReadLe32(p + 8));
  h.planes = ReadLe16(p + 12);
  h.bpp = ReadLe16(p + 14);
  if (h.headerSize >= 20) h.compression = ReadLe32(p + 16);
  if (h.headerSize >= 36) h.coloursUsed = ReadLe32(p + 32);
  // OS/2 2.x headers (16 to 64 bytes other than the Windows sizes) number their compressions
  // differently: 3 is Huffman and 4 is RLE24, both refused.
  const bool os2 =
      h.headerSize != 40 && h.headerSize != 52 && h.headerSize != 56 && h.headerSize < 108;
  if (os2 && h.compression >= kCompressBitfields) {
    error = "BMP: OS/2 Huffman or RLE24 compression is not supported";
    return false;
  }
  size_t after = 14 + size_t{h.headerSize};
  if (h.compression == kCompressBitfields || h.compression == kCompressAlphaBitfields) {
    h.hasMasks = true;
    const bool alpha = h.compression == kCompressAlphaBitfields;
    if (h.headerSize >= 52) {
      h.masks = {ReadLe32(p + 40), ReadLe32(p + 44), ReadLe32(p + 48), 0};
      if (h.headerSize >= 56) h.masks.a = ReadLe32(p + 52);
    } else {
      const size_t maskBytes = alpha ? 16 : 12;
      if (size - after < maskBytes) {
        error = "BMP: the colour masks are truncated";
        return false;
      }
      h.masks = {ReadLe32(data + after), ReadLe32(data + after + 4), ReadLe32(data + after + 8), 0};
      if (alpha) h.masks.a = ReadLe32(data + after + 12);
      after += maskBytes;
    }
  }
  h.paletteAt = after;
  return true;
}

// One channel of a bit mask: where it is and how wide.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint64_t max = 0;
  uint8_t Scale(uint32_t pixel, uint8_t absent) const {
    if (mask == 0) return absent;
    // 64-bit: a channel may be up to 32 bits wide.
    const uint64_t value = (pixel & mask) >> shift;
    return static_cast<uint8_t>((value * 255u + max / 2) / max);
  }
};

bool MakeChannel(uint32_t mask, Channel& c) {
  c.mask = mask;
  if (mask == 0) return true;
  c.shift = std::countr_zero(mask);
  const uint32_t bits = mask >> c.shift;
  if ((bits & (bits + 1)) != 0) return false;  // not contiguous
  c.max = bits;
  return true;
}

bool ReadPalette(const uint8_t* data, size_t size, const BmpHeader& h, std::vector<Rgb>& palette,
                 WarningSink* warnings) {
  const uint32_t full = 1u << h.bpp;
  uint32_t count = h.coloursUsed == 0 || h.coloursUsed > full ? full : h.coloursUsed;
  if (h.coloursUsed > full) Warn(warnings, "BMP: the palette size is too large; clamped");
  if (h.paletteAt > size) return false;
  const size_t fit = (size - h.paletteAt) / h.paletteEntrySize;
  if (count > fit) count = static_cast<uint32_t>(fit);
  if (count == 0) return false;
  palette.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = data + h.paletteAt + size_t{i} * h.paletteEntrySize;
    palette[i] = {e[2], e[1], e[0]};
  }
  return true;
}

// RLE4/RLE8 into one palette index per pixel (rows in file order, bottom-up). Tells what it
// skipped.
void DecodeRle(const uint8_t* src, size_t size, bool rle4, uint32_t width, uint32_t height,
               std::vector<uint8_t>& indices, WarningSink* warnings) {
  size_t at = 0;
  uint64_t x = 0, y = 0;  // deltas may move far past the bitmap; writes there are dropped
  uint64_t clipped = 0;
  bool endMarker = false;
  auto put = [&](uint8_t index) {
    if (x < width && y < height)
      indices[size_t{y} * width + x] = index;
    else
      ++clipped;
    ++x;
  };
  while (size - at >= 2 && y < height) {
    const uint8_t count = src[at], value = src[at + 1];
    at += 2;
    if (count > 0) {
      for (uint32_t i = 0; i < count; ++i)
        put(rle4 ? static_cast<uint8_t>((i & 1) ? value & 0x0F : value >> 4) : value);
    } else if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      endMarker = true;
      break;
    } else if (value == 2) {  // delta
      if (size - at < 2) break;
      x += src[at];
      y += src[at + 1];
      at += 2;
    } else {  // absolute run of `value` pixels, padded to 16 bits
      const size_t bytes = rle4 ? (value + 1u) / 2 : value;
      if (size - at < bytes) break;
      for (uint32_t i = 0; i < value; ++i) {
        const uint8_t b = src[at + (rle4 ? i / 2 : i)];
        put(rle4 ? static_cast<uint8_t>((i & 1) ? b & 0x0F : b >> 4) : b);
      }
      const size_t padded = (bytes + 1) & ~size_t{1};
      at += padded < size - at ? padded : size - at;
    }
  }
  if (clipped > 0)
    Warn(warnings, "BMP: " + std::to_string(clipped) + " RLE pixels outside the bitmap skipped");
  if (!endMarker && y < height) Warn(warnings, "BMP: the RLE data ends before the bitmap does");
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               WarningSink* warnings) {
  BmpHeader h;
  if (!ReadHeader(data, size, h, error)) return false;
  if (h.planes != 1) {
    error = "BMP: the planes field is not 1";
    return false;
  }
  if (h.width <= 0 || h.height == 0) {
    error = "BMP: the image has no pixels";
    return false;
  }
  const bool topDown = h.height < 0;
  const uint64_t width = static_cast<uint64_t>(h.width);
  const uint64_t height = static_cast<uint64_t>(topDown ? -h.height : h.height);
  const bool rle = h.compression == kCompressRle8 || h.compression == kCompressRle4;
  const bool indexed = h.bpp == 1 || h.bpp == 2 || h.bpp == 4 || h.bpp == 8;
  if (rle && (topDown || h.bpp != (h.compression == kCompressRle8 ? 8u : 4u))) {
    error = "BMP: bad RLE bitmap";
    return false;
  }
  if (!rle && h.compression != kCompressRgb && !(h.hasMasks && (h.bpp == 16 || h.bpp == 32))) {
    error = "BMP: unsupported compression";
    return false;
  }
  if (!indexed && h.bpp != 16 && h.bpp != 24 && h.bpp != 32) {
    error = "BMP: unsupported bit depth";
    return false;
  }
  if (h.pixelOffset >= size) {
    error = "BMP: the pixel data is missing";
    return false;
  }
  const uint8_t* pixelData = data + h.pixelOffset;
  const size_t pixelBytes = size - h.pixelOffset;
  const uint64_t stride = (width * h.bpp + 31) / 32 * 4;
  if (!rle &&
      (width > kMaxImageDimension || height > kMaxImageDimension || stride * height > pixelBytes)) {
    error = width > kMaxImageDimension || height > kMaxImageDimension
                ? "BMP: the image is larger than 16384 x 16384"
                : "BMP: the pixel data is truncated";
    return false;
  }
  const uint64_t maxPixels =
      rle ? kFreePixels + uint64_t{pixelBytes} * kMaxPixelsPerByte : UINT64_MAX;

  std::vector<Rgb> palette;
  if (indexed) {
    if (!ReadPalette(data, size, h, palette, warnings)) {
      error = "BMP: the palette is missing";
      return false;
    }
  }

  // Layout from bit depth and masks.
  Masks masks = h.masks;
  if (!h.hasMasks && h.bpp == 16) masks = {0x7C00, 0x03E0, 0x001F, 0};
  if (!h.hasMasks && h.bpp == 32) masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  const uint32_t depthMask = h.bpp == 32 ? 0xFFFFFFFFu : 0xFFFFu;
  ImageFormat format = ImageFormat::R8G8B8A8_UNORM;
  enum class Kind { Indexed, Bgr24, Copy16, Set5551Alpha, Copy32, Pack1010102, Generic } kind;
  if (indexed) {
    kind = Kind::Indexed;
  } else if (h.bpp == 24) {
    kind = Kind::Bgr24;
  } else if (h.bpp == 16 && masks == Masks{0xF800, 0x07E0, 0x001F, 0}) {
    kind = Kind::Copy16;
    format = ImageFormat::B5G6R5_UNORM;
  } else if (h.bpp == 16 && masks == Masks{0x7C00, 0x03E0, 0x001F, 0x8000}) {
    kind = Kind::Copy16;
    format = ImageFormat::B5G5R5A1_UNORM;
  } else if (h.bpp == 16 && masks == Masks{0x7C00, 0x03E0, 0x001F, 0}) {
    kind = Kind::Set5551Alpha;
    format = ImageFormat::B5G5R5A1_UNORM;
  } else if (h.bpp == 32 && masks == Masks{0x00FF0000, 0x0000FF00, 0x000000FF, 0}) {
    kind = Kind::Copy32;
    format = ImageFormat::B8G8R8X8_UNORM;
  } else if (h.bpp == 32 && masks == Masks{0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}) {
    kind = Kind::Copy32;
    format = ImageFormat::B8G8R8A8_UNORM;
  } else if (h.bpp == 32 && masks == Masks{0x3FF00000, 0x000FFC00, 0x000003FF, 0}) {
    kind = Kind::Pack1010102;
    format = ImageFormat::R10G10B10A2_UNORM;
  } else {
    kind = Kind::Generic;
  }
  Channel cr, cg, cb, ca;
  if (kind == Kind::Generic) {
    const uint32_t all[4] = {masks.r, masks.g, masks.b, masks.a};
    bool valid = MakeChannel(masks.r, cr) && MakeChannel(masks.g, cg) && MakeChannel(masks.b, cb) &&
                 MakeChannel(masks.a, ca);
    for (int i = 0; i < 4 && valid; ++i) {
      if ((all[i] & ~depthMask) != 0) valid = false;
      for (int j = i + 1; j < 4 && valid; ++j) valid = (all[i] & all[j]) == 0;
    }
    if (!valid || (masks.r | masks.g | masks.b) == 0) {
      error = "BMP: bad colour masks";
      return false;
    }
  }

  if (!AllocateImage(out, width, height, format, maxPixels, "BMP", error)) return false;
  const uint32_t w = out.width;
  const uint32_t rows = out.height;

  std::vector<uint8_t> rleIndices;
  if (rle) {
    try {
      rleIndices.assign(size_t{w} * rows, 0);
    } catch (const std::bad_alloc&) {
      error = "BMP: not enough memory for the image";
      return false;
    }
    DecodeRle(pixelData, pixelBytes, h.compression == kCompressRle4, w, rows, rleIndices, warnings);
  }
  uint64_t pastPalette = 0;
  for (uint32_t fileRow = 0; fileRow < rows; ++fileRow) {
    const uint32_t y = topDown ? fileRow : rows - 1 - fileRow;
    uint8_t* dst = out.pixels.data() + size_t{y} * out.rowPitch;
    const uint8_t* src = rle ? nullptr : pixelData + fileRow * stride;
    for (uint32_t x = 0; x < w; ++x) {
      switch (kind) {
        case Kind::Indexed: {
          uint32_t index;
          if (rle) {
            index = rleIndices[size_t{fileRow} * w + x];
          } else {
            const uint64_t bit = uint64_t{x} * h.bpp;
            const uint8_t byte = src[bit / 8];
            index = (byte >> (8 - h.bpp - bit % 8)) & ((1u << h.bpp) - 1);
          }
          uint8_t* p = dst + size_t{x} * 4;
          if (index < palette.size()) {
            p[0] = palette[index].r;
            p[1] = palette[index].g;
            p[2] = palette[index].b;
          } else {
            ++pastPalette;
          }
          p[3] = 255;
          break;
        }
        case Kind::Bgr24: {
          const uint8_t* s = src + size_t{x} * 3;
          uint8_t* p = dst + size_t{x} * 4;
          p[0] = s[2];
          p[1] = s[1];
          p[2] = s[0];
          p[3] = 255;
          break;
        }
        case Kind::Copy16:
          std::memcpy(dst + size_t{x} * 2, src + size_t{x} * 2, 2);
          break;
        case Kind::Set5551Alpha: {
          const uint16_t v = static_cast<uint16_t>(ReadLe16(src + size_t{x} * 2) | 0x8000);
          dst[size_t{x} * 2] = static_cast<uint8_t>(v);
          dst[size_t{x} * 2 + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case Kind::Copy32:
          std::memcpy(dst + size_t{x} * 4, src + size_t{x} * 4, 4);
          break;
        case Kind::Pack1010102: {
          const uint32_t v = ReadLe32(src + size_t{x} * 4);
          const uint32_t r = (v >> 20) & 0x3FF, g = (v >> 10) & 0x3FF, b = v & 0x3FF;
          const uint32_t packed = r | (g << 10) | (b << 20) | (3u << 30);
          std::memcpy(dst + size_t{x} * 4, &packed, 4);  // little-endian host
          break;
        }
        case Kind::Generic: {
          const uint32_t v =
              h.bpp == 32 ? ReadLe32(src + size_t{x} * 4) : ReadLe16(src + size_t{x} * 2);
          uint8_t* p = dst + size_t{x} * 4;
          p[0] = cr.Scale(v, 0);
          p[1] = cg.Scale(v, 0);
          p[2] = cb.Scale(v, 0);
          p[3] = ca.Scale(v, 255);
          break;
        }
      }
    }
  }
  if (pastPalette > 0)
    Warn(warnings,
         "BMP: " + std::to_string(pastPalette) + " pixels index past the palette (black)");
  return true;
}

}  // namespace image_detail
