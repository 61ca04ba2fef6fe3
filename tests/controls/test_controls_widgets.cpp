// The owner-drawn controls driven by simulated input under the offscreen platform, with pixel
// probes of the grabbed widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "controls/Controls.h"
#include "tests/app/QtTestSupport.h"

namespace {

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { TestApplication(); }
};

QRgb Pixel(QWidget* widget, int x, int y) { return PixelOf(widget, x, y); }

class CountingButton : public CCustomButton {
 public:
  bool OnClick() override {
    ++clicks;
    return true;
  }
  int clicks = 0;
};

TEST_F(ControlsTest, TextButtonDarkensWhileHeldAndClicksOnReleaseOffTheButton) {
  QWidget parent;
  parent.resize(400, 200);
  CountingButton button;
  button.fillColor = {255, 250, 180, 80};
  button.textColor = {255, 100, 80, 80};
  button.SetLabel(u"配置リストをファイルに書き出し");
  button.Create(&parent, 10, 10, 260, 35, 1.0f);
  parent.show();

  EXPECT_EQ(Pixel(&button, 130, 30), Rgb(250, 180, 80));  // plate below the label
  EXPECT_EQ(Pixel(&button, 1, 17), Rgb(100, 80, 80));     // rim
  EXPECT_EQ(Pixel(&button, 0, 0), Rgb(140, 110, 110));    // outside the rounded corner

  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(button.Pressed());
  EXPECT_EQ(Pixel(&button, 130, 30), Rgb(200, 130, 30));
  EXPECT_EQ(Pixel(&button, 1, 17), Rgb(50, 30, 30));
  EXPECT_EQ(button.clicks, 0);
  // Released far outside the button: the grab brings the release here, and it is a click.
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(350, 150));
  EXPECT_EQ(button.clicks, 1);
  EXPECT_FALSE(button.Pressed());
  EXPECT_EQ(Pixel(&button, 130, 30), Rgb(250, 180, 80));
}

// Records what the list and title buttons ask of the pane they were given.
struct RecordingPanes : PlacementActions, RowSelection, WindowActions {
  int32_t TogglePlaceAsCopy() override { return placeAsCopy = 1 - placeAsCopy; }
  bool RequestRemoval(int32_t row) override {
    removedRows.push_back(row);
    return true;
  }
  bool WritePlacementFiles() override { return ++writes > 0; }
  int32_t SelectedRow() const override { return selected; }
  void Close() override { ++closes; }
  void Minimize() override { ++minimizes; }
  void ToggleMaximize() override { ++maximizes; }
  int32_t placeAsCopy = 0;
  int32_t selected = 0;
  std::vector<int32_t> removedRows;
  int writes = 0, closes = 0, minimizes = 0, maximizes = 0;
};

TEST_F(ControlsTest, ButtonsActOnThePanesTheyWereGiven) {
  QWidget parent;
  parent.resize(400, 300);
  RecordingPanes panes;
  CButtonCopy copy(&panes);
  CButtonDelete remove(&panes, &panes);
  CButtonWriteFile write(&panes);
  CButtonClose close(&panes);
  CButtonMinimize minimize(&panes);
  CButtonMaximize maximize(&panes);
  copy.SetLabel(kPlaceOriginalLabel);
  CCustomButton* buttons[] = {&copy, &remove, &write, &close, &minimize, &maximize};
  for (int i = 0; i < 6; ++i) buttons[i]->Create(&parent, 10, 10 + 40 * i, 100, 30, 1.0f);
  parent.show();

  QTest::mouseClick(&copy, Qt::LeftButton);
  EXPECT_EQ(copy.Label(), kPlaceCopyLabel);
  QTest::mouseClick(&copy, Qt::LeftButton);
  EXPECT_EQ(copy.Label(), kPlaceOriginalLabel);
  panes.selected = 3;
  QTest::mouseClick(&remove, Qt::LeftButton);
  panes.selected = 0;
  QTest::mouseClick(&remove, Qt::LeftButton);
  EXPECT_EQ(panes.removedRows, std::vector<int32_t>({3, 0}));
  QTest::mouseClick(&write, Qt::LeftButton);
  QTest::mouseClick(&close, Qt::LeftButton);
  QTest::mouseClick(&minimize, Qt::LeftButton);
  QTest::mouseClick(&maximize, Qt::LeftButton);
  QTest::mouseClick(&maximize, Qt::LeftButton);
  EXPECT_EQ(panes.writes, 1);
  EXPECT_EQ(panes.closes, 1);
  EXPECT_EQ(panes.minimizes, 1);
  EXPECT_EQ(panes.maximizes, 2);

  // Without a pane to act on a click does nothing.
  CButtonWriteFile orphan(nullptr);
  orphan.Create(&parent, 200, 10, 100, 30, 1.0f);
  QTest::mouseClick(&orphan, Qt::LeftButton);
  EXPECT_FALSE(orphan.Pressed());
}

