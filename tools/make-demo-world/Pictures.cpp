// The pictures of "pict/": title buttons (drawn on the title bar colour 100, 70, 70), check boxes
// (on the window background 140, 110, 110) and the two tree icons (on the tree's 90, 70, 70).
// Each is drawn at the size the tool shows it, with transparent margins.
#include <vector>

#include "tools/make-demo-world/Textures.h"

namespace demo {

namespace {

constexpr int kTitleButton = 28;  // the title button size for the usual 36-pixel title bar
constexpr int kCheckBox = 18;
constexpr int kIcon = 24;

enum class Glyph { kClose, kSize, kMin };

Canvas TitleButton(Glyph glyph, bool down) {
  Canvas c(kTitleButton, kTitleButton);
  const double s = kTitleButton;
  // In the down state the close button turns red with light ink, while the other two swap to a
  // light plate with dark ink. In the up state the three share one look.
  Rgba plate = down ? (glyph == Glyph::kClose ? Rgb255(205, 80, 75) : Rgb255(190, 150, 150))
                    : Rgb255(128, 94, 94);
  Rgba ink = down ? (glyph == Glyph::kClose ? Rgb255(255, 245, 245) : Rgb255(70, 45, 45))
                  : Rgb255(235, 212, 212);
  c.FillRoundRect(1.5, 1.5, s - 1.5, s - 1.5, 6, Rgb255(80, 55, 55));
  // Drawn second and inset by one pixel, so the darker shape beneath remains as a rim.
  c.FillRoundRect(2.5, 2.5, s - 2.5, s - 2.5, 5, plate);
  const double w = 2.4;
  // For 28 pixels these are about 9.2 and 18.8, a centred square that the glyphs share. They
  // follow kTitleButton, but the stroke width and the insets do not.
  const double lo = s * 0.33, hi = s * 0.67;
  switch (glyph) {
    case Glyph::kClose:
      c.Stroke(lo, lo, hi, hi, w, ink);
      c.Stroke(hi, lo, lo, hi, w, ink);
      break;
    case Glyph::kSize:
      c.Stroke(lo, lo, hi, lo, w, ink);
      c.Stroke(hi, lo, hi, hi, w, ink);
      c.Stroke(hi, hi, lo, hi, w, ink);
      c.Stroke(lo, hi, lo, lo, w, ink);
      break;
    case Glyph::kMin:
      // y grows downwards, so hi puts the bar at the bottom of the square.
      c.Stroke(lo, hi, hi, hi, w, ink);
      break;
  }
  return c;
}

Canvas CheckBox(bool checked) {
  Canvas c(kCheckBox, kCheckBox);
  const double s = kCheckBox;
  if (!checked) {
    c.FillRoundRect(1, 1, s - 1, s - 1, 3.5, Rgb255(220, 190, 190));
    // The inner fill leaves a rim two pixels wide. The checked box is one solid colour instead.
    c.FillRoundRect(3, 3, s - 3, s - 3, 2, Rgb255(92, 70, 70));
  } else {
    c.FillRoundRect(1, 1, s - 1, s - 1, 3.5, Rgb255(250, 180, 80));
    // The two strokes meet at (7.6, 12.6) to form the tick. These are plain pixel positions for an
    // 18-pixel box, so a change to kCheckBox needs new ones.
    c.Stroke(4.6, 9.4, 7.6, 12.6, 2.4, Rgb255(70, 40, 40));
    c.Stroke(7.6, 12.6, 13.6, 5.4, 2.4, Rgb255(70, 40, 40));
  }
  return c;
}

Canvas FolderIcon() {
  Canvas c(kIcon, kIcon);
  c.FillPolygon({{2.5, 5.5}, {9.5, 5.5}, {11.5, 7.5}, {21.5, 7.5}, {21.5, 19.5}, {2.5, 19.5}},
                Rgb255(190, 140, 60));
  c.FillPolygon({{3.5, 6.5}, {9, 6.5}, {11, 8.5}, {20.5, 8.5}, {20.5, 18.5}, {3.5, 18.5}},
                Rgb255(220, 170, 85));
  // The front panel must come after the back, whose lower part it covers. The back stays visible
  // from 5.5 down to 10.5, tab included.
  c.FillRoundRect(2.5, 10.5, 21.5, 20.5, 1.5, Rgb255(190, 140, 60));
  c.FillRoundRect(3.5, 11.5, 20.5, 19.5, 1.0, Rgb255(248, 205, 115));
  return c;
}

Canvas DefinitionIcon() {
  Canvas c(kIcon, kIcon);
  c.FillPolygon({{4.5, 1.5}, {15.5, 1.5}, {20.5, 6.5}, {20.5, 22.5}, {4.5, 22.5}},
                Rgb255(150, 130, 130));
  c.FillPolygon({{5.5, 2.5}, {15, 2.5}, {19.5, 7}, {19.5, 21.5}, {5.5, 21.5}},
                Rgb255(238, 230, 230));
  // The fold's long side lies on the page's cut corner, from (15, 2.5) to (19.5, 7).
  c.FillPolygon({{15, 2.5}, {15, 7}, {19.5, 7}}, Rgb255(190, 175, 175));
  // A small cube: the model the definition describes.
  const double cx = 12.5, cy = 14.5, r = 5.0;
  // The outer points form a hexagon of radius 5, with 0.87 and 0.5 standing for the cosine and
  // sine of 30 degrees; left is at (8.15, 12). The three faces share these points and mid, so no
  // gap opens between them.
  V2 top{cx, cy - r}, left{cx - r * 0.87, cy - r * 0.5}, right{cx + r * 0.87, cy - r * 0.5};
  V2 mid{cx, cy}, bl{cx - r * 0.87, cy + r * 0.5}, br{cx + r * 0.87, cy + r * 0.5};
  V2 bottom{cx, cy + r};
  c.FillPolygon({top, right, mid, left}, Rgb255(120, 190, 210));
  c.FillPolygon({left, mid, bottom, bl}, Rgb255(60, 120, 150));
  c.FillPolygon({mid, right, br, bottom}, Rgb255(40, 90, 120));
  return c;
}

}  // namespace

bool WritePictures(const std::string& dir) {
  struct Item {
    const char* name;
    Canvas canvas;
  };
  std::vector<Item> items;
  items.push_back({"ButtonClose.png", TitleButton(Glyph::kClose, false)});
  items.push_back({"ButtonCloseDown.png", TitleButton(Glyph::kClose, true)});
  items.push_back({"ButtonSize.png", TitleButton(Glyph::kSize, false)});
  items.push_back({"ButtonSizeDown.png", TitleButton(Glyph::kSize, true)});
  items.push_back({"ButtonMin.png", TitleButton(Glyph::kMin, false)});
  items.push_back({"ButtonMinDown.png", TitleButton(Glyph::kMin, true)});
  items.push_back({"CheckBoxUnChecked.png", CheckBox(false)});
  items.push_back({"CheckBoxChecked.png", CheckBox(true)});
  items.push_back({"IconDir.png", FolderIcon()});
  items.push_back({"IconMdf.png", DefinitionIcon()});
  bool ok = true;
  // WritePng stands before && ok so that it runs even after a failure. If the third picture fails,
  // the remaining ones are still written and the result is false.
  for (const auto& item : items) ok = WritePng(dir + "/" + item.name, item.canvas, true) && ok;
  return ok;
}

}  // namespace demo
