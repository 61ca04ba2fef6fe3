// Refusal of damaged and oversized files: every size a file declares is bounded by what the file
// can hold before the decoder allocates for it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "tests/image/ImageTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define MG_HAVE_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MG_HAVE_ALLOCATION_HOOKS 1
#endif
#endif

namespace {
std::atomic<bool> g_watching{false};
std::atomic<size_t> g_largest{0};
}  // namespace

#ifdef MG_HAVE_ALLOCATION_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
void OnMalloc(const volatile void*, size_t size) {
  if (!g_watching.load(std::memory_order_relaxed)) return;
  size_t seen = g_largest.load(std::memory_order_relaxed);
  while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
  }
}
void OnFree(const volatile void*) {}
const bool g_hooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
}  // namespace
bool AllocationWatch::Available() { return g_hooksInstalled; }
#else
bool AllocationWatch::Available() { return false; }
#endif

void AllocationWatch::Start() {
  g_largest = 0;
  g_watching = true;
}
size_t AllocationWatch::Stop() {
  g_watching = false;
  return g_largest.load();
}

namespace {

constexpr size_t kSmallAllocation = 16u << 20;

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 24);
  b[at + 1] = static_cast<uint8_t>(v >> 16);
  b[at + 2] = static_cast<uint8_t>(v >> 8);
  b[at + 3] = static_cast<uint8_t>(v);
}
void PutLe16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  PutLe16(b, at, v & 0xFFFF);
  PutLe16(b, at + 2, v >> 16);
}

// A real PNG with its IHDR size replaced (CRC mended so that only the size is wrong).
std::vector<uint8_t> PngWithSize(uint32_t width, uint32_t height) {
  std::vector<uint8_t> b = ReadBytes(RealFixture("pngsuite/basn0g08.png"));
  PutBe32(b, 16, width);
  PutBe32(b, 20, height);
  PutBe32(b, 29, Crc32(b.data() + 12, 17));
  return b;
}

// A real baseline JPEG with its frame size replaced.
std::vector<uint8_t> JpegWithSize(uint16_t width, uint16_t height) {
  std::vector<uint8_t> b = ReadBytes(RealFixture("images/jpeg/testorig.jpg"));
  for (size_t i = 2; i + 9 < b.size(); ++i) {
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      b[i + 5] = static_cast<uint8_t>(height >> 8);
      b[i + 6] = static_cast<uint8_t>(height);
      b[i + 7] = static_cast<uint8_t>(width >> 8);
      b[i + 8] = static_cast<uint8_t>(width);
      break;
    }
  }
  return b;
}

