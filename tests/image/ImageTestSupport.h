// Shared helpers of the image decoder tests: fixture paths, file loading, pixel access and a
// watch on the largest single allocation (kept by the sanitizer's allocation hooks; without a
// sanitizer the watch reports nothing and the checks that need it are skipped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image/ImageDecoder.h"

inline std::string RealFixture(const std::string& relative) {
  return std::string(MG_TEST_FIXTURES) + "/real/" + relative;
}
inline std::string TestFixture(const std::string& name) {
  return std::string(MG_TEST_FIXTURES) + "/image/" + name;
}
inline std::u16string ToU16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct DecodeResult {
  bool ok = false;
  DecodedImage image;
  std::string error;
};

inline DecodeResult DecodePath(const std::string& path) {
  DecodeResult r;
  r.ok = DecodeImageFile(ToU16(path), r.image, &r.error);
  return r;
}
inline DecodeResult DecodeBytes(const std::vector<uint8_t>& bytes) {
  DecodeResult r;
  r.ok = DecodeImageMemory(bytes.data(), bytes.size(), r.image, &r.error);
  return r;
}

inline const uint8_t* PixelAt(const DecodedImage& image, uint32_t x, uint32_t y) {
  return image.pixels.data() + size_t{y} * image.rowPitch + size_t{x} * BytesPerPixel(image.format);
}
inline std::vector<uint8_t> PixelBytes(const DecodedImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = PixelAt(image, x, y);
  return std::vector<uint8_t>(p, p + BytesPerPixel(image.format));
}

// Largest single allocation made between Start and Stop; Available() is false without ASan.
class AllocationWatch {
 public:
  static bool Available();
  void Start();
  size_t Stop();  // bytes of the largest allocation seen
};
