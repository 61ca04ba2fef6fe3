// Decoding of real files into the GPU formats: the layout each file type is reported in, the
// sRGB rule, pixel values where a wrong conversion would show, and the file front end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>

#include "tests/image/ImageTestSupport.h"

namespace {

using F = ImageFormat;
using Bytes = std::vector<uint8_t>;

// --- PngSuite -------------------------------------------------------------------------------
// File names say colour type (the digit after the interlace letter) and bit depth (the last two
// digits);
// the README says which carry a tRNS chunk and which have other sizes.

const std::set<std::string> kPngSuiteWithTrns = {"tbbn0g04", "tbbn2c16", "tbbn3p08", "tbgn2c16",
                                                 "tbgn3p08", "tbrn2c08", "tbwn0g16", "tbwn3p08",
                                                 "tbyn3p08", "tm3n3p02", "tp1n3p08"};

// The layout the imaging component reports for a PNG of that colour type and depth.
ImageFormat ExpectedPngFormat(int colourType, int depth, bool trns) {
  // The cases are PNG's colour types: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with
  // alpha. A tRNS chunk adds transparency, so grey and RGB images that carry one need a layout
  // with an alpha channel.
  switch (colourType) {
    case 0:
      if (trns) return depth == 16 ? F::R16G16B16A16_UNORM : F::B8G8R8A8_UNORM;
      // Grey without tRNS keeps a single channel. Depth 1 stays packed and depth 16 stays 16 bits
      // wide, while depths 2 and 4 are widened to a byte and share R8 with depth 8.
      return depth == 1 ? F::R1_UNORM : depth == 16 ? F::R16_UNORM : F::R8_UNORM;
    case 2:
      if (depth == 16) return F::R16G16B16A16_UNORM;
      // Both layouts take four bytes, but the channel order differs: RGB with tRNS is expected as
      // BGRA, RGB without it as RGBA with an opaque alpha.
      return trns ? F::B8G8R8A8_UNORM : F::R8G8B8A8_UNORM;
    case 3:
      // Neither the index depth nor a tRNS chunk matters here, since palette entries are expanded
      // to RGBA either way.
      return F::R8G8B8A8_UNORM;
    case 4:
    case 6:
      return depth == 16 ? F::R16G16B16A16_UNORM : F::B8G8R8A8_UNORM;
    default:
      return F::Unknown;
  }
}

// Reads the expected size from the stem. The default is 32x32; s05n3p01 gives 5x5, a cdf stem
// 8x32, a cdh stem 32x8 and a cds stem 8x8.
void ExpectedPngSuiteSize(const std::string& stem, uint32_t& w, uint32_t& h) {
  w = h = 32;
  // The digit test keeps std::stoul away from stems that begin with s but carry no number, where
  // it would throw. The cast is needed because std::isdigit is undefined for negative char values.
  if (stem[0] == 's' && std::isdigit(static_cast<unsigned char>(stem[1])))
    w = h = std::stoul(stem.substr(1, 2));
  if (stem.rfind("cdf", 0) == 0) w = 8;
  if (stem.rfind("cdh", 0) == 0) h = 8;
  if (stem.rfind("cds", 0) == 0) w = h = 8;
}

TEST(PngSuite, EveryImageHasTheExpectedFormatAndSize) {
  const std::string dir = RealFixture("pngsuite");
  int decoded = 0, refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // PngSuite.png does not follow the naming scheme, so the digit positions used below would mean
    // nothing for it.
    if (entry.path().extension() != ".png" || name == "PngSuite.png") continue;
    const std::string stem = entry.path().stem().string();
    SCOPED_TRACE(name);
    DecodeResult r = DecodePath(entry.path().string());
    // Handled before the name is taken apart: for these files the test is that the decoder
    // refuses, gives a reason and leaves no pixels behind.
    if (stem[0] == 'x') {  // corrupt files
      EXPECT_FALSE(r.ok);
      EXPECT_FALSE(r.error.empty());
      EXPECT_TRUE(r.image.pixels.empty());
      ++refused;
      continue;
    }
    ASSERT_TRUE(r.ok) << r.error;
    ++decoded;
    // Position 4 holds the colour type and positions 6 and 7 the depth: basn2c16 gives 2 and 16,
    // and s05n3p01 gives 3 and 1. The stem must be at least eight characters long.
    const int colourType = stem[4] - '0';
    const int depth = std::stoi(stem.substr(6, 2));
    uint32_t w, h;
    ExpectedPngSuiteSize(stem, w, h);
    // Comparing names makes a failure print readable formats. The std::string on one side makes
    // this a comparison of text and not of two pointers.
    EXPECT_EQ(ImageFormatName(r.image.format),
              std::string(ImageFormatName(
                  ExpectedPngFormat(colourType, depth, kPngSuiteWithTrns.count(stem) > 0))));
    EXPECT_EQ(r.image.width, w);
    EXPECT_EQ(r.image.height, h);
    // Rows carry no padding beyond what RowPitchOf reports, and the buffer is exactly one slice
    // long.
    EXPECT_EQ(r.image.rowPitch, RowPitchOf(r.image.format, w));
    EXPECT_EQ(r.image.slicePitch, r.image.rowPitch * h);
    EXPECT_EQ(r.image.pixels.size(), r.image.slicePitch);
  }
  // Exact totals, because a loop over a folder with missing files would otherwise pass without a
  // word. Adding a PNG to the folder means changing one of these numbers.
  EXPECT_EQ(decoded, 160);
  EXPECT_EQ(refused, 14);
}

