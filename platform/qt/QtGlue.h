// Small Qt adapters shared by the widgets: the tool's font family with its installed substitute,
// off-screen images whose points convert to pixels like the screen's, pictures read from the
// data folder, presented BGRA frames copied into images, and UTF-16 text as QString.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <cstdint>
#include <string_view>

// The family every text of the tool is drawn in.
inline constexpr char16_t kToolFontFamily[] = u"メイリオ";

// Registers the installed Japanese font (Noto Sans CJK JP, else IPAGothic) as the substitute of
// "メイリオ", so the family name in the code stays the tool's. Safe to call more than once.
void RegisterFontSubstitutes();

// A regular font of the tool's family at `points` points (clamped to at least 0.5).
QFont ToolFont(double points);

QString ToQString(std::u16string_view text);

// An off-screen image of `width` x `height` in Format_ARGB32_Premultiplied whose resolution is
// 96 x dpiScale dots per inch, so point sizes divided by dpiScale keep their pixel size.
QImage MakeOffscreenImage(int width, int height, float dpiScale);

// The picture at a path relative to the working directory ("/" or "\" separators); a null image
// when the file is missing or cannot be decoded.
QImage LoadPicture(std::u16string_view path);

// A deep copy of BGRA8 pixels (top row first, `stride` bytes per row) as Format_RGB32.
QImage ImageFromBgra(const uint8_t* bgra, int width, int height, int stride);