TEST_F(ControlsTest, ImageButtonAndCheckBoxShowTheirPictures) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  QImage green(4, 4, QImage::Format_RGB32);
  green.fill(QColor(0, 255, 0));
  const QString normal = dir.filePath("normal.png");
  const QString pressed = dir.filePath("pressed.png");
  ASSERT_TRUE(red.save(normal));
  ASSERT_TRUE(green.save(pressed));
  const std::u16string normalPath = normal.toStdU16String();
  const std::u16string pressedPath = pressed.toStdU16String();

  QWidget parent;
  parent.resize(200, 100);
  CountingButton image;
  image.Create(&parent, 0, 0, 28, 28, 1.0f);
  image.LoadImages(normalPath, pressedPath);
  CCheckBox box;
  box.Create(&parent, 40, 0, 18, 18, 1.0f);
  box.LoadImages(normalPath, pressedPath);
  CCheckBox missing;
  missing.Create(&parent, 80, 0, 18, 18, 1.0f);
  missing.LoadImages(u"./no/such/picture.png", u"./no/such/other.png");
  parent.show();

  EXPECT_EQ(Pixel(&image, 14, 14), Rgb(255, 0, 0));
  QTest::mousePress(&image, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Pixel(&image, 14, 14), Rgb(0, 255, 0));
  QTest::mouseRelease(&image, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(image.clicks, 1);

  EXPECT_FALSE(box.Checked());
  EXPECT_EQ(Pixel(&box, 9, 9), Rgb(255, 0, 0));
  QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(9, 9));
  EXPECT_EQ(Pixel(&box, 9, 9), Rgb(255, 0, 0));  // the press alone changes nothing
  QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(9, 9));
  EXPECT_TRUE(box.Checked());
  EXPECT_EQ(Pixel(&box, 9, 9), Rgb(0, 255, 0));
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(9, 9));
  EXPECT_FALSE(box.Checked());

  // Without pictures the box fills its colour and still reacts.
  EXPECT_EQ(Pixel(&missing, 9, 9), Rgb(100, 80, 80));
  QTest::mouseClick(&missing, Qt::LeftButton, {}, QPoint(9, 9));
  EXPECT_TRUE(missing.Checked());
}

TEST_F(ControlsTest, FillRoundRectRoundsOddDiametersUp) {
  auto draw = [](int diameter) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    FillRoundRect(&painter, QColor(255, 255, 255), 0, 0, 40, 20, diameter);
    painter.end();
    return image;
  };
  const QImage nine = draw(9);
  EXPECT_EQ(nine, draw(10));
  EXPECT_EQ(nine.pixel(0, 0) & 0xFFFFFF, 0u);          // the corner is cut
  EXPECT_EQ(nine.pixel(20, 10) & 0xFFFFFF, 0xFFFFFFu);  // the middle is filled
  EXPECT_EQ(nine.pixel(20, 0) & 0xFFFFFF, 0xFFFFFFu);   // the top strip reaches the edge
  const QImage square = draw(0);
  EXPECT_EQ(square.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ControlsTest, ScrollBarStepsAndDragsItsTarget) {
  QScrollBar target(Qt::Vertical);
  target.setRange(0, 391);  // the platform's range 0 .. 520 with a page of 130
  target.setPageStep(130);
  target.setValue(100);
  QWidget parent;
  parent.resize(100, 300);
  CScrollBar bar;
  bar.Create(&parent, 0, 0, 16, 260);
  bar.SetTarget(&target, false, 16);
  bar.Sync();
  parent.show();
  EXPECT_FLOAT_EQ(bar.state.thumbLength, 65.0f);

  // Drag the thumb 10 pixels down: 20 scroll units.
  const int thumbY = static_cast<int>(ThumbStart(bar.state)) + 10;
  QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(8, thumbY));
  QTest::mouseMove(&bar, QPoint(8, thumbY + 10));
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(8, thumbY + 10));
  EXPECT_EQ(target.value(), 120);

  // A click before the thumb steps back by 520 / 20 = 26.
  bar.Sync();
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(8, 2));
  EXPECT_EQ(target.value(), 94);
  // The thumb is drawn where the target's position puts it.
  bar.Sync();
  const int drawn = static_cast<int>(ThumbStart(bar.state));
  EXPECT_EQ(Pixel(&bar, 8, drawn + 5), Rgb(130, 110, 110));
  EXPECT_EQ(Pixel(&bar, 0, drawn + 5), Rgb(70, 50, 50));
  EXPECT_EQ(Pixel(&bar, 8, drawn - 3), Rgb(105, 85, 85));

  // A short list: a step of 16 / 20 = 0.8 units. Clicks add up in the bar until the target moves
  // (its owner copies the state back only then).
  target.setRange(0, 6);  // the platform's range 0 .. 16 with a page of 11
  target.setPageStep(11);
  target.setValue(0);
  bar.Sync();
  QObject::connect(&target, &QScrollBar::valueChanged, &bar, [&bar] { bar.Sync(); });
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(8, 250));
  EXPECT_EQ(target.value(), 0);
  EXPECT_FLOAT_EQ(bar.state.position, 0.8f);
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(8, 250));
  EXPECT_EQ(target.value(), 1);
  EXPECT_FLOAT_EQ(bar.state.position, 1.0f);
}

