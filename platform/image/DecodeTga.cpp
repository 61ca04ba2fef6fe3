// TGA reader (types 1, 2, 3 and their RLE forms 9, 10, 11). TGA has no signature, so the file is
// taken as TGA only when no other format matched and its header is plausible. Layouts:
//   colour-mapped (15/16/24/32-bit entries) -> converted to 32-bit RGBA;
//   15-bit and 16-bit truecolour -> B5G5R5A1_UNORM (the alpha bit kept when the header declares
//   one alpha bit, else set); 24-bit BGR -> converted to 32-bit RGBA (opaque);
//   32-bit BGRA with 8 alpha bits -> B8G8R8A8_UNORM; 32-bit without alpha bits -> B8G8R8X8_UNORM;
//   an image that declares alpha bits but whose alpha values are all 0 is taken as opaque
//   (B8G8R8X8_UNORM, or the 5:5:5:1 alpha bit set), as writers that leave alpha unset intend;
//   8-bit grey -> R8_UNORM; 16-bit grey + alpha -> converted to 32-bit RGBA.
// Rows are stored bottom-up unless the descriptor says top-down; right-to-left rows are mirrored.
// TGA carries no colour-space property, so every TGA is linear.
//
// Bounds: uncompressed pixel data must be in the file; an RLE packet of 1 + pixel-size bytes
// gives at most 128 pixels, which bounds the size an RLE image may declare.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/image/ImageReaders.h"

namespace image_detail {
namespace {

constexpr size_t kHeaderBytes = 18;
constexpr uint64_t kMaxPixelsPerRlePacket = 128;

struct TgaHeader {
  uint32_t idLength, mapType, imageType, mapFirst, mapLength, mapEntryBits;
  uint32_t width, height, depth, descriptor;
};

TgaHeader ReadHeader(const uint8_t* d) {
  return {
      d[0],  d[1], d[2], ReadLe16(d + 3), ReadLe16(d + 5), d[7], ReadLe16(d + 12), ReadLe16(d + 14),
      d[16], d[17]};
}

bool IsColourMapped(uint32_t type) { return type == 1 || type == 9; }
bool IsGrey(uint32_t type) { return type == 3 || type == 11; }

size_t MapBytes(const TgaHeader& h) {
  return h.mapType == 1 ? size_t{h.mapLength} * ((h.mapEntryBits + 7) / 8) : 0;
}

// 16-bit A1R5G5B5 to 8-bit channels.
void Expand5551(uint16_t v, bool useAlpha, uint8_t* rgba) {
  auto scale = [](uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); };
  rgba[0] = scale((v >> 10) & 31);
  rgba[1] = scale((v >> 5) & 31);
  rgba[2] = scale(v & 31);
  rgba[3] = useAlpha ? ((v & 0x8000) ? 255 : 0) : 255;
}

}  // namespace

bool LooksLikeTga(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return false;
  const TgaHeader h = ReadHeader(data);
  if (h.mapType > 1 || h.width == 0 || h.height == 0 || (h.descriptor & 0xC0) != 0) return false;
  if (IsColourMapped(h.imageType)) {
    if (h.mapType != 1 || h.depth != 8 || h.mapLength == 0) return false;
    if (h.mapEntryBits != 15 && h.mapEntryBits != 16 && h.mapEntryBits != 24 &&
        h.mapEntryBits != 32)
      return false;
  } else if (h.imageType == 2 || h.imageType == 10) {
    if (h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32) return false;
  } else if (IsGrey(h.imageType)) {
    if (h.depth != 8 && h.depth != 16) return false;
  } else {
    return false;
  }
  return kHeaderBytes + h.idLength + MapBytes(h) < size;
}

