// Internal to mg_image: the per-format readers behind DecodeImageMemory and the helpers they share.
// Each reader fills `out` completely (size, format, pitches, pixels) or returns false with a reason
// in `error`; the caller clears `out` on failure and applies nothing else (sRGB is the reader's).
// What a reader skips or repairs goes to `warnings` (may be null).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image/ImageDecoder.h"

namespace image_detail {

bool DecodePng(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               WarningSink* warnings);
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
                WarningSink* warnings);
bool DecodeGif(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               WarningSink* warnings);
bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               WarningSink* warnings);
bool DecodeTga(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               WarningSink* warnings);

// Whether `data` starts like a TGA header that the TGA reader would try (the format has no
// signature, so it is the last one tried).
bool LooksLikeTga(const uint8_t* data, size_t size);

// Pixels any file may declare regardless of its size (formats whose data can skip or repeat,
// such as RLE deltas or progressive JPEG end-of-band runs, can legitimately be that small).
inline constexpr uint64_t kFreePixels = uint64_t{1} << 20;

// Checks the dimensions against kMaxImageDimension and against `maxPixels` (what the file's bytes
// can hold), then sizes `out` for `format` with zeroed pixels. False with a reason otherwise.
bool AllocateImage(DecodedImage& out, uint64_t width, uint64_t height, ImageFormat format,
                   uint64_t maxPixels, const char* what, std::string& error);

inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint32_t ReadBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

}  // namespace image_detail
