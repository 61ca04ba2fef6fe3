// The owner-drawn buttons: the rounded-rectangle fill every text plate uses and the button
// family rooted in CCustomButton (image buttons, text buttons, the title buttons, the list
// buttons and the check boxes). Each paints into an off-screen image and copies it in one
// drawImage; the press/click rule lives in controls/logic.
#pragma once

#include <QImage>
#include <QWidget>
#include <atomic>
#include <string>
#include <string_view>

#include "app/layout/Layout.h"
#include "controls/ControlSinks.h"
#include "controls/logic/ControlLogic.h"

class QPainter;

QColor ToQColor(const Argb& color);

// Fills a rounded rectangle with `color`: four quarter pies and five rectangles, the diameter
// rounded up to an even number; 0 fills the plain rectangle. No anti-aliasing.
void FillRoundRect(QPainter* painter, const QColor& color, float x, float y, float width,
                   float height, int32_t diameter);

class CCustomButton : public QWidget {
 public:
  CCustomButton();
  ~CCustomButton() override;

  // The click action; the base does nothing and returns true.
  virtual bool OnClick();
  // Draws the button; returns true.
  virtual bool OnPaint(QPainter* target);

  // Becomes a child of `parent` at the rectangle and shows itself; labels are drawn at point
  // sizes divided by `dpiScale` (values <= 0 count as 1).
  void Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height,
              float dpiScale);
  // Image mode with the normal and pressed pictures; a missing picture draws nothing.
  void LoadImages(std::u16string_view normalPath, std::u16string_view pressedPath);
  // Clears the label and copies `text` in (at most 1023 characters).
  void SetLabel(std::u16string_view text);
  const std::u16string& Label() const { return label; }
  bool Pressed() const { return state.pressed; }

  int32_t x = 0, y = 0, width = 0, height = 0;
  Argb fillColor{255, 100, 80, 80};
  Argb textColor{255, 200, 180, 180};
  bool imageMode = false;
  float dpiScale = 1.0f;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void PaintImage(QPainter* painter, const QImage& picture);

  ButtonState state;
  std::u16string label;
  QImage image;
  QImage pressedImage;
};

// The title buttons act on the main window they are given.
class CButtonClose : public CCustomButton {
 public:
  explicit CButtonClose(WindowActions* window) : window_(window) {}
  bool OnClick() override;

 private:
  WindowActions* window_;
};
class CButtonMinimize : public CCustomButton {
 public:
  explicit CButtonMinimize(WindowActions* window) : window_(window) {}
  bool OnClick() override;

 private:
  WindowActions* window_;
};
class CButtonMaximize : public CCustomButton {
 public:
  explicit CButtonMaximize(WindowActions* window) : window_(window) {}
  bool OnClick() override;

 private:
  WindowActions* window_;
};
// Toggles the field view's place-as-copy setting and relabels itself after it.
class CButtonCopy : public CCustomButton {
 public:
  explicit CButtonCopy(PlacementActions* field) : field_(field) {}
  bool OnClick() override;

 private:
  PlacementActions* field_;
};
// Asks the field view to remove the placed model selected in the placement list.
class CButtonDelete : public CCustomButton {
 public:
  CButtonDelete(PlacementActions* field, const RowSelection* list) : field_(field), list_(list) {}
  bool OnClick() override;

 private:
  PlacementActions* field_;
  const RowSelection* list_;
};
// Writes the placement list to the placement grid files.
class CButtonWriteFile : public CCustomButton {
 public:
  explicit CButtonWriteFile(PlacementActions* field) : field_(field) {}
  bool OnClick() override;

 private:
  PlacementActions* field_;
};

// The unchecked picture is the normal one, the checked picture the pressed one; a click flips
// `checked`, which the field view reads every frame.
class CCheckBox : public CCustomButton {
 public:
  bool OnClick() override;
  bool OnPaint(QPainter* target) override;
  bool Checked() const { return checked.load(std::memory_order_acquire); }
  void SetChecked(bool value) { checked.store(value, std::memory_order_release); }

 private:
  std::atomic<bool> checked{false};
};

// The labels of the place-original/copy toggle.
inline constexpr char16_t kPlaceOriginalLabel[] = u"オリジナルを配置";
inline constexpr char16_t kPlaceCopyLabel[] = u"   コピーを配置 ";