// An 8-bit BMP with a 2-entry palette and `data` as its pixel bytes.
std::vector<uint8_t> Bmp8(int32_t width, int32_t height, uint32_t compression,
                          const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b(14 + 40 + 8, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutLe32(b, 10, 14 + 40 + 8);
  PutLe32(b, 14, 40);
  PutLe32(b, 18, static_cast<uint32_t>(width));
  PutLe32(b, 22, static_cast<uint32_t>(height));
  PutLe16(b, 26, 1);
  PutLe16(b, 28, 8);
  PutLe32(b, 30, compression);
  PutLe32(b, 46, 2);
  b[54 + 4] = 0xFF;  // palette entry 1: blue
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::vector<uint8_t> Tga(uint8_t type, uint16_t width, uint16_t height, uint8_t depth,
                         const std::vector<uint8_t>& data) {
  std::vector<uint8_t> b(18, 0);
  b[2] = type;
  PutLe16(b, 12, width);
  PutLe16(b, 14, height);
  b[16] = depth;
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A GIF whose first frame declares `width` × `height` with a few bytes of LZW data.
std::vector<uint8_t> GifWithFrame(uint16_t width, uint16_t height) {
  std::vector<uint8_t> b = {
      'G',  'I', 'F',  '8',  '9', 'a', 1,   0,   1,   0,
      0x80, 0,   0,    0,    0,   0,   255, 255, 255,     // global colour table, 2 entries
      0x2C, 0,   0,    0,    0,   0,   0,   0,   0,   0,  // image descriptor
      2,    2,   0x4C, 0x01, 0,   0x3B};
  PutLe16(b, 24, width);
  PutLe16(b, 26, height);
  return b;
}

struct OversizeCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

// Each file declares far more pixels than its bytes can describe: refused before allocating.
TEST(ImageBounds, OversizedDeclarationsAreRefusedWithoutLargeAllocations) {
  const std::vector<OversizeCase> cases = {
      {"PNG 16384x16384 with 1 KB of image data", PngWithSize(16384, 16384)},
      {"PNG wider than the cap", PngWithSize(16385, 1)},
      {"PNG 2^31-1 high", PngWithSize(1, 0x7FFFFFFF)},
      {"JPEG 16000x16000 from a 6 KB file", JpegWithSize(16000, 16000)},
      {"JPEG 65535x65535", JpegWithSize(65535, 65535)},
      {"BMP 10000x10000 uncompressed, 4 bytes", Bmp8(10000, 10000, 0, {1, 1, 1, 1})},
      {"BMP 16000x16000 RLE8, one run", Bmp8(16000, 16000, 1, {2, 1, 0, 1})},
      {"BMP top-down -2^31 high", Bmp8(4, INT32_MIN, 0, {1, 1, 1, 1})},
      {"TGA 16000x16000 RLE, one packet", Tga(10, 16000, 16000, 24, {0xFF, 1, 2, 3})},
      {"TGA 65535x65535 uncompressed", Tga(2, 65535, 65535, 24, {1, 2, 3})},
      {"GIF 16000x16000 frame", GifWithFrame(16000, 16000)},
  };
  for (const OversizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    AllocationWatch watch;
    watch.Start();
    DecodeResult r = DecodeBytes(c.bytes);
    const size_t largest = watch.Stop();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.image.pixels.empty());
    EXPECT_EQ(r.image.width, 0u);
    if (AllocationWatch::Available()) {
      EXPECT_LT(largest, kSmallAllocation);
    }
  }
}

// The bounds are not so tight that a small file describing a legitimately large flat image fails.
TEST(ImageBounds, SmallRleFileMayDescribeAModerateImage) {
  DecodeResult r = DecodeBytes(Bmp8(1000, 1000, 1, {255, 1, 0, 1}));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.image.width, 1000u);
  EXPECT_EQ(PixelBytes(r.image, 0, 999), (std::vector<uint8_t>{0, 0, 255, 255}));  // first run
  EXPECT_EQ(PixelBytes(r.image, 0, 0), (std::vector<uint8_t>{0, 0, 0, 255}));      // never reached
}

// libpng's crashers (huge ancillary chunks, bad CRCs and checksums) are refused without
// over-allocating; the file with empty ancillary chunks is an ordinary image.
TEST(ImageBounds, LibpngCrashersAreRefusedCleanly) {
  const std::string dir = RealFixture("png-extra/libpng/testpngs/crashers");
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++seen;
    AllocationWatch watch;
    watch.Start();
    DecodeResult r = DecodePath(entry.path().string());
    const size_t largest = watch.Stop();
    if (AllocationWatch::Available()) {
      EXPECT_LT(largest, kSmallAllocation);
    }
    if (name == "empty_ancillary_chunks.png") {
      EXPECT_TRUE(r.ok) << r.error;
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_FALSE(r.error.empty());
    }
  }
  EXPECT_GE(seen, 20);
}

// A file cut in half is refused by every reader (no grey fill, no partial image reported as
// success).
TEST(ImageBounds, TruncatedFilesAreRefused) {
  // (file, bytes kept; 0 = half). ctc24.tga ends in a postage stamp, so its RLE data is cut
  // shorter.
  const std::vector<std::pair<std::string, size_t>> files = {
      {RealFixture("pngsuite/basn2c08.png"), 0},
      {RealFixture("pngsuite/basi2c08.png"), 0},
      {RealFixture("images/jpeg/testorig.jpg"), 0},
      {RealFixture("collada/threejs/elf/ce.jpg"), 0},
      {RealFixture("images/bmp/rgb24.bmp"), 0},
      {RealFixture("images/tga/utc24.tga"), 0},
      {RealFixture("images/tga/ctc24.tga"), 3000},
      {TestFixture("first_frame_interlaced.gif"), 0},
  };
  for (const auto& [file, keep] : files) {
    SCOPED_TRACE(file);
    std::vector<uint8_t> bytes = ReadBytes(file);
    ASSERT_GT(bytes.size(), 40u);
    bytes.resize(keep != 0 ? keep : bytes.size() / 2);
    DecodeResult r = DecodeBytes(bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
  }
}

// Every prefix of a small file is handled (refused or decoded), never crashing or reading past
// the end (ASan checks the latter).
TEST(ImageBounds, EveryPrefixOfSmallFilesIsSafe) {
  const std::vector<std::string> files = {
      RealFixture("pngsuite/basi3p02.png"),
      TestFixture("grey.jpg"),
      TestFixture("cmyk_red.jpg"),
      TestFixture("first_frame_interlaced.gif"),
      RealFixture("images/bmp/lenient/rle_overflow.bmp"),
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> bytes = ReadBytes(file);
    for (size_t n = 0; n < bytes.size(); ++n) {
      std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      DecodeResult r = DecodeBytes(prefix);
      if (r.ok) {
        EXPECT_EQ(r.image.pixels.size(), r.image.slicePitch);
      } else {
        EXPECT_FALSE(r.error.empty());
      }
    }
  }
}

}  // namespace
