// Feeds arbitrary bytes to DecodeImageMemory. A decoded image must be self-consistent; a refused
// one must come back empty with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/image/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedImage image;
  std::string error;
  WarningSink warnings;
  if (DecodeImageMemory(data, size, image, &error, &warnings)) {
    if (image.width == 0 || image.height == 0 || image.width > kMaxImageDimension ||
        image.height > kMaxImageDimension ||
        image.rowPitch != RowPitchOf(image.format, image.width) ||
        image.slicePitch != uint64_t{image.rowPitch} * image.height ||
        image.pixels.size() != image.slicePitch)
      std::abort();
    // Touch the pixels so uninitialised or out-of-bounds buffers show up.
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < image.pixels.size(); i += 4093) sink = sink ^ image.pixels[i];
  } else if (error.empty() || !image.pixels.empty() || image.width != 0) {
    std::abort();
  }
  return 0;
}
