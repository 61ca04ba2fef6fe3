// PNG reader over libpng. The layout each colour type and bit depth is reported in is the table
// below: layouts the GPU can take stay as they are, the others are converted. A tRNS entry is
// honoured for every colour type that may carry one and turns the image into one with alpha.
//
// sRGB: an image is sRGB when it has an sRGB chunk (one rendering-intent byte); without one, when
// its gAMA chunk holds exactly 45455 (1/2.2). Only chunks before the image data count, and the
// values are read from the chunks themselves, not from libpng's colour-space checks, so that a
// gAMA that disagrees with the sRGB chunk does not hide it.
//
// Bounds: every chunk up to IEND must lie inside the file (libpng allocates a chunk's declared
// length before reading it); the compressed data (sum of the IDAT lengths) must be able to inflate
// to the filtered rows the header declares (deflate expands at most 1032 times); libpng is limited
// to kMaxImageDimension and to 8 MB per ancillary chunk.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/image/ImageReaders.h"

namespace image_detail {
namespace {

constexpr uint32_t kSrgbGamma = 45455;
constexpr uint64_t kDeflateMaxRatio = 1032;
constexpr png_alloc_size_t kMaxAncillaryChunk = 8u << 20;

// What the chunk list says before libpng reads anything.
struct ChunkScan {
  bool srgbChunk = false;
  bool gammaChunk = false;
  uint32_t gamma = 0;
  uint64_t idatBytes = 0;
  bool overrun = false;  // a chunk before IEND claims more bytes than the file has left
};

bool IsChunkType(const uint8_t* type) {
  for (int i = 0; i < 4; ++i) {
    const uint8_t c = type[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

ChunkScan ScanChunks(const uint8_t* data, size_t size) {
  ChunkScan scan;
  bool seenIdat = false;
  size_t at = 8;
  while (size - at >= 8) {
    const uint32_t length = ReadBe32(data + at);
    const uint8_t* type = data + at + 4;
    const size_t bodyAt = at + 8;
    const size_t available = size - bodyAt;
    const uint64_t held = length < available ? length : available;
    // Chunk types are four ASCII letters; libpng stops at anything else, and so does the scan
    // (a file of zeros after its header would otherwise be walked, and paged in, to its end).
    if (!IsChunkType(type)) break;
    if (std::memcmp(type, "IDAT", 4) == 0) {
      seenIdat = true;
      scan.idatBytes += held;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    } else if (!seenIdat && std::memcmp(type, "sRGB", 4) == 0 && length == 1 && held == 1) {
      scan.srgbChunk = true;
    } else if (!seenIdat && std::memcmp(type, "gAMA", 4) == 0 && length == 4 && held == 4) {
      scan.gammaChunk = true;
      scan.gamma = ReadBe32(data + bodyAt);
    }
    if (uint64_t{length} + 4 > available) {
      scan.overrun = true;
      break;
    }
    at = bodyAt + length + 4;
  }
  return scan;
}

// One row of the PNG mapping: the file's colour type and bit depth (0 = any), whether a tRNS
// entry is present, the GPU format reported and the libpng transforms that produce it.
enum Transform : unsigned {
  kNone = 0,
  kExpandGrey = 1u << 0,    // 2- and 4-bit grey to 8-bit
  kPaletteToRgb = 1u << 1,  // palette entries to RGB
  kTrnsToAlpha = 1u << 2,   // tRNS to an alpha channel
  kGreyToRgb = 1u << 3,
  kFillAlpha = 1u << 4,  // opaque alpha after RGB
  kBgr = 1u << 5,        // RGB order to BGR
  kSwap16 = 1u << 6,     // big-endian 16-bit samples to little-endian
};

struct PngMapping {
  int colourType;
  int bitDepth;  // 0: any depth of that colour type
  bool trns;
  ImageFormat format;
  unsigned transforms;
};

// File layout -> reported layout:
//   grey 1-bit -> 1-bit black and white (R1_UNORM); grey 2/4-bit -> 8-bit grey;
//   grey 8/16-bit -> 8/16-bit grey; grey + tRNS -> 32-bit BGRA (8-bit and less) / 64-bit RGBA;
//   RGB 8-bit -> 24-bit BGR converted to 32-bit RGBA; RGB + tRNS -> 32-bit BGRA;
//   RGB 16-bit -> 48-bit RGB converted to 64-bit RGBA; RGB 16-bit + tRNS -> 64-bit RGBA;
//   palette (any depth, with or without tRNS) -> converted to 32-bit RGBA;
//   grey + alpha 8/16-bit -> 32-bit BGRA / 64-bit RGBA; RGBA 8/16-bit -> 32-bit BGRA / 64-bit RGBA.
constexpr PngMapping kPngMappings[] = {
    {PNG_COLOR_TYPE_GRAY, 1, false, ImageFormat::R1_UNORM, kNone},
    {PNG_COLOR_TYPE_GRAY, 2, false, ImageFormat::R8_UNORM, kExpandGrey},
    {PNG_COLOR_TYPE_GRAY, 4, false, ImageFormat::R8_UNORM, kExpandGrey},
    {PNG_COLOR_TYPE_GRAY, 8, false, ImageFormat::R8_UNORM, kNone},
    {PNG_COLOR_TYPE_GRAY, 16, false, ImageFormat::R16_UNORM, kSwap16},
    {PNG_COLOR_TYPE_GRAY, 1, true, ImageFormat::B8G8R8A8_UNORM,
     kExpandGrey | kTrnsToAlpha | kGreyToRgb},
    {PNG_COLOR_TYPE_GRAY, 2, true, ImageFormat::B8G8R8A8_UNORM,
     kExpandGrey | kTrnsToAlpha | kGreyToRgb},
    {PNG_COLOR_TYPE_GRAY, 4, true, ImageFormat::B8G8R8A8_UNORM,
     kExpandGrey | kTrnsToAlpha | kGreyToRgb},
    {PNG_COLOR_TYPE_GRAY, 8, true, ImageFormat::B8G8R8A8_UNORM, kTrnsToAlpha | kGreyToRgb},
    {PNG_COLOR_TYPE_GRAY, 16, true, ImageFormat::R16G16B16A16_UNORM,
     kTrnsToAlpha | kGreyToRgb | kSwap16},
    {PNG_COLOR_TYPE_RGB, 8, false, ImageFormat::R8G8B8A8_UNORM, kFillAlpha},
    {PNG_COLOR_TYPE_RGB, 8, true, ImageFormat::B8G8R8A8_UNORM, kTrnsToAlpha | kBgr},
    {PNG_COLOR_TYPE_RGB, 16, false, ImageFormat::R16G16B16A16_UNORM, kFillAlpha | kSwap16},
    {PNG_COLOR_TYPE_RGB, 16, true, ImageFormat::R16G16B16A16_UNORM, kTrnsToAlpha | kSwap16},
    {PNG_COLOR_TYPE_PALETTE, 0, false, ImageFormat::R8G8B8A8_UNORM, kPaletteToRgb | kFillAlpha},
    {PNG_COLOR_TYPE_PALETTE, 0, true, ImageFormat::R8G8B8A8_UNORM, kPaletteToRgb | kTrnsToAlpha},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, ImageFormat::B8G8R8A8_UNORM, kGreyToRgb},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, ImageFormat::R16G16B16A16_UNORM, kGreyToRgb | kSwap16},
    {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, ImageFormat::B8G8R8A8_UNORM, kBgr},
    {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, ImageFormat::R16G16B16A16_UNORM, kSwap16},
};

const PngMapping* FindMapping(int colourType, int bitDepth, bool trns) {
  for (const PngMapping& m : kPngMappings) {
    if (m.colourType == colourType && (m.bitDepth == 0 || m.bitDepth == bitDepth) && m.trns == trns)
      return &m;
  }
  return nullptr;
}

// Everything the guarded part touches lives here, outside the frame that calls setjmp, so a
// longjmp out of libpng skips no destructor.
struct PngContext {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
  char message[160] = {};
  uint64_t idatBytes = 0;
  DecodedImage* out = nullptr;
  std::vector<png_bytep>* rows = nullptr;
  const char* failure = nullptr;  // set by the guarded part for refusals of our own
  std::string reason;             // filled by AllocateImage
  WarningSink* warnings = nullptr;
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
  std::snprintf(ctx->message, sizeof(ctx->message), "%s", message != nullptr ? message : "error");
  png_longjmp(png, 1);
}

// libpng warns about what it skips (bad ancillary chunks, CRC errors in them ...).
void OnPngWarning(png_structp png, png_const_charp message) {
  auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
  Warn(ctx->warnings, std::string("PNG: ") + (message != nullptr ? message : "warning"));
}

void ReadFromMemory(png_structp png, png_bytep target, png_size_t length) {
  auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
  if (length > ctx->size - ctx->at) png_error(png, "the file is truncated");
  std::memcpy(target, ctx->data + ctx->at, length);
  ctx->at += length;
}

// The part that may longjmp: header, checks, transforms and rows. Returns false for refusals of
// our own (ctx.failure says why).
bool ReadPngImage(png_structp png, png_infop info, PngContext& ctx) {
  png_set_sig_bytes(png, 0);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  const PngMapping* mapping = FindMapping(colourType, bitDepth, trns);
  if (mapping == nullptr) {
    ctx.failure = "PNG: unsupported colour type or bit depth";
    return false;
  }
  const uint64_t channels = png_get_channels(png, info);
  const uint64_t filteredBytes =
      uint64_t{height} * ((uint64_t{width} * channels * bitDepth + 7) / 8 + 1);
  if (filteredBytes > ctx.idatBytes * kDeflateMaxRatio + 1024) {
    ctx.failure = "PNG: the image size is larger than the file's image data can hold";
    return false;
  }

  const unsigned t = mapping->transforms;
  if (t & kExpandGrey) png_set_expand_gray_1_2_4_to_8(png);
  if (t & kPaletteToRgb) png_set_palette_to_rgb(png);
  if (t & kTrnsToAlpha) png_set_tRNS_to_alpha(png);
  if (t & kGreyToRgb) png_set_gray_to_rgb(png);
  if (t & kFillAlpha) png_set_filler(png, bitDepth == 16 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
  if (t & kBgr) png_set_bgr(png);
  if (t & kSwap16) png_set_swap(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  if (!AllocateImage(*ctx.out, width, height, mapping->format, UINT64_MAX, "PNG", ctx.reason)) {
    ctx.failure = ctx.reason.c_str();
    return false;
  }
  if (png_get_rowbytes(png, info) != ctx.out->rowPitch) {
    ctx.failure = "PNG: unexpected row size after conversion";
    return false;
  }
  ctx.rows->resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    (*ctx.rows)[y] = ctx.out->pixels.data() + size_t{y} * ctx.out->rowPitch;
  png_read_image(png, ctx.rows->data());
  return true;
}

// Holds setjmp; nothing in this frame has a destructor.
bool ReadPngGuarded(png_structp png, png_infop info, PngContext& ctx) {
  if (setjmp(png_jmpbuf(png))) return false;
  return ReadPngImage(png, info, ctx);
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               WarningSink* warnings) {
  const ChunkScan scan = ScanChunks(data, size);
  // libpng would allocate a chunk's declared length before finding the file too short for it.
  if (scan.overrun) {
    error = "PNG: a chunk runs past the end of the file";
    return false;
  }
  std::vector<png_bytep> rows;
  PngContext ctx;
  ctx.data = data;
  ctx.size = size;
  ctx.idatBytes = scan.idatBytes;
  ctx.out = &out;
  ctx.rows = &rows;
  ctx.warnings = warnings;

  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, OnPngError, OnPngWarning);
  if (png == nullptr) {
    error = "PNG: cannot start the decoder";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "PNG: cannot start the decoder";
    return false;
  }
  png_set_read_fn(png, &ctx, ReadFromMemory);
  png_set_user_limits(png, kMaxImageDimension, kMaxImageDimension);
  png_set_chunk_malloc_max(png, kMaxAncillaryChunk);

  const bool ok = ReadPngGuarded(png, info, ctx);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    if (ctx.failure != nullptr)
      error = ctx.failure;
    else
      error = std::string("PNG: ") + (ctx.message[0] != '\0' ? ctx.message : "damaged file");
    return false;
  }
  const bool srgb = scan.srgbChunk || (scan.gammaChunk && scan.gamma == kSrgbGamma);
  if (srgb) out.format = MakeSrgb(out.format);
  return true;
}

}  // namespace image_detail