// Adam7 images decode to exactly the pixels of their non-interlaced twins.
TEST(PngSuite, InterlacedImagesEqualTheirNonInterlacedTwins) {
  // A lambda called on the spot fills the list, which lets `pairs` itself stay const.
  const std::vector<std::pair<std::string, std::string>> pairs = [] {
    std::vector<std::pair<std::string, std::string>> p;
    for (const char* s : {"0g01", "0g02", "0g04", "0g08", "0g16", "2c08", "2c16", "3p01", "3p02",
                          "3p04", "3p08", "4a08", "4a16", "6a08", "6a16"})
      p.emplace_back(std::string("pngsuite/basi") + s + ".png",
                     std::string("pngsuite/basn") + s + ".png");
    // Small sizes matter for Adam7 because some of its passes are then empty: a 1x1 image has
    // pixels in the first pass only, and a reader must not expect data for the other six.
    for (const char* s : {"s01", "s02", "s03", "s04", "s05", "s06", "s07", "s08", "s09", "s32",
                          "s33", "s34", "s35", "s36", "s37", "s38", "s39", "s40"}) {
      // The depth in the name depends on the size: s01 to s04 are 3p01, s05 to s09 are 3p02, and
      // s32 onwards are 3p04. Comparing as strings works because the numbers all have two digits,
      // and the std::string wrapper avoids comparing addresses.
      const std::string kind = std::string(s) < "s05"   ? "3p01"
                               : std::string(s) < "s32" ? "3p02"
                                                        : "3p04";
      p.emplace_back(std::string("pngsuite/") + s + "i" + kind + ".png",
                     std::string("pngsuite/") + s + "n" + kind + ".png");
    }
    // In this folder the twin's name differs by a leading i: ibasn0g08.png belongs to
    // basn0g08.png.
    for (const char* s :
         {"basn0g08", "basn0g16", "basn2c08", "basn2c16", "basn3p08", "basn4a08", "basn4a16",
          "basn6a08", "basn6a16", "ftbbn2c16", "ftbbn3p08", "ftbwn0g16"})
      p.emplace_back(std::string("png-extra/libpng/pngsuite/i") + s + ".png",
                     std::string("png-extra/libpng/pngsuite/") + s + ".png");
    return p;
  }();
  for (const auto& [interlaced, plain] : pairs) {
    SCOPED_TRACE(interlaced);
    DecodeResult a = DecodePath(RealFixture(interlaced));
    DecodeResult b = DecodePath(RealFixture(plain));
    // Both must succeed before the comparison, since two failed decodes would have equal, empty
    // pixel buffers.
    ASSERT_TRUE(a.ok) << a.error;
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(a.image.format, b.image.format);
    EXPECT_TRUE(a.image.pixels == b.image.pixels);
  }
}

// One pixel to look up. The PNG test resolves `file` inside pngsuite, the test of the other
// formats against the root of the real fixtures.
struct PixelCase {
  const char* file;
  uint32_t x, y;
  // The length follows from the format: one byte for R8, two for R16 or 5:6:5, four or eight for
  // the others. A decode into a layout of another pixel size therefore fails the comparison as
  // well.
  Bytes expected;  // bytes of the pixel in the decoded format
};

// Reference values from an independent decoder; they catch byte order (BGRA, little-endian
// 16-bit), palette + tRNS, grey scaling and bit packing faults.
TEST(PngSuite, PixelValuesMatchTheReference) {
  // Low-depth grey is spread over 0 to 255: a 2-bit 1 becomes 85 and a 2 becomes 170 (steps of 255
  // / 3), a 4-bit 14 becomes 238 and a 9 becomes 153 (steps of 17). In the 16-bit rows each pair
  // is one channel, low byte first, so 0xDE, 0x7B reads as 0x7BDE, and the 0xFF, 0xFF of an RGB
  // file is the added opaque alpha.
  const std::vector<PixelCase> cases = {
      {"basn0g16.png", 16, 16, {0x00, 0xB0}},  // 45056, little-endian
      {"basn0g16.png", 31, 31, {0xFF, 0x00}},  // 255
      {"basn2c16.png", 16, 16, {0xDE, 0x7B, 0xDE, 0x7B, 0x42, 0x08, 0xFF, 0xFF}},
      {"basn6a16.png", 16, 16, {0, 0, 0, 0, 0xFF, 0xFF, 0xBD, 0xF7}},
      {"basn6a08.png", 16, 16, {0, 255, 4, 131}},  // BGRA of (4,255,0,131)
      {"basn4a08.png", 16, 16, {123, 123, 123, 131}},
      {"basn0g02.png", 5, 0, {85}},
      {"basn0g02.png", 31, 31, {170}},
      {"basn0g04.png", 31, 31, {238}},
      {"basn3p02.png", 5, 0, {255, 0, 0, 255}},
      {"basn3p02.png", 0, 5, {0, 255, 0, 255}},
      {"tbbn3p08.png", 0, 0, {255, 255, 255, 0}},  // palette entry made transparent
      {"tbbn3p08.png", 16, 16, {158, 158, 158, 255}},
      {"tbrn2c08.png", 0, 0, {255, 255, 255, 0}},  // RGB + tRNS colour
      {"tbrn2c08.png", 16, 16, {158, 158, 158, 255}},
      {"tbbn0g04.png", 0, 0, {255, 255, 255, 0}},  // grey + tRNS value
      {"tbbn0g04.png", 16, 16, {153, 153, 153, 255}},
      {"basn2c08.png", 0, 0, {255, 255, 255, 255}},  // 24-bit RGB gets opaque alpha
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    DecodeResult r = DecodePath(RealFixture(std::string("pngsuite/") + c.file));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(PixelBytes(r.image, c.x, c.y), c.expected);
  }
}