TEST_F(ControlsTest, EditFieldTypesParsesAndShowsFocus) {
  QWidget parent;
  parent.resize(200, 100);
  CEditWindow field;
  CEditWindow other;
  field.Create(&parent, 10, 10, 1.0f);
  other.Create(&parent, 100, 10, 1.0f);
  ASSERT_TRUE(ShowActive(&parent));
  EXPECT_EQ(Pixel(&field, 58, 18), Rgb(100, 80, 80));

  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(field.hasFocus());
  EXPECT_EQ(Pixel(&field, 58, 18), Rgb(150, 80, 80));
  QTest::keyClick(&field, Qt::Key_1);
  QTest::keyClick(&field, Qt::Key_Period);
  QTest::keyClick(&field, Qt::Key_5);
  EXPECT_EQ(field.Text(), "1.5");
  EXPECT_FLOAT_EQ(field.Value(), 1.5f);
  QTest::keyClick(&field, Qt::Key_7, Qt::KeypadModifier);  // keypad digits change nothing
  QTest::keyClick(&field, Qt::Key_A);
  QTest::keyClick(&field, Qt::Key_Exclam, Qt::ShiftModifier);  // shifted 1 is still a 1
  EXPECT_EQ(field.Text(), "1.51");
  QTest::keyClick(&field, Qt::Key_Backspace);
  EXPECT_EQ(field.Text(), "1.5");
  QTest::keyClick(&field, Qt::Key_Tab);  // empties, and keeps the focus
  EXPECT_EQ(field.Text(), "");
  EXPECT_TRUE(field.hasFocus());

  QTest::keyClick(&field, Qt::Key_3);
  // A click on the focused field empties it at once.
  QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(field.Text(), "");
  EXPECT_FLOAT_EQ(field.Value(), 0.0f);

  field.SetValue(0.25f);
  EXPECT_EQ(field.Text(), "0.250000");
  QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(field.hasFocus());
  EXPECT_EQ(Pixel(&field, 58, 18), Rgb(100, 80, 80));
  EXPECT_EQ(Pixel(&other, 58, 18), Rgb(150, 80, 80));
}

TEST_F(ControlsTest, EditFieldKeysFollowTheKeyNotTheLayout) {
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;  // X11 key code; 0 where the platform gives none
    int virtualKey;
  };
  const Case cases[] = {
      {Qt::Key_Agrave, Qt::NoModifier, 19, 0x30},      // AZERTY: the "0" key prints a grave a
      {Qt::Key_Ampersand, Qt::NoModifier, 10, 0x31},   // AZERTY: the "1" key prints "&"
      {Qt::Key_Equal, Qt::ShiftModifier, 19, 0x30},    // German: shifted "0" prints "="
      {Qt::Key_9, Qt::NoModifier, 18, 0x39},
      {Qt::Key_7, Qt::KeypadModifier, 79, 0},          // keypad digits change nothing
      {Qt::Key_Period, Qt::KeypadModifier, 91, 0},
      {Qt::Key_Period, Qt::NoModifier, 60, 190},
      {Qt::Key_Greater, Qt::ShiftModifier, 0, 190},
      {Qt::Key_A, Qt::NoModifier, 38, 0},
      {Qt::Key_Backspace, Qt::NoModifier, 22, 8},
      {Qt::Key_Backtab, Qt::ShiftModifier, 23, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CEditWindow::VirtualKey(c.qtKey, c.modifiers, c.scanCode), c.virtualKey)
        << c.qtKey << " " << c.scanCode;
  }
  // The same through a key event as the X11 platform delivers it.
  QWidget parent;
  CEditWindow field;
  field.Create(&parent, 0, 0, 1.0f);
  QKeyEvent shiftedZero(QEvent::KeyPress, Qt::Key_Equal, Qt::ShiftModifier, 19, 0, 0,
                        QStringLiteral("="));
  QCoreApplication::sendEvent(&field, &shiftedZero);
  EXPECT_EQ(field.Text(), "0");
}

}  // namespace
