// The Qt adapters: the keyboard feed's key codes and its all-up rule while the application is
// not active, the missing-texture message shown once per file, presented frames copied into
// images, and the font substitute.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <array>

#include "platform/qt/KeyboardFilter.h"
#include "platform/qt/MissingTexture.h"
#include "tests/app/QtTestSupport.h"

namespace {

TEST(KeyboardFilterTest, QtKeysMapToDirectInputCodes) {
  TestApplication();
  const struct {
    int key;
    unsigned scan;
    int code;
  } cases[] = {
      {Qt::Key_G, 0, 0x22},     {Qt::Key_S, 0, 0x1F},     {Qt::Key_R, 0, 0x13},
      {Qt::Key_X, 0, 0x2D},     {Qt::Key_Y, 0, 0x15},     {Qt::Key_Z, 0, 0x2C},
      {Qt::Key_Shift, 50, 0x2A}, {Qt::Key_Shift, 62, 0x36}, {Qt::Key_Up, 0, 0xC8},
      {Qt::Key_Left, 0, 0xCB},  {Qt::Key_Right, 0, 0xCD}, {Qt::Key_Down, 0, 0xD0},
      {Qt::Key_Exclam, 0, 0x02}, {Qt::Key_Escape, 0, 0x01},
      {Qt::Key_unknown, 38, 0x1E},  // an unnamed key falls back to its X11 keycode - 8
      {Qt::Key_unknown, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DirectInputCode(c.key, c.scan), c.code) << c.key << " " << c.scan;
  }
}

TEST(KeyboardFilterTest, FeedsPressesAndReleasesAndClearsWhenInactive) {
  TestApplication();
  std::array<uint8_t, 256> table{};
  int clears = 0;
  KeyboardFilter filter([&](int code, bool down) { table[code] = down ? 0x80 : 0; },
                        [&] {
                          table.fill(0);
                          ++clears;
                        });
  QWidget window;
  ASSERT_TRUE(ShowActive(&window));
  QTest::keyPress(&window, Qt::Key_G);
  EXPECT_EQ(table[0x22], 0x80);
  QTest::keyPress(&window, Qt::Key_Up);
  QTest::keyRelease(&window, Qt::Key_G);
  EXPECT_EQ(table[0x22], 0);
  EXPECT_EQ(table[0xC8], 0x80);
  // Auto-repeat presses and releases change nothing.
  QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, QString(), true);
  QCoreApplication::sendEvent(&window, &repeatRelease);
  EXPECT_EQ(table[0xC8], 0x80);
  // Leaving the application reads every key as up.
  Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_GE(clears, 1);
  EXPECT_EQ(table[0xC8], 0);
}

TEST(MissingTextureTest, ShownOncePerFileInOneBoxAndTheToolGoesOn) {
  TestApplication();
  const int before = MissingTextureMessagesShown();
  const std::u16string a = u"テクスチャ画像が見つかりません:\n\n ./model/a/a.png";
  const std::u16string b = u"テクスチャ画像が見つかりません:\n\n ./model/b/b.png";
  ShowMissingTextureMessage(a);
  ShowMissingTextureMessage(a);
  ShowMissingTextureMessage(b);
  EXPECT_EQ(MissingTextureMessagesShown(), before + 2);
  QCoreApplication::processEvents();
  int boxes = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible()) continue;
    ++boxes;
    EXPECT_EQ(box->windowTitle(), "Error");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->text(),
              QString::fromStdU16String(u"テクスチャ画像が見つかりません:\n\n ./model/a/a.png\n"
                                        u" ./model/b/b.png"));
    box->close();  // not modal: nothing waits for it
  }
  EXPECT_EQ(boxes, 1);
  // After the box was closed, the next message opens a box of its own.
  ShowMissingTextureMessage(u"テクスチャ画像が見つかりません:\n\n ./model/c/c.png");
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  boxes = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible()) continue;
    ++boxes;
    EXPECT_EQ(box->text(),
              QString::fromStdU16String(u"テクスチャ画像が見つかりません:\n\n ./model/c/c.png"));
    box->close();
  }
  EXPECT_EQ(boxes, 1);
}

TEST(MissingTextureTest, GatheredTextListsDetailsUnderOneHeading) {
  EXPECT_EQ(GatherMessages({u"H:\n\n a", u"H:\n\n b", u"Other\n\n c", u"plain"}),
            u"H:\n\n a\n b\n\nOther\n\n c\n\nplain");
  std::vector<std::u16string> many;
  for (int i = 0; i < 17; ++i) many.push_back(u"H:\n\n " + std::u16string(1, u'a' + i));
  const std::u16string text = GatherMessages(many);
  EXPECT_NE(text.find(u"\n o"), std::u16string::npos);  // the fifteenth
  EXPECT_EQ(text.find(u"\n p"), std::u16string::npos);
  EXPECT_EQ(text.substr(text.size() - 12), u"\n ... 2 more");
}

TEST(QtGlueTest, FramesAreCopiedAndTheFontIsSubstituted) {
  TestApplication();
  // Two rows of two BGRA pixels with a padded stride.
  const uint8_t bgra[] = {255, 0, 0, 9, 0, 255, 0, 9, 7, 7, 7, 0, 0, 255, 9, 1, 2, 3, 9, 7, 7, 7};
  const QImage image = ImageFromBgra(bgra, 2, 2, 11);
  ASSERT_EQ(image.size(), QSize(2, 2));
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
  EXPECT_EQ(image.pixel(0, 1), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(1, 1), qRgb(3, 2, 1));
  EXPECT_TRUE(ImageFromBgra(bgra, 3, 2, 11).isNull());  // stride too short for the width
  EXPECT_TRUE(LoadPicture(u"./no/such.png").isNull());

  const QFont font = ToolFont(12.0);
  EXPECT_EQ(font.family(), QString::fromUtf16(kToolFontFamily));
  const QString resolved = QFontInfo(font).family();
  EXPECT_TRUE(resolved.contains("CJK") || resolved.contains("IPA")) << resolved.toStdString();
  // Points become pixels at the image's resolution: 12 points at 144 DPI are 24 pixels.
  QImage hiDpi = MakeOffscreenImage(10, 10, 1.5f);
  EXPECT_NEAR(hiDpi.logicalDpiX(), 144, 1);
}

}  // namespace
