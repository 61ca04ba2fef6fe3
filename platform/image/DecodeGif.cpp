// GIF reader over giflib. Only the first frame is read, at its own size (the frame rectangle, not
// the logical screen), as an 8-bit palette image converted to 32-bit RGBA (R8G8B8A8_UNORM); the
// transparent index of the graphic control extension before the frame gets alpha 0, indices past
// the colour table are opaque black. GIF carries no colour-space property, so it is linear.
//
// Bounds: LZW codes are at most 12 bits and one code stands for at most 4096 pixels, so a frame
// larger than kMaxPixelsPerByte per byte of file (plus kFreePixels) is refused before allocating;
// a frame whose data ends early is refused.
#include <gif_lib.h>

#include <cstring>
#include <new>
#include <vector>

#include "platform/image/ImageReaders.h"

namespace image_detail {
namespace {

constexpr uint64_t kMaxPixelsPerByte = 2731;  // 4096 pixels per 1.5 bytes

struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t at;
};

int ReadFromMemory(GifFileType* gif, GifByteType* target, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  if (length < 0) return 0;
  size_t n = static_cast<size_t>(length);
  if (n > source->size - source->at) n = source->size - source->at;
  std::memcpy(target, source->data + source->at, n);
  source->at += n;
  return static_cast<int>(n);
}

// The first frame of an opened file; false with a reason.
bool ReadFirstFrame(GifFileType* gif, size_t fileSize, DecodedImage& out, std::string& error,
                    WarningSink* warnings) {
  int transparent = -1;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
      error = "GIF: damaged file (no frame)";
      return false;
    }
    if (record == TERMINATE_RECORD_TYPE) {
      error = "GIF: the file has no frame";
      return false;
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
        error = "GIF: damaged extension";
        return false;
      }
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
          transparent = gcb.TransparentColor;
      }
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
          error = "GIF: damaged extension";
          return false;
        }
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) {
      error = "GIF: damaged file";
      return false;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
      error = "GIF: damaged frame header";
      return false;
    }
    break;
  }

  const GifImageDesc& desc = gif->Image;
  const ColorMapObject* colours = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
  if (colours == nullptr || colours->Colors == nullptr) {
    error = "GIF: the frame has no colour table";
    return false;
  }
  if (desc.Width <= 0 || desc.Height <= 0) {
    error = "GIF: the image has no pixels";
    return false;
  }
  const uint64_t maxPixels = kFreePixels + uint64_t{fileSize} * kMaxPixelsPerByte;
  if (!AllocateImage(out, static_cast<uint64_t>(desc.Width), static_cast<uint64_t>(desc.Height),
                     ImageFormat::R8G8B8A8_UNORM, maxPixels, "GIF", error))
    return false;

  const uint32_t width = out.width;
  const uint32_t height = out.height;
  std::vector<GifPixelType> indices;
  try {
    indices.resize(size_t{width} * height);
  } catch (const std::bad_alloc&) {
    error = "GIF: not enough memory for the image";
    return false;
  }
  auto readRow = [&](uint32_t y) {
    return DGifGetLine(gif, indices.data() + size_t{y} * width, static_cast<int>(width)) == GIF_OK;
  };
  bool ok = true;
  if (desc.Interlace) {
    constexpr uint32_t kStart[4] = {0, 4, 2, 1};
    constexpr uint32_t kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4 && ok; ++pass)
      for (uint32_t y = kStart[pass]; y < height && ok; y += kStep[pass]) ok = readRow(y);
  } else {
    for (uint32_t y = 0; y < height && ok; ++y) ok = readRow(y);
  }
  if (!ok) {
    error = "GIF: the frame's image data is damaged or truncated";
    return false;
  }
  size_t pastTable = 0;
  for (size_t i = 0; i < indices.size(); ++i) {
    uint8_t* p = out.pixels.data() + i * 4;
    const int index = indices[i];
    if (index < colours->ColorCount) {
      p[0] = colours->Colors[index].Red;
      p[1] = colours->Colors[index].Green;
      p[2] = colours->Colors[index].Blue;
    } else {
      ++pastTable;
    }
    p[3] = index == transparent ? 0 : 255;
  }
  if (pastTable > 0)
    Warn(warnings, "GIF: " + std::to_string(pastTable) + " pixels index past the colour table");
  return true;
}

}  // namespace

bool DecodeGif(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               WarningSink* warnings) {
  GifSource source{data, size, 0};
  int code = 0;
  GifFileType* gif = DGifOpen(&source, ReadFromMemory, &code);
  if (gif == nullptr) {
    const char* text = GifErrorString(code);
    error = std::string("GIF: ") + (text != nullptr ? text : "cannot read the file");
    return false;
  }
  const bool ok = ReadFirstFrame(gif, size, out, error, warnings);
  DGifCloseFile(gif, &code);
  return ok;
}

}  // namespace image_detail
