// JPEG reader over libjpeg-turbo. Layouts: greyscale -> 8-bit grey (R8_UNORM); colour (YCbCr or
// RGB) -> 24-bit BGR, converted to 32-bit RGBA (R8G8B8A8_UNORM, opaque); CMYK and YCCK -> 32-bit
// CMYK, converted to 32-bit RGBA. 12-bit samples are not supported and are refused.
//
// sRGB: a JPEG declares sRGB content through its colour-space property, which JPEG files carry in
// the EXIF ColorSpace tag (0xA001 in the EXIF sub-IFD of the APP1 "Exif" segment; 1 = sRGB,
// 0xFFFF = uncalibrated) or, without EXIF, in an XMP packet's exif:ColorSpace. A JFIF header or an
// embedded ICC profile alone says nothing about it, so such files are linear.
//
// Bounds: dimensions are limited to kMaxImageDimension and to kFreePixels plus
// kMaxPixelsPerByte per byte of file (progressive end-of-band runs let a small file describe a
// large flat image, so the bound is generous, not exact); more than kMaxScans scans, a file that
// ends before its image data does, and libjpeg's own errors refuse the file. libjpeg's memory
// use is capped at kMaxDecoderMemory.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/image/ImageReaders.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

namespace image_detail {
namespace {

constexpr uint64_t kMaxPixelsPerByte = 1024;
constexpr int kMaxScans = 1000;
constexpr long kMaxDecoderMemory = 1L << 30;
constexpr uint16_t kExifColorSpaceTag = 0xA001;
constexpr uint16_t kExifIfdTag = 0x8769;
constexpr uint16_t kTiffShort = 3;

// A bounds-checked view of a TIFF structure inside an EXIF segment.
struct TiffView {
  const uint8_t* data;
  size_t size;
  bool bigEndian;

  bool Read16(size_t at, uint16_t& value) const {
    if (at > size || size - at < 2) return false;
    value = bigEndian ? static_cast<uint16_t>((data[at] << 8) | data[at + 1]) : ReadLe16(data + at);
    return true;
  }
  bool Read32(size_t at, uint32_t& value) const {
    if (at > size || size - at < 4) return false;
    value = bigEndian ? ReadBe32(data + at) : ReadLe32(data + at);
    return true;
  }
  // Finds `tag` in the IFD at `ifd`; gives the offset of its 12-byte entry.
  bool FindTag(uint32_t ifd, uint16_t tag, size_t& entry) const {
    uint16_t count = 0;
    if (!Read16(ifd, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = size_t{ifd} + 2 + size_t{i} * 12;
      uint16_t entryTag = 0;
      if (!Read16(at, entryTag)) return false;
      if (entryTag == tag) {
        entry = at;
        return true;
      }
    }
    return false;
  }
};

// The EXIF ColorSpace value of an APP1 segment; false when the segment has none.
bool ExifColorSpace(const uint8_t* data, size_t size, uint16_t& colorSpace) {
  if (size < 6 || std::memcmp(data, "Exif\0\0", 6) != 0) return false;
  TiffView tiff{data + 6, size - 6, false};
  if (tiff.size < 8) return false;
  if (std::memcmp(tiff.data, "MM", 2) == 0)
    tiff.bigEndian = true;
  else if (std::memcmp(tiff.data, "II", 2) != 0)
    return false;
  uint32_t ifd0 = 0;
  uint32_t exifIfd = 0;
  size_t entry = 0;
  if (!tiff.Read32(4, ifd0) || !tiff.FindTag(ifd0, kExifIfdTag, entry)) return false;
  if (!tiff.Read32(entry + 8, exifIfd) || !tiff.FindTag(exifIfd, kExifColorSpaceTag, entry))
    return false;
  uint16_t type = 0;
  uint32_t count = 0;
  if (!tiff.Read16(entry + 2, type) || !tiff.Read32(entry + 4, count)) return false;
  if (type != kTiffShort || count != 1) return false;
  return tiff.Read16(entry + 8, colorSpace);
}

// The exif:ColorSpace value of an XMP packet (attribute or element form).
bool XmpColorSpace(const uint8_t* data, size_t size, uint16_t& colorSpace) {
  constexpr std::string_view kXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
  const std::string_view packet(reinterpret_cast<const char*>(data), size);
  if (packet.substr(0, kXmpHeader.size()) != kXmpHeader) return false;
  const size_t at = packet.find("exif:ColorSpace");
  if (at == std::string_view::npos) return false;
  size_t pos = at + 15;
  while (pos < packet.size() && (packet[pos] == '=' || packet[pos] == '"' || packet[pos] == '\'' ||
                                 packet[pos] == '>' || packet[pos] == ' '))
    ++pos;
  uint32_t value = 0;
  size_t digits = 0;
  while (pos < packet.size() && digits < 6 && packet[pos] >= '0' && packet[pos] <= '9') {
    value = value * 10 + static_cast<uint32_t>(packet[pos++] - '0');
    ++digits;
  }
  if (digits == 0 || value > 0xFFFF) return false;
  colorSpace = static_cast<uint16_t>(value);
  return true;
}

bool DeclaresSrgb(j_decompress_ptr cinfo) {
  uint16_t colorSpace = 0;
  bool found = false;
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr && !found; m = m->next) {
    if (m->marker == JPEG_APP0 + 1) found = ExifColorSpace(m->data, m->data_length, colorSpace);
  }
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr && !found; m = m->next) {
    if (m->marker == JPEG_APP0 + 1) found = XmpColorSpace(m->data, m->data_length, colorSpace);
  }
  return found && colorSpace == 1;
}

// Everything the guarded part touches, outside the frame that calls setjmp.
struct JpegContext {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errorManager;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  bool created = false;
  char message[JMSG_LENGTH_MAX] = {};
  const uint8_t* data = nullptr;
  size_t size = 0;
  DecodedImage* out = nullptr;
  std::string reason;  // refusals of our own
  WarningSink* warnings = nullptr;
  int warningsGiven = 0;
};

JpegContext* ContextOf(j_common_ptr cinfo) { return static_cast<JpegContext*>(cinfo->client_data); }

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
  JpegContext* ctx = ContextOf(cinfo);
  (*cinfo->err->format_message)(cinfo, ctx->message);
  std::longjmp(ctx->jump, 1);
}

