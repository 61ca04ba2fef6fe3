#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "controls/logic/ControlLogic.h"

namespace {

TEST(RoundRectTest, OddDiameterRoundsUpAndPiecesTile) {
  std::array<RoundRectPiece, 9> p;
  ASSERT_EQ(RoundRectPieces(0, 0, 100, 40, 9, &p), 9);
  EXPECT_TRUE(p[0].pie);
  EXPECT_FLOAT_EQ(p[0].width, 10);  // 9 drawn as 10
  EXPECT_FLOAT_EQ(p[0].startAngle, 180);
  EXPECT_FLOAT_EQ(p[1].x, 90);
  EXPECT_FLOAT_EQ(p[3].y, 30);
  // The five rectangles: top strip, left, bottom, right, centre.
  EXPECT_FALSE(p[4].pie);
  EXPECT_FLOAT_EQ(p[4].x, 5);
  EXPECT_FLOAT_EQ(p[4].width, 90);
  EXPECT_FLOAT_EQ(p[4].height, 5);
  EXPECT_FLOAT_EQ(p[6].y, 35);
  EXPECT_FLOAT_EQ(p[7].x, 95);
  EXPECT_FLOAT_EQ(p[8].width, 90);
  EXPECT_FLOAT_EQ(p[8].height, 30);
  ASSERT_EQ(RoundRectPieces(2, 3, 60, 20, 0, &p), 1);
  EXPECT_FALSE(p[0].pie);
  EXPECT_FLOAT_EQ(p[0].width, 60);
}

TEST(ButtonLogicTest, ReleaseAfterPressClicksOnce) {
  ButtonState b;
  EXPECT_FALSE(ButtonRelease(&b));  // no press, no click
  ButtonPress(&b);
  EXPECT_TRUE(b.pressed);
  EXPECT_TRUE(ButtonRelease(&b));
  EXPECT_FALSE(b.pressed);
  EXPECT_FALSE(ButtonRelease(&b));
  // The held write-file button: (250, 180, 80) plate and (100, 80, 80) rim darken by 50.
  EXPECT_EQ(DarkenChannel(250, true), 200);
  EXPECT_EQ(DarkenChannel(80, true), 30);
  EXPECT_EQ(DarkenChannel(30, true), 236);  // 8-bit wrap-around
  EXPECT_EQ(DarkenChannel(30, false), 30);
}

ScrollBarState Bar(bool horizontal, int length) {
  ScrollBarState bar;
  bar.horizontal = horizontal;
  bar.viewWidth = horizontal ? length : 16;
  bar.viewHeight = horizontal ? 16 : length;
  return bar;
}

TEST(ScrollBarLogicTest, MirrorAndHitTest) {
  ScrollBarState bar = Bar(false, 260);
  MirrorScrollInfo(&bar, {0, 520, 130, 130});
  EXPECT_FLOAT_EQ(bar.thumbLength, 65);
  EXPECT_FLOAT_EQ(ThumbStart(bar), 65);
  EXPECT_EQ(ScrollHitTest(bar, 0, 64), kHitBefore);
  EXPECT_EQ(ScrollHitTest(bar, 0, 65), kHitThumb);
  EXPECT_EQ(ScrollHitTest(bar, 0, 130), kHitThumb);
  EXPECT_EQ(ScrollHitTest(bar, 0, 131), kHitAfter);

  // A thumb shorter than 16 pixels (and L / 30) is drawn and grabbed at 16 pixels.
  ScrollBarState thin = Bar(true, 300);
  MirrorScrollInfo(&thin, {0, 3000, 10, 0});
  EXPECT_FLOAT_EQ(thin.thumbLength, 1);
  int32_t start = 0, end = 0;
  ThumbSpan(thin, &start, &end);
  EXPECT_EQ(end - start, 16);
  EXPECT_EQ(ScrollHitTest(thin, 16, 0), kHitThumb);
  EXPECT_EQ(ScrollHitTest(thin, 17, 0), kHitAfter);
  // On a long track the minimum is L / 30.
  ScrollBarState longTrack = Bar(false, 900);
  MirrorScrollInfo(&longTrack, {0, 3000, 10, 0});
  ThumbSpan(longTrack, &start, &end);
  EXPECT_EQ(end - start, 30);
}

TEST(ScrollBarLogicTest, MinimumThumbTravelsTheWholeTrack) {
  // 1,200 rows of which 11 are in view on a 275-pixel track: the mirrored thumb is 2 pixels.
  ScrollBarState bar = Bar(false, 275);
  ScrollInfo info{0, 1199, 11, 0};
  MirrorScrollInfo(&bar, info);
  EXPECT_FLOAT_EQ(bar.thumbLength, 2);
  int32_t start = 0, end = 0;
  ThumbSpan(bar, &start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 16);
  // At the last position the thumb ends at the track's end, half way it is half way.
  info.position = 1199 - 11 + 1;
  MirrorScrollInfo(&bar, info);
  ThumbSpan(bar, &start, &end);
  EXPECT_EQ(end, 275);
  info.position = (1199 - 11) / 2;
  MirrorScrollInfo(&bar, info);
  ThumbSpan(bar, &start, &end);
  EXPECT_NEAR(start, (275 - 16) / 2, 1);
  // Dragging the thumb over the whole track travels the whole range.
  info.position = 0;
  MirrorScrollInfo(&bar, info);
  EXPECT_FALSE(ScrollPress(&bar, 3, 8, info).has_value());
  EXPECT_EQ(*ScrollDrag(&bar, 3, 8 + 129, info), 591);  // 129 of 259 pixels: 1188 x 129 / 259
  EXPECT_EQ(*ScrollDrag(&bar, 3, 8 + 400, info), 1189);  // clamped at maximum - page + 1
}

TEST(ScrollBarLogicTest, ClicksBesideTheThumbStepByATwentiethOfTheMaximum) {
  ScrollBarState bar = Bar(true, 200);
  ScrollInfo info{0, 400, 100, 40};
  MirrorScrollInfo(&bar, info);
  // Before the thumb: 40 -> 20 -> 0, and from 10 a step stops at 0.
  for (int expected : {20, 0}) {
    auto sent = ScrollPress(&bar, 0, 5, info);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(*sent, expected);
    ScrollRelease(&bar);
    info.position = expected;
    MirrorScrollInfo(&bar, info);
  }
  info.position = 10;
  MirrorScrollInfo(&bar, info);
  EXPECT_EQ(*ScrollPress(&bar, 0, 5, info), 0);
  // After the thumb: steps of 20 stop at maximum - page = 300.
  info.position = 270;
  MirrorScrollInfo(&bar, info);
  auto sent = ScrollPress(&bar, 199, 5, info);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(*sent, 290);
  info.position = 290;
  MirrorScrollInfo(&bar, info);
  sent = ScrollPress(&bar, 199, 5, info);
  EXPECT_EQ(*sent, 300);
}

TEST(ScrollBarLogicTest, ThumbDragScalesToTheRange) {
  ScrollBarState bar = Bar(false, 260);
  ScrollInfo info{0, 520, 130, 100};
  MirrorScrollInfo(&bar, info);
  const int thumbY = static_cast<int>(ThumbStart(bar)) + 5;
  EXPECT_FALSE(ScrollPress(&bar, 3, thumbY, info).has_value());
  EXPECT_TRUE(bar.draggingThumb);
  auto sent = ScrollDrag(&bar, 3, thumbY + 10, info);  // 10 pixels down
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(*sent, 120);
  // A long drag is clamped: a vertical bar may reach maximum - page + 1.
  sent = ScrollDrag(&bar, 3, thumbY + 1000, info);
  EXPECT_EQ(*sent, 391);
  sent = ScrollDrag(&bar, 3, -5000, info);
  EXPECT_EQ(*sent, 0);
  ScrollRelease(&bar);
  EXPECT_FALSE(ScrollDrag(&bar, 3, 50, info).has_value());

  ScrollBarState h = Bar(true, 200);
  ScrollInfo hinfo{0, 400, 100, 0};
  MirrorScrollInfo(&h, hinfo);
  ScrollPress(&h, 2, 4, hinfo);
  EXPECT_EQ(*ScrollDrag(&h, 1000, 4, hinfo), 300);  // horizontal stops at maximum - page
}

TEST(ScrollBarLogicTest, EmptyRangeNeverDividesByZero) {
  ScrollBarState bar = Bar(false, 100);
  ScrollInfo info{0, 0, 0, 0};
  MirrorScrollInfo(&bar, info);
  EXPECT_FLOAT_EQ(ThumbStart(bar), 0);
  EXPECT_FLOAT_EQ(bar.thumbLength, 100);
  EXPECT_EQ(ScrollHitTest(bar, 0, 50), kHitThumb);
  ScrollPress(&bar, 0, 50, info);
  EXPECT_FALSE(ScrollDrag(&bar, 0, 80, info).has_value());
  ScrollBarState zeroTrack = Bar(false, 0);
  MirrorScrollInfo(&zeroTrack, {0, 100, 10, 0});
  ScrollPress(&zeroTrack, 0, 0, {0, 100, 10, 0});
  EXPECT_FALSE(ScrollDrag(&zeroTrack, 0, 40, {0, 100, 10, 0}).has_value());
}

struct EditCase {
  const char* name;
  std::vector<int> keys;
  const char* text;
  float value;
  const char* display;
};

TEST(EditFieldLogicTest, KeysParseAndDisplay) {
  const EditCase cases[] = {
      {"digits and point", {0x31, kVkPeriod, 0x35}, "1.5", 1.5f, "1.5000"},
      {"two points", {0x32, kVkPeriod, kVkPeriod, 0x35}, "2..5", 2.0f, "2.0000"},
      {"backspace on empty", {kVkBack}, "", 0.0f, "0.0000"},
      {"backspace", {0x37, 0x38, kVkBack}, "7", 7.0f, "7.0000"},
      {"tab empties", {0x39, 0x39, kVkTab}, "", 0.0f, "0.0000"},
      {"other keys ignored", {0x41, 0x60, 0x6E, 0x33}, "3", 3.0f, "3.0000"},
      {"leading point", {kVkPeriod, 0x32, 0x35}, ".25", 0.25f, "0.2500"},
  };
  for (const EditCase& c : cases) {
    EditFieldState f;
    for (int k : c.keys) EditKey(&f, k);
    EXPECT_EQ(f.text, c.text) << c.name;
    EXPECT_FLOAT_EQ(f.value, c.value) << c.name;
    EXPECT_EQ(EditDisplay(&f), c.display) << c.name;
  }
}

TEST(EditFieldLogicTest, SetValueClickAndCapacity) {
  EditFieldState f;
  EditSetValue(&f, 0.25f);
  EXPECT_EQ(f.text, "0.250000");
  EXPECT_EQ(EditDisplay(&f), "0.2500");
  EditSetValue(&f, 0.0f);
  EXPECT_EQ(f.text, "0.000000");
  EditClick(&f);
  EXPECT_EQ(f.text, "");
  EXPECT_FLOAT_EQ(f.value, 0.0f);
  for (int i = 0; i < 1100; ++i) EditKey(&f, 0x31);
  EXPECT_EQ(f.text.size(), kEditTextCapacity - 1);
  EXPECT_TRUE(std::isinf(f.value));  // 1023 ones overflow the float
}

}  // namespace
