// Format facts, the content-signature dispatch and the file front end of the texture decoder.
#include "platform/image/ImageDecoder.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/FileLoad.h"
#include "platform/MemoryPolicy.h"
#include "platform/image/ImageReaders.h"

namespace {

// One row of the format table: a format, its bits per pixel and its printable name.
struct FormatInfo {
  ImageFormat format;
  uint32_t bits;
  const char* name;
};

// InfoOf indexes this table by the enum's numeric value and doesn't compare the format field, so
// row i must describe the format whose value is i. A new format needs its row at the matching
// position. Row 0 also serves as the answer for values past the end.
constexpr FormatInfo kFormats[] = {
    {ImageFormat::Unknown, 0, "Unknown"},
    {ImageFormat::R32G32B32A32_FLOAT, 128, "R32G32B32A32_FLOAT"},
    {ImageFormat::R16G16B16A16_FLOAT, 64, "R16G16B16A16_FLOAT"},
    {ImageFormat::R16G16B16A16_UNORM, 64, "R16G16B16A16_UNORM"},
    {ImageFormat::R8G8B8A8_UNORM, 32, "R8G8B8A8_UNORM"},
    {ImageFormat::B8G8R8A8_UNORM, 32, "B8G8R8A8_UNORM"},
    {ImageFormat::B8G8R8X8_UNORM, 32, "B8G8R8X8_UNORM"},
    {ImageFormat::R10G10B10_XR_BIAS_A2_UNORM, 32, "R10G10B10_XR_BIAS_A2_UNORM"},
    {ImageFormat::R10G10B10A2_UNORM, 32, "R10G10B10A2_UNORM"},
    {ImageFormat::B5G5R5A1_UNORM, 16, "B5G5R5A1_UNORM"},
    {ImageFormat::B5G6R5_UNORM, 16, "B5G6R5_UNORM"},
    {ImageFormat::R32_FLOAT, 32, "R32_FLOAT"},
    {ImageFormat::R16_FLOAT, 16, "R16_FLOAT"},
    {ImageFormat::R16_UNORM, 16, "R16_UNORM"},
    {ImageFormat::R8_UNORM, 8, "R8_UNORM"},
    {ImageFormat::A8_UNORM, 8, "A8_UNORM"},
    {ImageFormat::R1_UNORM, 1, "R1_UNORM"},
    {ImageFormat::R8G8B8A8_UNORM_SRGB, 32, "R8G8B8A8_UNORM_SRGB"},
    {ImageFormat::B8G8R8A8_UNORM_SRGB, 32, "B8G8R8A8_UNORM_SRGB"},
    {ImageFormat::B8G8R8X8_UNORM_SRGB, 32, "B8G8R8X8_UNORM_SRGB"},
};

const FormatInfo& InfoOf(ImageFormat format) {
  const auto index = static_cast<size_t>(format);
  return index < std::size(kFormats) ? kFormats[index] : kFormats[0];
}

// The size test comes first so that memcmp never reads beyond a short input.
bool StartsWith(const uint8_t* data, size_t size, const char* signature, size_t length) {
  return size >= length && std::memcmp(data, signature, length) == 0;
}

}  // namespace

uint32_t BitsPerPixel(ImageFormat format) { return InfoOf(format).bits; }

// R1_UNORM yields 1 because 1 / 8 would be 0. Sizes of 1-bit rows must therefore come from
// RowPitchOf, not from width times this value.
uint32_t BytesPerPixel(ImageFormat format) {
  const uint32_t bits = InfoOf(format).bits;
  return bits == 1 ? 1 : bits / 8;
}

// Bytes in a row, rounded up to a whole byte with no further padding: 10 pixels at 1 bit give (10
// + 7) / 8 = 2. The product is formed in 64 bits because width times 128 bits could wrap in 32.
uint32_t RowPitchOf(ImageFormat format, uint32_t width) {
  return static_cast<uint32_t>((uint64_t{width} * BitsPerPixel(format) + 7) / 8);
}

// Formats without an sRGB counterpart come back unchanged, so a 16-bit or grey PNG marked sRGB
// keeps its plain format and IsSrgb reports false for it.
ImageFormat MakeSrgb(ImageFormat format) {
  switch (format) {
    case ImageFormat::R8G8B8A8_UNORM:
      return ImageFormat::R8G8B8A8_UNORM_SRGB;
    case ImageFormat::B8G8R8A8_UNORM:
      return ImageFormat::B8G8R8A8_UNORM_SRGB;
    case ImageFormat::B8G8R8X8_UNORM:
      return ImageFormat::B8G8R8X8_UNORM_SRGB;
    default:
      return format;
  }
}

// Keep this list in step with the results of MakeSrgb.
bool IsSrgb(ImageFormat format) {
  return format == ImageFormat::R8G8B8A8_UNORM_SRGB || format == ImageFormat::B8G8R8A8_UNORM_SRGB ||
         format == ImageFormat::B8G8R8X8_UNORM_SRGB;
}

const char* ImageFormatName(ImageFormat format) { return InfoOf(format).name; }

