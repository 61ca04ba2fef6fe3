// Texture image decoder: turns a PNG, JPEG, BMP, TGA or GIF file into the pixels of its first frame
// in one of the GPU formats below, the way the imaging component of the original tool reports them.
//
// The file's own pixel layout is kept when a GPU format matches it (8-bit grey stays R8_UNORM,
// 16-bit grey stays R16_UNORM, 32-bit BGRA stays B8G8R8A8_UNORM ...); any other layout is converted
// while decoding (palettes and 24-bit RGB become R8G8B8A8_UNORM, 2- and 4-bit grey become R8_UNORM,
// 48-bit RGB becomes R16G16B16A16_UNORM ...). An image that declares sRGB content gets the _SRGB
// variant of R8G8B8A8_UNORM, B8G8R8A8_UNORM or B8G8R8X8_UNORM; every other format is taken as
// linear. The per-format tables are in ImageDecoder.cpp and its format readers.
//
// Multi-byte channels are stored little-endian, as the GPU reads them. Rows are tightly packed:
// rowPitch = width × bytes per pixel (R1_UNORM: (width + 7) / 8 bytes, the first pixel in the most
// significant bit, 1 = white); slicePitch = rowPitch × height.
//
// Safety: sizes taken from a file are bounded by what the file can hold, by kMaxImageDimension
// and by the pixel budget of the memory policy (platform/MemoryPolicy.h), before anything is
// allocated; damaged files are refused with an error text. Only regular files are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Warnings.h"

// GPU formats of decoded images. The renderer's format table follows this order: append only.
enum class ImageFormat : uint8_t {
  Unknown = 0,
  R32G32B32A32_FLOAT,
  R16G16B16A16_FLOAT,
  R16G16B16A16_UNORM,
  R8G8B8A8_UNORM,
  B8G8R8A8_UNORM,
  B8G8R8X8_UNORM,
  R10G10B10_XR_BIAS_A2_UNORM,
  R10G10B10A2_UNORM,
  B5G5R5A1_UNORM,
  B5G6R5_UNORM,
  R32_FLOAT,
  R16_FLOAT,
  R16_UNORM,
  R8_UNORM,
  A8_UNORM,
  R1_UNORM,
  R8G8B8A8_UNORM_SRGB,
  B8G8R8A8_UNORM_SRGB,
  B8G8R8X8_UNORM_SRGB,
};

// Largest width or height the decoder accepts.
inline constexpr uint32_t kMaxImageDimension = 16384;

// Bytes per pixel of `format`; for R1_UNORM the number of bits (1). 0 for Unknown.
uint32_t BytesPerPixel(ImageFormat format);

// Bits per pixel of `format` (R1_UNORM: 1, R8G8B8A8_UNORM: 32). 0 for Unknown.
uint32_t BitsPerPixel(ImageFormat format);

// Bytes of one tightly packed row of `width` pixels (R1_UNORM rounds up to whole bytes).
uint32_t RowPitchOf(ImageFormat format, uint32_t width);

// The sRGB variant of R8G8B8A8_UNORM, B8G8R8A8_UNORM and B8G8R8X8_UNORM; any other format
// unchanged.
ImageFormat MakeSrgb(ImageFormat format);

// Whether `format` is one of the three _SRGB variants.
bool IsSrgb(ImageFormat format);

// The enumerator's name ("R8G8B8A8_UNORM"), "Unknown" for Unknown.
const char* ImageFormatName(ImageFormat format);

// One decoded image (the file's first frame). Array size is always 1.
struct DecodedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  ImageFormat format = ImageFormat::Unknown;
  uint32_t rowPitch = 0;        // bytes per row
  uint32_t slicePitch = 0;      // bytes of the whole image (rowPitch × height)
  std::vector<uint8_t> pixels;  // slicePitch bytes
};

// Decodes the file at `path` (UTF-16, "\" or "/" as separator). On failure returns false, leaves
// `out` empty and, when `error` is given, stores a text naming the reason ("cannot open the file",
// "PNG: ...", "the file is a folder"). A folder, a pipe or device, an empty file or an unknown
// format fails. What was skipped or repaired in
// a damaged but decodable file (clipped RLE runs, bad ancillary chunks ...) goes to `warnings`.
bool DecodeImageFile(std::u16string_view path, DecodedImage& out, std::string* error = nullptr,
                     WarningSink* warnings = nullptr);

// Decodes an image held in memory; the format is told by the content (PNG, JPEG, GIF and BMP by
// their signatures, TGA by a plausible header when none of those matches), never by a file name.
// Failure as for DecodeImageFile.
bool DecodeImageMemory(const uint8_t* data, size_t size, DecodedImage& out,
                       std::string* error = nullptr, WarningSink* warnings = nullptr);