// The warning saying the file ended early refuses the file: the decoder would fill the rest with
// grey, describing pixels the file does not hold. Other corrupt-data warnings are passed on (the
// first few; one damaged segment can raise many).
constexpr int kMaxJpegWarnings = 10;

void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level != -1) return;  // trace messages
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) OnJpegError(cinfo);
  JpegContext* ctx = ContextOf(cinfo);
  if (ctx->warnings == nullptr || ctx->warningsGiven >= kMaxJpegWarnings) return;
  ++ctx->warningsGiven;
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  Warn(ctx->warnings, std::string("JPEG: ") + text);
}

void OnJpegProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
      JpegContext* ctx = ContextOf(cinfo);
      std::snprintf(ctx->message, sizeof(ctx->message), "too many scans");
      std::longjmp(ctx->jump, 1);
    }
  }
}

// The part that may longjmp. False for refusals of our own (ctx.reason says why).
bool ReadJpegImage(JpegContext& ctx) {
  j_decompress_ptr cinfo = &ctx.cinfo;
  jpeg_create_decompress(cinfo);
  ctx.created = true;
  cinfo->client_data = &ctx;
  cinfo->progress = &ctx.progress;
  cinfo->mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(cinfo, ctx.data, static_cast<unsigned long>(ctx.size));
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);

  ImageFormat format = ImageFormat::R8G8B8A8_UNORM;
  bool cmyk = false;
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo->out_color_space = JCS_GRAYSCALE;
      format = ImageFormat::R8_UNORM;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo->out_color_space = JCS_CMYK;
      cmyk = true;
      break;
    default:
      cinfo->out_color_space = JCS_EXT_RGBA;
      break;
  }
  const uint64_t maxPixels = kFreePixels + uint64_t{ctx.size} * kMaxPixelsPerByte;
  if (!AllocateImage(*ctx.out, cinfo->image_width, cinfo->image_height, format, maxPixels, "JPEG",
                     ctx.reason))
    return false;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_width != ctx.out->width || cinfo->output_height != ctx.out->height ||
      static_cast<uint32_t>(cinfo->output_components) != BytesPerPixel(format)) {
    ctx.reason = "JPEG: unexpected output layout";
    return false;
  }
  uint8_t* pixels = ctx.out->pixels.data();
  const uint32_t pitch = ctx.out->rowPitch;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = pixels + size_t{cinfo->output_scanline} * pitch;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  if (cmyk) {
    // Adobe writes CMYK inverted (0 = full ink); plain CMYK files store ink amounts.
    const bool inverted = cinfo->saw_Adobe_marker != 0;
    for (size_t i = 0; i < ctx.out->pixels.size(); i += 4) {
      uint8_t* p = pixels + i;
      unsigned c = p[0], m = p[1], y = p[2], k = p[3];
      if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
      }
      p[0] = static_cast<uint8_t>((c * k + 127) / 255);
      p[1] = static_cast<uint8_t>((m * k + 127) / 255);
      p[2] = static_cast<uint8_t>((y * k + 127) / 255);
      p[3] = 255;
    }
  }
  if (format == ImageFormat::R8G8B8A8_UNORM && DeclaresSrgb(cinfo))
    ctx.out->format = MakeSrgb(format);
  jpeg_abort_decompress(cinfo);
  return true;
}

// Holds setjmp; nothing in this frame has a destructor.
bool ReadJpegGuarded(JpegContext& ctx) {
  if (setjmp(ctx.jump)) return false;
  return ReadJpegImage(ctx);
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
                WarningSink* warnings) {
  auto ctx = std::make_unique<JpegContext>();
  std::memset(&ctx->cinfo, 0, sizeof(ctx->cinfo));
  ctx->cinfo.err = jpeg_std_error(&ctx->errorManager);
  ctx->errorManager.error_exit = OnJpegError;
  ctx->errorManager.emit_message = OnJpegMessage;
  ctx->progress = jpeg_progress_mgr{};
  ctx->progress.progress_monitor = OnJpegProgress;
  ctx->cinfo.client_data = ctx.get();
  ctx->data = data;
  ctx->size = size;
  ctx->out = &out;
  ctx->warnings = warnings;
  const bool ok = ReadJpegGuarded(*ctx);
  if (ctx->created) jpeg_destroy_decompress(&ctx->cinfo);
  if (!ok) {
    if (!ctx->reason.empty())
      error = ctx->reason;
    else
      error = std::string("JPEG: ") + (ctx->message[0] != '\0' ? ctx->message : "damaged file");
  }
  return ok;
}

}  // namespace image_detail