namespace image_detail {

// Checks the size, then fills in the layout and a zeroed pixel buffer. maxPixels is the caller's
// estimate of what its input can encode; UINT64_MAX turns that check off.
bool AllocateImage(DecodedImage& out, uint64_t width, uint64_t height, ImageFormat format,
                   uint64_t maxPixels, const char* what, std::string& error) {
  if (width == 0 || height == 0) {
    error = std::string(what) + ": the image has no pixels";
    return false;
  }
  // Each side is bounded before the two are multiplied, so the products below cannot wrap.
  if (width > kMaxImageDimension || height > kMaxImageDimension) {
    error = std::string(what) + ": the image is larger than 16384 x 16384";
    return false;
  }
  if (width * height > kMaxDecodedPixels) {
    error = std::string(what) + ": the image has " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, more than the limit of " + std::to_string(kMaxDecodedPixels);
    return false;
  }
  // For an RLE TGA with 10 bytes of pixel data the caller passes 10 * 128 = 1280, so a declared
  // 100 x 100 image is refused before memory is taken.
  if (width * height > maxPixels) {
    error = std::string(what) + ": the image size is larger than the file can hold";
    return false;
  }
  out.width = static_cast<uint32_t>(width);
  out.height = static_cast<uint32_t>(height);
  out.format = format;
  out.rowPitch = RowPitchOf(format, out.width);
  const uint64_t slice = uint64_t{out.rowPitch} * out.height;
  // slicePitch has 32 bits. 16384 x 16384 at 128 bits per pixel would need 262144 * 16384 = 2^32
  // bytes, one more than fits.
  if (slice > UINT32_MAX) {
    error = std::string(what) + ": the image is too large";
    return false;
  }
  out.slicePitch = static_cast<uint32_t>(slice);
  try {
    // The zero fill matters: DecodeTga writes only alpha for pixels that index outside the colour
    // map and relies on the rest being black.
    out.pixels.assign(out.slicePitch, 0);
  } catch (const std::bad_alloc&) {
    out = DecodedImage{};
    error = std::string(what) + ": not enough memory for the image";
    return false;
  }
  return true;
}

}  // namespace image_detail

// Picks the decoder from the content alone. error may be null and is written only on failure.
bool DecodeImageMemory(const uint8_t* data, size_t size, DecodedImage& out, std::string* error,
                       WarningSink* warnings) {
  using namespace image_detail;
  out = DecodedImage{};
  std::string reason;
  bool ok = false;
  if (data == nullptr || size == 0) {
    reason = "the file is empty";
  } else if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8)) {
    // ScanChunks starts at offset 8 and subtracts it from the unsigned size, so it depends on the
    // eight signature bytes having matched.
    ok = DecodePng(data, size, out, reason, warnings);
  } else if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) {
    ok = DecodeJpeg(data, size, out, reason, warnings);
  } else if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) {
    ok = DecodeGif(data, size, out, reason, warnings);
  } else if (StartsWith(data, size, "BM", 2)) {
    ok = DecodeBmp(data, size, out, reason, warnings);
  } else if (LooksLikeTga(data, size)) {
    ok = DecodeTga(data, size, out, reason, warnings);
  } else {
    reason = "unknown image format";
  }
  if (!ok) {
    // A decoder can fail after AllocateImage has filled out, for example on truncated RLE data, so
    // the partial image is dropped here.
    out = DecodedImage{};
    if (error != nullptr) *error = reason.empty() ? "the image cannot be decoded" : reason;
  }
  return ok;
}

bool DecodeImageFile(std::u16string_view path, DecodedImage& out, std::string* error,
                     WarningSink* warnings) {
  out = DecodedImage{};
  auto fail = [&](const std::string& text) {
    if (error != nullptr) *error = text;
    return false;
  };
  RegularFile file;
  std::string reason;
  if (!OpenRegularFile(path, kMaxInputFileBytes, &file, &reason)) return fail("the file " + reason);
  // mmap rejects a length of 0, so an empty file is handled before it.
  if (file.size == 0) {
    ::close(file.descriptor);
    return fail("the file is empty");
  }
  // Mapped, not read: the decoders look at the header first, so a huge or sparse file that is
  // refused there costs only the pages that were looked at.
  const auto size = static_cast<size_t>(file.size);
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.descriptor, 0);
  // Where the file cannot be mapped, it is read whole into memory and decoded from there.
  if (mapped == MAP_FAILED) {
    std::vector<uint8_t> bytes(size);
    const bool read = ReadFileBytes(file.descriptor, bytes.data(), file.size);
    ::close(file.descriptor);
    if (!read) return fail("cannot read the file");
    return DecodeImageMemory(bytes.data(), bytes.size(), out, error, warnings);
  }
  ::close(file.descriptor);
  // The mapping outlives the closed descriptor, but must stay until decoding returns because the
  // decoders read straight from it.
  const bool ok = DecodeImageMemory(static_cast<const uint8_t*>(mapped), size, out, error, warnings);
  ::munmap(mapped, size);
  return ok;
}