bool DecodeTga(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               WarningSink* warnings) {
  if (!LooksLikeTga(data, size)) {
    error = "TGA: bad header";
    return false;
  }
  const TgaHeader h = ReadHeader(data);
  const uint32_t alphaBits = h.descriptor & 0x0F;
  const size_t mapAt = kHeaderBytes + h.idLength;
  const size_t pixelAt = mapAt + MapBytes(h);
  const size_t pixelBytes = size - pixelAt;
  const uint32_t bytesPerPixel = (h.depth + 7) / 8;
  const bool rle = h.imageType >= 9;

  ImageFormat format = ImageFormat::R8G8B8A8_UNORM;
  if (IsGrey(h.imageType) && h.depth == 8)
    format = ImageFormat::R8_UNORM;
  else if (h.imageType == 2 || h.imageType == 10) {
    if (h.depth <= 16)
      format = ImageFormat::B5G5R5A1_UNORM;
    else if (h.depth == 32)
      format = alphaBits >= 8 ? ImageFormat::B8G8R8A8_UNORM : ImageFormat::B8G8R8X8_UNORM;
  }
  const uint64_t pixels = uint64_t{h.width} * h.height;
  if (h.width > kMaxImageDimension || h.height > kMaxImageDimension) {
    error = "TGA: the image is larger than 16384 x 16384";
    return false;
  }
  if (!rle && pixels * bytesPerPixel > pixelBytes) {
    error = "TGA: the pixel data is truncated";
    return false;
  }
  const uint64_t maxPixels = rle ? uint64_t{pixelBytes} * kMaxPixelsPerRlePacket : UINT64_MAX;

  // Colour map as RGBA.
  std::vector<uint8_t> map;
  if (IsColourMapped(h.imageType)) {
    const uint32_t entryBytes = (h.mapEntryBits + 7) / 8;
    map.assign(size_t{h.mapLength} * 4, 0);
    for (uint32_t i = 0; i < h.mapLength; ++i) {
      const uint8_t* e = data + mapAt + size_t{i} * entryBytes;
      uint8_t* m = map.data() + size_t{i} * 4;
      if (entryBytes == 2) {
        Expand5551(ReadLe16(e), h.mapEntryBits == 16 && alphaBits > 0, m);
      } else {
        m[0] = e[2];
        m[1] = e[1];
        m[2] = e[0];
        m[3] = entryBytes == 4 && alphaBits > 0 ? e[3] : 255;
      }
    }
  }

  if (!AllocateImage(out, h.width, h.height, format, maxPixels, "TGA", error)) return false;

  // Raw file pixels in file order first (RLE expanded), then placed and converted.
  std::vector<uint8_t> raw;
  const uint8_t* src = data + pixelAt;
  if (rle) {
    try {
      raw.assign(pixels * bytesPerPixel, 0);
    } catch (const std::bad_alloc&) {
      error = "TGA: not enough memory for the image";
      return false;
    }
    size_t at = 0;
    uint64_t done = 0;
    while (done < pixels) {
      if (at >= pixelBytes) {
        error = "TGA: the RLE data is truncated";
        return false;
      }
      const uint8_t packet = src[at++];
      const uint64_t count = std::min<uint64_t>((packet & 0x7F) + 1u, pixels - done);
      if (packet & 0x80) {
        if (pixelBytes - at < bytesPerPixel) {
          error = "TGA: the RLE data is truncated";
          return false;
        }
        for (uint64_t i = 0; i < count; ++i)
          std::memcpy(raw.data() + (done + i) * bytesPerPixel, src + at, bytesPerPixel);
        at += bytesPerPixel;
      } else {
        const uint64_t bytes = count * bytesPerPixel;
        if (pixelBytes - at < bytes) {
          error = "TGA: the RLE data is truncated";
          return false;
        }
        std::memcpy(raw.data() + done * bytesPerPixel, src + at, bytes);
        at += bytes;
      }
      done += count;
    }
    src = raw.data();
  }

  // Many writers declare alpha bits and leave every alpha value 0; such an image is meant opaque.
  bool alphaAllZero = false;
  if (!IsColourMapped(h.imageType) && !IsGrey(h.imageType) && alphaBits > 0 &&
      (h.depth == 32 || h.depth == 16)) {
    alphaAllZero = true;
    for (uint64_t i = 0; i < pixels && alphaAllZero; ++i) {
      const uint8_t* s = src + i * bytesPerPixel;
      alphaAllZero = h.depth == 32 ? s[3] == 0 : (s[1] & 0x80) == 0;
    }
    if (alphaAllZero && format == ImageFormat::B8G8R8A8_UNORM)
      out.format = ImageFormat::B8G8R8X8_UNORM;
    if (alphaAllZero) Warn(warnings, "TGA: every alpha value is 0; the image is taken as opaque");
  }

  uint64_t pastMap = 0;
  const bool topDown = (h.descriptor & 0x20) != 0;
  const bool rightToLeft = (h.descriptor & 0x10) != 0;
  const uint32_t outBytes = BytesPerPixel(format);
  for (uint32_t fileRow = 0; fileRow < h.height; ++fileRow) {
    const uint32_t y = topDown ? fileRow : h.height - 1 - fileRow;
    uint8_t* dstRow = out.pixels.data() + size_t{y} * out.rowPitch;
    for (uint32_t fileX = 0; fileX < h.width; ++fileX) {
      const uint32_t x = rightToLeft ? h.width - 1 - fileX : fileX;
      const uint8_t* s = src + (size_t{fileRow} * h.width + fileX) * bytesPerPixel;
      uint8_t* d = dstRow + size_t{x} * outBytes;
      if (IsColourMapped(h.imageType)) {
        const uint32_t index = s[0];
        if (index >= h.mapFirst && index - h.mapFirst < h.mapLength) {
          std::memcpy(d, map.data() + size_t{index - h.mapFirst} * 4, 4);
        } else {
          d[3] = 255;
          ++pastMap;
        }
      } else if (format == ImageFormat::R8_UNORM) {
        d[0] = s[0];
      } else if (IsGrey(h.imageType)) {  // grey + alpha
        d[0] = d[1] = d[2] = s[0];
        d[3] = alphaBits > 0 ? s[1] : 255;
      } else if (format == ImageFormat::B5G5R5A1_UNORM) {
        uint16_t v = ReadLe16(s);
        if (!(h.depth == 16 && alphaBits == 1) || alphaAllZero) v |= 0x8000;
        d[0] = static_cast<uint8_t>(v);
        d[1] = static_cast<uint8_t>(v >> 8);
      } else if (h.depth == 24) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = 255;
      } else {
        std::memcpy(d, s, 4);
      }
    }
  }
  if (pastMap > 0)
    Warn(warnings, "TGA: " + std::to_string(pastMap) + " pixels index past the colour map (black)");
  return true;
}

}  // namespace image_detail