// 1-bit grey stays packed: most significant bit first, 1 = white, rows padded to whole bytes.
TEST(PngSuite, OneBitGreyStaysPacked) {
  DecodeResult r = DecodePath(RealFixture("png-extra/libpng/testpngs/gray-1.png"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.image.format, F::R1_UNORM);
  EXPECT_EQ(r.image.width, 2u);
  // Two pixels need two bits, and the row is still a whole byte.
  EXPECT_EQ(r.image.rowPitch, 1u);
  DecodeResult wide = DecodePath(RealFixture("pngsuite/basn0g01.png"));
  ASSERT_TRUE(wide.ok) << wide.error;
  // 32 pixels at one bit each give 32 / 8 = 4 bytes.
  EXPECT_EQ(wide.image.rowPitch, 4u);
  // Rows are read directly because PixelAt steps a whole byte per pixel for R1, which does not
  // match eight pixels packed into each byte.
  auto row = [&](uint32_t y) {
    const uint8_t* p = wide.image.pixels.data() + size_t{y} * 4;
    return Bytes(p, p + 4);
  };
  // 31 white pixels and a black one at the right edge: the last pixel is the lowest bit of the
  // last byte. With the bit order reversed that byte would read 0x7F instead of 0xFE.
  EXPECT_EQ(row(0), (Bytes{0xFF, 0xFF, 0xFF, 0xFE}));
  // 15 white pixels followed by 17 black ones.
  EXPECT_EQ(row(16), (Bytes{0xFF, 0xFE, 0x00, 0x00}));
  EXPECT_EQ(row(31), (Bytes{0x00, 0x00, 0x00, 0x00}));
}

// --- sRGB rule ------------------------------------------------------------------------------

struct SrgbCase {
  std::string path;
  ImageFormat expected;
};

TEST(SrgbRule, FollowsTheChunksAndTheColourSpaceProperty) {
  const std::string t = "png-extra/libpng/testpngs/";
  // gAMA stores the gamma times 100000, so 45455 stands for 1/2.2. Its neighbour 45454 is expected
  // to stay plain UNORM, which pins the rule to the exact value and leaves no room for a
  // tolerance. Formats without an sRGB variant, such as R8, R1 and R16G16B16A16, stay as they are
  // even when the file has an sRGB chunk.
  const std::vector<SrgbCase> cases = {
      {RealFixture(t + "rgb-8.png"), F::R8G8B8A8_UNORM},
      {RealFixture(t + "rgb-8-sRGB.png"), F::R8G8B8A8_UNORM_SRGB},
      {RealFixture(t + "rgb-8-1.8.png"), F::R8G8B8A8_UNORM},     // gAMA 1/1.8
      {RealFixture(t + "rgb-8-linear.png"), F::R8G8B8A8_UNORM},  // gAMA 1.0
      {RealFixture(t + "rgb-alpha-8-sRGB.png"), F::B8G8R8A8_UNORM_SRGB},
      {RealFixture(t + "rgb-8-sRGB-tRNS.png"), F::B8G8R8A8_UNORM_SRGB},
      {RealFixture(t + "palette-4-sRGB.png"), F::R8G8B8A8_UNORM_SRGB},
      {RealFixture(t + "gray-8-sRGB.png"), F::R8_UNORM},  // no sRGB variant
      {RealFixture(t + "rgb-16-sRGB.png"), F::R16G16B16A16_UNORM},
      {RealFixture(t + "gray-1-sRGB.png"), F::R1_UNORM},
      {TestFixture("gamma45455.png"), F::R8G8B8A8_UNORM_SRGB},  // 1/2.2 without sRGB chunk
      {TestFixture("gamma45454.png"), F::R8G8B8A8_UNORM},
      {TestFixture("srgb_gamma100000.png"), F::R8G8B8A8_UNORM_SRGB},  // the sRGB chunk wins
      {TestFixture("gamma45455_after_idat.png"), F::R8G8B8A8_UNORM},  // misplaced chunk
      {RealFixture("collada/khronos-cts/collada/library_images/image/image_1_load/fullRed.png"),
       F::R8G8B8A8_UNORM_SRGB},
      // JPEG: the EXIF ColorSpace tag (1 = sRGB, 0xFFFF = uncalibrated); JFIF alone says nothing.
      {RealFixture("collada/khronos-cts-ctf2007/Textures/Texture_1.jpg"), F::R8G8B8A8_UNORM_SRGB},
      {RealFixture("collada/threejs/stormtrooper/Stormtrooper_D.jpg"), F::R8G8B8A8_UNORM_SRGB},
      {RealFixture("collada/threejs/elf/ce.jpg"), F::R8G8B8A8_UNORM},
      {RealFixture("images/jpeg/testorig.jpg"), F::R8G8B8A8_UNORM},
  };
  for (const SrgbCase& c : cases) {
    SCOPED_TRACE(c.path);
    DecodeResult r = DecodePath(c.path);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_STREQ(ImageFormatName(r.image.format), ImageFormatName(c.expected));
  }
}

// The sRGB variant changes only the format, never the stored values.
TEST(SrgbRule, SrgbFilesKeepTheirValues) {
  DecodeResult plain = DecodePath(RealFixture("png-extra/libpng/testpngs/rgb-8.png"));
  DecodeResult srgb = DecodePath(RealFixture("png-extra/libpng/testpngs/rgb-8-sRGB.png"));
  // Without this check two failed decodes would compare as equal.
  ASSERT_TRUE(plain.ok && srgb.ok);
  EXPECT_TRUE(plain.image.pixels == srgb.image.pixels);
}

TEST(SrgbRule, EveryLibpngTestImageDecodes) {
  int count = 0;
  // The folders are named one by one because directory_iterator does not descend. That keeps
  // testpngs/crashers out, whose files are mostly expected to fail.
  for (const char* sub : {"testpngs", "testpngs/badpal", "testpngs/png-3", "pngsuite"}) {
    for (const auto& entry : std::filesystem::directory_iterator(
             RealFixture(std::string("png-extra/libpng/") + sub))) {
      if (entry.path().extension() != ".png") continue;
      SCOPED_TRACE(entry.path().string());
      DecodeResult r = DecodePath(entry.path().string());
      // EXPECT rather than ASSERT, so one bad file does not hide the results of those after it.
      EXPECT_TRUE(r.ok) << r.error;
      ++count;
    }
  }
  // Guards against folders that exist but hold few images, for which the loop would succeed with
  // little checked.
  EXPECT_GT(count, 150);
}

// --- Other formats --------------------------------------------------------------------------

struct FileCase {
  std::string path;
  bool decodes;
  // For a file that must be refused, the format and size are placeholders: the loop moves on
  // before comparing them.
  ImageFormat format;
  uint32_t width, height;
};

TEST(OtherFormats, RealFilesDecodeOrAreRefused) {
  const std::string b = "images/bmp/", j = "images/jpeg/", t = "images/tga/";
  // Equal depth does not mean equal layout. rgb32.bmp keeps its stored order as B8G8R8X8, while
  // rgb32bf.bmp is converted to RGBA. The lenient group shows which damage is tolerated: a wrong
  // palette size or faulty RLE data still decodes, a wrong plane count does not. README.ijg is
  // plain text and stands for a file that is no image.
  const std::vector<FileCase> cases = {
      {RealFixture(b + "pal2.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "pal4rle.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "pal4rlecut.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "pal8badindex.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "pal8os2-sz.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "pal8rle.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "pal8v4.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "pal8v5.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "rgb16.bmp"), true, F::B5G5R5A1_UNORM, 127, 64},
      {RealFixture(b + "rgb16-565.bmp"), true, F::B5G6R5_UNORM, 127, 64},
      {RealFixture(b + "rgb24.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "rgb32.bmp"), true, F::B8G8R8X8_UNORM, 127, 64},
      {RealFixture(b + "rgb32bf.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "rgba32.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "rgba32abf.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "rgb24rle24.bmp"), false, F::Unknown, 0, 0},
      {RealFixture(b + "lenient/badpalettesize.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "lenient/badplanes.bmp"), false, F::Unknown, 0, 0},
      {RealFixture(b + "lenient/badrle.bmp"), true, F::R8G8B8A8_UNORM, 127, 64},
      {RealFixture(b + "lenient/rle_overflow.bmp"), true, F::R8G8B8A8_UNORM, 2, 2},
      {RealFixture(j + "testorig.jpg"), true, F::R8G8B8A8_UNORM, 227, 149},
      {RealFixture(j + "testimgint.jpg"), true, F::R8G8B8A8_UNORM, 227, 149},
      {RealFixture(j + "testimgari.jpg"), true, F::R8G8B8A8_UNORM, 227, 149},
      {RealFixture(j + "monkey12.jpg"), false, F::Unknown, 0, 0},
      {RealFixture(t + "cbw8.tga"), true, F::R8_UNORM, 128, 128},
      {RealFixture(t + "ubw8.tga"), true, F::R8_UNORM, 128, 128},
      {RealFixture(t + "ccm8.tga"), true, F::R8G8B8A8_UNORM, 128, 128},
      {RealFixture(t + "ucm8.tga"), true, F::R8G8B8A8_UNORM, 128, 128},
      {RealFixture(t + "ctc24.tga"), true, F::R8G8B8A8_UNORM, 128, 128},
      {RealFixture(t + "utc24.tga"), true, F::R8G8B8A8_UNORM, 128, 128},
      {RealFixture(t + "utc16.tga"), true, F::B5G5R5A1_UNORM, 128, 128},
      {RealFixture(t + "utc32.tga"), true, F::B8G8R8X8_UNORM, 128, 128},
      {RealFixture("collada/assimp/Collada/duckCM.tga"), true, F::R8G8B8A8_UNORM, 512, 512},
      {RealFixture("collada/assimp/X/top.tga"), true, F::R8G8B8A8_UNORM, 256, 256},
      {RealFixture("collada/khronos-cts-ctf2007/Textures/BMPTestTexture.bmp"), true,
       F::R8G8B8A8_UNORM, 256, 256},
      {RealFixture("collada/khronos-cts-ctf2007/Textures/PNGTestTexture.png"), true,
       F::R8G8B8A8_UNORM, 256, 256},
      {RealFixture("collada/threejs/elf/Body_tex_003.jpg"), true, F::R8G8B8A8_UNORM, 1024, 1024},
      {RealFixture("collada/assimp/LWO/LWO2/MappingModes/earthCylindric.jpg"), true,
       F::R8G8B8A8_UNORM, 2048, 1024},
      {TestFixture("grey.jpg"), true, F::R8_UNORM, 8, 8},
      {TestFixture("cmyk_red.jpg"), true, F::R8G8B8A8_UNORM, 8, 8},
      {TestFixture("first_frame_interlaced.gif"), true, F::R8G8B8A8_UNORM, 3, 9},
      {RealFixture(j + "README.ijg"), false, F::Unknown, 0, 0},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.path);
    DecodeResult r = DecodePath(c.path);
    // Compares against the expectation in both directions, so a file that should be refused but
    // decodes fails here too.
    ASSERT_EQ(r.ok, c.decodes) << r.error;
    if (!c.decodes) {
      EXPECT_FALSE(r.error.empty());
      EXPECT_TRUE(r.image.pixels.empty());
      continue;
    }
    EXPECT_STREQ(ImageFormatName(r.image.format), ImageFormatName(c.format));
    EXPECT_EQ(r.image.width, c.width);
    EXPECT_EQ(r.image.height, c.height);
    // Widening to size_t first keeps the product from being computed in 32 bits.
    EXPECT_EQ(r.image.pixels.size(), size_t{r.image.rowPitch} * c.height);
  }
}

// Files of one picture stored in different ways decode to the same pixels: RLE against
// uncompressed, bottom-up against top-down, OS/2 against V4/V5 headers, an oversized palette count.
TEST(OtherFormats, DifferentEncodingsOfOnePictureAgree) {
  // The first file of a group is the yardstick for the rest, so agreement with it means the whole
  // group agrees. A file that decodes to another format cannot join a group, even if it shows the
  // same picture.
  const std::vector<std::vector<std::string>> groups = {
      {"images/tga/utc24.tga", "images/tga/ctc24.tga", "images/tga/ucm8.tga",
       "images/tga/ccm8.tga"},
      {"images/tga/ubw8.tga", "images/tga/cbw8.tga"},
      {"images/bmp/pal8v4.bmp", "images/bmp/pal8v5.bmp", "images/bmp/pal8os2-sz.bmp",
       "images/bmp/pal8rle.bmp", "images/bmp/lenient/badpalettesize.bmp"},
      {"images/bmp/rgb24.bmp", "images/bmp/rgb32bf.bmp"},
      {"images/bmp/rgba32.bmp", "images/bmp/rgba32abf.bmp"},
  };
  for (const auto& group : groups) {
    DecodeResult first = DecodePath(RealFixture(group[0]));
    ASSERT_TRUE(first.ok) << first.error;
    for (size_t i = 1; i < group.size(); ++i) {
      SCOPED_TRACE(group[0] + " vs " + group[i]);
      DecodeResult other = DecodePath(RealFixture(group[i]));
      ASSERT_TRUE(other.ok) << other.error;
      // Formats are compared first, because equal bytes in two layouts would be different colours.
      ASSERT_EQ(other.image.format, first.image.format);
      EXPECT_TRUE(other.image.pixels == first.image.pixels);
    }
  }
}

TEST(OtherFormats, PixelValuesMatchTheReference) {
  // The 16-bit pixels are stored low byte first: 0x00, 0xF8 is 0xF800, the five red bits of 5:6:5;
  // 0x00, 0xFC is 0xFC00, red 0x7C00 plus the alpha bit 0x8000; 0xE0, 0x83 is 0x83E0, green 0x03E0
  // plus that same alpha bit. The rgb24 and rgb32 entries at 100,60 are one colour in RGBA and in
  // BGRX order.
  const std::vector<PixelCase> cases = {
      {"images/bmp/rgb24.bmp", 0, 0, {255, 0, 0, 255}},  // bottom-up rows, BGR to RGBA
      {"images/bmp/rgb24.bmp", 100, 60, {99, 99, 103, 255}},
      {"images/bmp/rgb32.bmp", 100, 60, {103, 99, 99, 0}},  // B8G8R8X8 kept as stored
      {"images/bmp/pal8v4.bmp", 100, 60, {102, 128, 102, 255}},
      {"images/bmp/rgba32.bmp", 27, 21, {0, 255, 0, 0}},  // alpha from the alpha mask
      {"images/bmp/rgba32.bmp", 40, 20, {0, 0, 0, 255}},
      {"images/bmp/rgb16-565.bmp", 0, 0, {0x00, 0xF8}},  // red in 5:6:5
      {"images/bmp/rgb16.bmp", 0, 0, {0x00, 0xFC}},      // red in 5:5:5, alpha bit set
      {"images/tga/utc24.tga", 0, 0, {255, 0, 0, 255}},  // bottom-up TGA rows
      {"images/tga/utc24.tga", 40, 20, {0, 255, 0, 255}},
      {"images/tga/ubw8.tga", 40, 20, {149}},
      {"images/tga/utc16.tga", 40, 20, {0xE0, 0x83}},  // green, made opaque
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
    DecodeResult r = DecodePath(RealFixture(c.file));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(PixelBytes(r.image, c.x, c.y), c.expected);
  }
}

// A one-pixel BMP with colour masks, in a 40-byte header (masks after it) or a V4 header.
Bytes MaskedBmp(uint16_t bpp, uint32_t compression, uint32_t headerSize,
                const std::vector<uint32_t>& masks, uint32_t pixel) {
  // The fields are appended strictly in file order, so moving a put call shifts everything behind
  // it.
  Bytes b;
  // Appends the low `bytes` bytes of v, lowest first: put(40, 4) writes 40, 0, 0, 0.
  auto put = [&b](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  // With a 40-byte header the masks are extra data between header and pixels, while larger headers
  // contain them. Three masks therefore put the pixels at 14 + 40 + 12 = 66, and a V4 header puts
  // them at 14 + 108 = 122.
  const uint32_t maskBytes = headerSize == 40 ? static_cast<uint32_t>(masks.size()) * 4 : 0;
  const uint32_t offset = 14 + headerSize + maskBytes;
  b = {'B', 'M'};
  put(offset + 4, 4);
  put(0, 4);
  put(offset, 4);
  put(headerSize, 4);
  put(1, 4);  // width
  put(1, 4);  // height
  put(1, 2);
  put(bpp, 2);
  put(compression, 4);
  // Five zero fields complete the first 40 bytes of the header. The masks then start at byte 54 in
  // both variants, which is also where a V4 header keeps them.
  for (int i = 0; i < 5; ++i) put(0, 4);
  for (uint32_t m : masks) put(m, 4);
  // Fills the rest of a V4 header with zeros. After a 40-byte header the masks already end at
  // `offset`, so nothing is added.
  b.resize(offset, 0);
  // A 16-bit pixel sits in the low half: 0x001F is written as 1F 00 00 00, the last two bytes
  // being row padding.
  put(pixel, 4);  // one row: the pixel, padded to 4 bytes
  return b;
}

struct MaskCase {
  const char* what;
  Bytes file;
  ImageFormat format;
  Bytes expected;
};

TEST(OtherFormats, BmpColourMasksDecideTheLayout) {
  // In the first case red is 1023, green 512 and blue 1. Repacked with red lowest and alpha 3 on
  // top that is 0xC01803FF, stored as FF 03 18 C0. The 4:4:4 pixel 0x0807 has red 8 and blue 7,
  // which scale by 17 to 136 and 119. The wide channels check that scaling to 8 bits does not
  // overflow: 0x80000000 times 255 does not fit in 32 bits.
  const std::vector<MaskCase> cases = {
      {"10:10:10 to 10:10:10:2, red in the low bits",
       MaskedBmp(32, 3, 40, {0x3FF00000, 0x000FFC00, 0x000003FF}, (1023u << 20) | (512u << 10) | 1),
       F::R10G10B10A2_UNORM,
       {0xFF, 0x03, 0x18, 0xC0}},
      {"V4 8:8:8:8 with alpha kept as BGRA",
       MaskedBmp(32, 3, 108, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0x281E140A), F::B8G8R8A8_UNORM,
       {10, 20, 30, 40}},
      {"5:5:5:1 kept", MaskedBmp(16, 6, 40, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0x001F),
       F::B5G5R5A1_UNORM,
       {0x1F, 0x00}},
      {"4:4:4 scaled to 8 bits", MaskedBmp(16, 3, 40, {0x0F00, 0x00F0, 0x000F}, 0x0807),
       F::R8G8B8A8_UNORM,
       {136, 0, 119, 255}},
      {"a 32-bit wide channel", MaskedBmp(32, 3, 40, {0xFFFFFFFF, 0, 0}, 0x80000000),
       F::R8G8B8A8_UNORM,
       {128, 0, 0, 255}},
      {"a 30-bit wide channel", MaskedBmp(32, 3, 40, {0x3FFFFFFF, 0, 0}, 0x3FFFFFFF),
       F::R8G8B8A8_UNORM,
       {255, 0, 0, 255}},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.what);
    DecodeResult r = DecodeBytes(c.file);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_STREQ(ImageFormatName(r.image.format), ImageFormatName(c.format));
    EXPECT_EQ(PixelBytes(r.image, 0, 0), c.expected);
  }
}

// A TGA with an image ID, an optional colour map starting at `mapFirst`, and `data` as pixels.
Bytes SmallTga(uint8_t type, uint16_t width, uint16_t height, uint8_t depth, uint8_t descriptor,
               const Bytes& data, const Bytes& map = {}, uint16_t mapFirst = 0,
               uint8_t entryBits = 0) {
  // The entry size is rounded up to whole bytes: 24 bits take 3, so a 6-byte map has 2 entries.
  // Testing entryBits for zero first avoids a division by zero when there is no map.
  const uint16_t entries =
      entryBits == 0 ? 0 : static_cast<uint16_t>(map.size() / ((entryBits + 7) / 8));
  auto lo = [](uint16_t v) { return static_cast<uint8_t>(v); };
  auto hi = [](uint16_t v) { return static_cast<uint8_t>(v >> 8); };
  // The header is 18 bytes with its 16-bit fields stored low byte first. The two ID bytes come
  // right after it, so a reader that forgets to skip them takes 'i' and 'd' for map or pixel data.
  Bytes b = {2,         static_cast<uint8_t>(map.empty() ? 0 : 1), type,  // 2-byte image ID
             lo(mapFirst), hi(mapFirst), lo(entries), hi(entries), entryBits, 0, 0, 0, 0,
             lo(width), hi(width), lo(height), hi(height), depth, descriptor, 'i', 'd'};
  // The colour map has to come before the pixels, directly after the ID.
  b.insert(b.end(), map.begin(), map.end());
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

struct TgaCase {
  const char* what;
  Bytes file;
  ImageFormat format;
  // Comparing the whole image, not one pixel, is what reveals a flipped row or column order.
  Bytes pixels;  // all of the decoded pixels, top row first
};

// Row order, right-to-left rows, colour maps that start past entry 0, and alpha handling.
TEST(OtherFormats, TgaLayoutsAndOrientation) {
  // Descriptor bit 0x20 means top row first and 0x10 means right to left. In the first case index
  // 2 is the first map entry, red, and 3 is green; the stored top row 2, 3 is mirrored and comes
  // out green, red. In the RLE case 0x81 repeats the next pixel twice (the low bits hold the count
  // less one) and 0x00 announces a single raw pixel.
  const std::vector<TgaCase> cases = {
      {"colour map from entry 2, top-down, right-to-left",
       SmallTga(1, 2, 2, 8, 0x30, {2, 3, 3, 2}, {0, 0, 255, 0, 255, 0}, 2, 24),
       F::R8G8B8A8_UNORM,
       {0, 255, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255}},
      {"16-bit colour map entries with their alpha bit",
       SmallTga(1, 2, 1, 8, 0x01, {0, 1}, {0x00, 0x7C, 0xE0, 0x83}, 0, 16), F::R8G8B8A8_UNORM,
       {255, 0, 0, 0, 0, 255, 0, 255}},
      {"grey + alpha, bottom-up", SmallTga(3, 1, 2, 16, 0x08, {100, 50, 200, 250}),
       F::R8G8B8A8_UNORM,
       {200, 200, 200, 250, 100, 100, 100, 50}},
      {"32-bit with alpha kept as BGRA", SmallTga(2, 1, 1, 32, 0x28, {1, 2, 3, 4}),
       F::B8G8R8A8_UNORM,
       {1, 2, 3, 4}},
      {"RLE run then raw packet", SmallTga(10, 3, 1, 24, 0x20, {0x81, 1, 2, 3, 0x00, 4, 5, 6}),
       F::R8G8B8A8_UNORM,
       {3, 2, 1, 255, 3, 2, 1, 255, 6, 5, 4, 255}},
  };
  for (const TgaCase& c : cases) {
    SCOPED_TRACE(c.what);
    DecodeResult r = DecodeBytes(c.file);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_STREQ(ImageFormatName(r.image.format), ImageFormatName(c.format));
    EXPECT_EQ(r.image.pixels, c.pixels);
  }
}

// The first frame only, at its own size; interlaced rows in place; the transparent index clear.
TEST(OtherFormats, GifFirstFrame) {
  DecodeResult r = DecodePath(TestFixture("first_frame_interlaced.gif"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.image.width, 3u);
  EXPECT_EQ(r.image.height, 9u);
  // Interlaced GIF rows are stored as 0, 8, 4, 2, 6, 1, 3, 5, 7 for nine rows. Row 8 comes second
  // in the data but must land at the bottom, so the rows probed here would show other colours if
  // they were left in stored order.
  EXPECT_EQ(PixelBytes(r.image, 0, 0), (Bytes{0, 0, 255, 255}));
  EXPECT_EQ(PixelBytes(r.image, 2, 8), (Bytes{0, 255, 0, 255}));
  // Only alpha is checked for the transparent pixel; its colour is left open.
  EXPECT_EQ(PixelBytes(r.image, 1, 4)[3], 0);
  EXPECT_EQ(PixelBytes(r.image, 1, 1), (Bytes{255, 0, 0, 255}));
  EXPECT_EQ(PixelBytes(r.image, 2, 7), (Bytes{255, 0, 0, 255}));
}

TEST(OtherFormats, JpegColourSpaces) {
  DecodeResult cmyk = DecodePath(TestFixture("cmyk_red.jpg"));
  ASSERT_TRUE(cmyk.ok) << cmyk.error;
  const Bytes p = PixelBytes(cmyk.image, 4, 4);
  // Limits instead of exact values, as JPEG is lossy. The pixel must still be clearly red and
  // fully opaque.
  EXPECT_GT(p[0], 240);
  EXPECT_LT(p[1], 16);
  EXPECT_LT(p[2], 16);
  EXPECT_EQ(p[3], 255);
  DecodeResult grey = DecodePath(TestFixture("grey.jpg"));
  ASSERT_TRUE(grey.ok) << grey.error;
  // Allows 125 to 131 around middle grey for the same reason.
  EXPECT_NEAR(PixelBytes(grey.image, 4, 4)[0], 128, 3);
  // Arithmetic coding decodes like the Huffman-coded original.
  DecodeResult ari = DecodePath(RealFixture("images/jpeg/testimgari.jpg"));
  DecodeResult orig = DecodePath(RealFixture("images/jpeg/testorig.jpg"));
  ASSERT_TRUE(ari.ok && orig.ok);
  // The loop below indexes both buffers by the size of the first, so the sizes must match before
  // it runs.
  ASSERT_EQ(ari.image.pixels.size(), orig.image.pixels.size());
  // Sums the absolute difference per byte, to be averaged over the whole buffer. The byte
  // subtraction happens in int, so negative differences do not wrap.
  double diff = 0;
  for (size_t i = 0; i < ari.image.pixels.size(); ++i)
    diff += std::abs(ari.image.pixels[i] - orig.image.pixels[i]);
  EXPECT_LT(diff / static_cast<double>(ari.image.pixels.size()), 4.0);
}

// --- File front end -------------------------------------------------------------------------

TEST(DecodeImageFile, OpensPathsWithBackslashes) {
  std::string path = RealFixture("images/tga/utc24.tga");
  // To the operating system a backslash is an ordinary character in a file name here, so the file
  // opens only if DecodeImageFile turns the separators back. The next line assumes an absolute
  // path.
  std::replace(path.begin(), path.end(), '/', '\\');
  path[0] = '/';  // the root stays a root
  DecodeResult r = DecodePath(path);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.image.width, 128u);
}

TEST(DecodeImageFile, MissingFolderAndEmptyFilesFail) {
  const std::string empty = std::string(MG_BUILD_DIR) + "/image_test_empty.png";
  { std::ofstream(empty, std::ios::binary); }
  const std::string folder = RealFixture("images/tga/");  // a texture name that is empty
  // Three ways to fail: a path that does not exist, a folder in place of a file, and a file that
  // exists but has no bytes.
  for (const std::string& path : {std::string("/nonexistent/texture.png"), folder, empty}) {
    SCOPED_TRACE(path);
    DecodedImage image;
    // A leftover value from an earlier use. The checks below demand that a failed decode resets
    // the result and does not leave stale sizes next to empty pixels.
    image.width = 7;
    std::string error;
    EXPECT_FALSE(DecodeImageFile(ToU16(path), image, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(image.width, 0u);
    EXPECT_TRUE(image.pixels.empty());
  }
  DecodedImage image;
  // Failing without an error string must work too, so the decoder may not write its message
  // unconditionally.
  EXPECT_FALSE(DecodeImageFile(u"/nonexistent.png", image));  // no error text asked for
  // No data at all is an ordinary refusal: with a size of 0 the null pointer must not be read.
  EXPECT_FALSE(DecodeImageMemory(nullptr, 0, image));
}

// Content decides the format: a PNG named .jpg is still a PNG.
TEST(DecodeImageFile, FormatComesFromTheContentNotTheName) {
  const std::string renamed = std::string(MG_BUILD_DIR) + "/image_test_png_named.jpg";
  const Bytes bytes = ReadBytes(RealFixture("pngsuite/basn0g08.png"));
  // The stream is a temporary and closes at the end of this statement, so the copy is complete
  // before it is decoded.
  std::ofstream(renamed, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  DecodeResult r = DecodePath(renamed);
  ASSERT_TRUE(r.ok) << r.error;
  // basn0g08 is 8-bit grey without tRNS, hence one channel.
  EXPECT_EQ(r.image.format, F::R8_UNORM);
}

TEST(ImageFormatFacts, SizesAndSrgbVariants) {
  EXPECT_EQ(BytesPerPixel(F::R32G32B32A32_FLOAT), 16u);
  EXPECT_EQ(BytesPerPixel(F::R16G16B16A16_UNORM), 8u);
  EXPECT_EQ(BytesPerPixel(F::B5G6R5_UNORM), 2u);
  EXPECT_EQ(BytesPerPixel(F::B8G8R8X8_UNORM_SRGB), 4u);
  // Code that multiplies a pixel count by this value must treat R1 separately.
  EXPECT_EQ(BytesPerPixel(F::R1_UNORM), 1u);  // bits
  EXPECT_EQ(BytesPerPixel(F::Unknown), 0u);
  // Nine one-bit pixels fill one byte and start a second, so the pitch rounds up.
  EXPECT_EQ(RowPitchOf(F::R1_UNORM, 9), 2u);
  EXPECT_EQ(MakeSrgb(F::B8G8R8X8_UNORM), F::B8G8R8X8_UNORM_SRGB);
  // A format without an sRGB variant comes back unchanged, and so does one that is already sRGB,
  // so callers need not test before calling.
  EXPECT_EQ(MakeSrgb(F::R16G16B16A16_UNORM), F::R16G16B16A16_UNORM);
  EXPECT_EQ(MakeSrgb(F::R8G8B8A8_UNORM_SRGB), F::R8G8B8A8_UNORM_SRGB);
}

}  // namespace

namespace {

// What a decodable but damaged file had skipped or repaired reaches the sink; clean files add
// nothing.
TEST(DecodeWarnings, RepairsAreReported) {
  // The second string is a fragment to be found in the first message. Where it is empty, the file
  // must produce no message at all.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {RealFixture("images/bmp/pal8badindex.bmp"), "past the palette"},
      {RealFixture("images/bmp/lenient/badpalettesize.bmp"), "palette size"},
      {RealFixture("images/bmp/lenient/rle_overflow.bmp"), "outside the bitmap"},
      {RealFixture("images/tga/utc32.tga"), "taken as opaque"},
      {RealFixture("png-extra/libpng/testpngs/crashers/empty_ancillary_chunks.png"), "PNG: "},
      {RealFixture("pngsuite/basn2c08.png"), ""},
      {RealFixture("images/jpeg/testorig.jpg"), ""},
      {RealFixture("images/tga/ctc24.tga"), ""},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    DecodedImage image;
    std::string error;
    // A new sink for each file, so messages from one case cannot satisfy the next.
    WarningSink sink;
    // A repaired file still counts as decoded: the warning comes with a successful result, not in
    // place of one.
    ASSERT_TRUE(DecodeImageFile(ToU16(path), image, &error, &sink)) << error;
    // The clean files need their own branch, since searching for an empty text would succeed in
    // any message.
    if (expected.empty()) {
      EXPECT_TRUE(sink.Messages().empty());
    } else {
      // Must hold before the first message is read below.
      ASSERT_FALSE(sink.Messages().empty());
      EXPECT_NE(sink.Messages()[0].find(expected), std::string::npos) << sink.Messages()[0];
    }
  }
}

}  // namespace
