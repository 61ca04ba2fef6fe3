// Qt adapters; see QtGlue.h.
#include "platform/qt/QtGlue.h"

#include <QFontDatabase>
#include <algorithm>
#include <cstring>

#include "platform/Paths.h"

namespace {
constexpr double kMetresPerInch = 0.0254;
constexpr double kBaseDpi = 96.0;
constexpr double kSmallestPoints = 0.5;
}  // namespace

QString ToQString(std::u16string_view text) {
  // The length is passed explicitly, so the view need not end in a null character.
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void RegisterFontSubstitutes() {
  const QString family = ToQString(kToolFontFamily);
  const QStringList installed = QFontDatabase::families();
  QStringList substitutes;
  // Listed by preference: installed families keep this order in the substitute list.
  for (const char* name : {"Noto Sans CJK JP", "IPAGothic", "IPAPGothic", "Noto Sans JP"}) {
    if (installed.contains(QString::fromLatin1(name))) substitutes << QString::fromLatin1(name);
  }
  if (substitutes.isEmpty()) substitutes << QStringLiteral("Sans Serif");
  // insertSubstitutions adds to an existing list, so the old one is dropped first to keep repeated
  // calls from mixing results.
  QFont::removeSubstitutions(family);
  QFont::insertSubstitutions(family, substitutes);
}

QFont ToolFont(double points) {
  QFont font(ToQString(kToolFontFamily));
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setWeight(QFont::Normal);
  font.setPointSizeF(std::max(points, kSmallestPoints));
  return font;
}

QImage MakeOffscreenImage(int width, int height, float dpiScale) {
  // A zero-sized QImage would be null and could not be painted on, hence at least 1 x 1.
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
  // Qt stores resolution per metre. At scale 1, 96 / 0.0254 = 3779.5, and adding 0.5 before
  // truncation rounds it to 3780.
  const int dotsPerMetre = static_cast<int>(kBaseDpi * dpiScale / kMetresPerInch + 0.5);
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  // A new QImage has uninitialised pixels.
  image.fill(Qt::black);
  return image;
}

QImage LoadPicture(std::u16string_view path) {
  QImage image;
  if (!image.load(QString::fromStdString(NativePath(path)))) return QImage();
  return image;
}

QImage ImageFromBgra(const uint8_t* bgra, int width, int height, int stride) {
  // A stride larger than the row is accepted; a shorter one would make rows overlap and the last
  // read run past the data.
  if (!bgra || width <= 0 || height <= 0 || stride < width * 4) return QImage();
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    // RGB32 is 0xffRRGGBB per pixel, which is B, G, R, A in memory on little-endian machines.
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    // Copies the visible pixels only: width 3 with stride 16 takes 12 bytes and skips 4 of
    // padding.
    std::memcpy(row, bgra + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * 4);
    // Format_RGB32 expects the top byte to be 0xff, whatever alpha the frame carried.
    for (int x = 0; x < width; ++x) row[x] |= 0xff000000u;
  }
  return image;
}
