// The owner-drawn controls: the rounded-rectangle fill, the button family rooted in
// CCustomButton (image buttons, text buttons, check boxes), the scroll bar that stands in for
// another widget's native bar, and the numeric edit field. Each is a QWidget that paints into
// an off-screen image and copies it in one drawImage; their state and arithmetic live in
// controls/logic.
#pragma once

#include <QImage>
#include <QWidget>
#include <atomic>
#include <string>
#include <string_view>

#include "app/layout/Layout.h"
#include "controls/logic/ControlLogic.h"

class QPainter;
class QScrollBar;

QColor ToQColor(const Argb& color);

// Fills a rounded rectangle with `color`: four quarter pies and five rectangles, the diameter
// rounded up to an even number; 0 fills the plain rectangle. No anti-aliasing.
void FillRoundRect(QPainter* painter, const QColor& color, float x, float y, float width,
                   float height, int32_t diameter);

// ---- Buttons -------------------------------------------------------------------------------

class CCustomButton : public QWidget {
 public:
  CCustomButton();
  ~CCustomButton() override;

  // The click action; the base does nothing and returns true.
  virtual bool OnClick();
  // Draws the button; returns true.
  virtual bool OnPaint(QPainter* target);

  // Becomes a child of `parent` at the rectangle and shows itself.
  void Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height);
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

class CButtonClose : public CCustomButton {
 public:
  bool OnClick() override;
};
class CButtonMinimize : public CCustomButton {
 public:
  bool OnClick() override;
};
class CButtonMaximize : public CCustomButton {
 public:
  bool OnClick() override;
};
// Toggles the field view's place-as-copy setting and relabels itself after it.
class CButtonCopy : public CCustomButton {
 public:
  bool OnClick() override;
};
// Asks the field view to remove the placed model selected in the placement list.
class CButtonDelete : public CCustomButton {
 public:
  bool OnClick() override;
};
// Writes the placement list to the placement grid files.
class CButtonWriteFile : public CCustomButton {
 public:
  bool OnClick() override;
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

// ---- Scroll bar ----------------------------------------------------------------------------

class CScrollBar : public QWidget {
 public:
  CScrollBar();
  // Becomes a child of `parent` at the rectangle (the view size is the rectangle's) and shows.
  void Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height);
  // The hidden native bar whose state the bar mirrors and sets.
  void SetTarget(QScrollBar* target, bool horizontal, int32_t thickness);
  // Copies the target's range, page and position in (and the thumb length from them).
  void Sync();
  // The target's state in the platform's terms (positions minimum .. maximum − page + 1).
  ScrollInfo TargetInfo() const;
  void SetViewSize(int32_t viewWidth, int32_t viewHeight);

  ScrollBarState state;
  int32_t x = 0, y = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Send(uint16_t position);
  QScrollBar* target_ = nullptr;
};

// ---- Numeric edit field --------------------------------------------------------------------

class CEditWindow : public QWidget {
 public:
  CEditWindow();
  // Becomes a 60 x 20 child of `parent` at (x, y) and shows itself.
  void Create(QWidget* parent, int32_t x, int32_t y);
  // value = v, text = "%4f" of v, repaint.
  void SetValue(float v);
  // What the placement editor reads. UI thread only.
  float Value() const { return field.value; }
  const std::string& Text() const { return field.text; }
  bool Focused() const { return red == kFocusedRed; }

  int32_t width = kEditWidth, height = kEditHeight;
  int32_t red = 100, green = 80, blue = 80;

  // The virtual-key code of a Qt key event: main-keyboard digits (also shifted), full stop,
  // backspace and tab; keypad keys give 0.
  static int VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  static constexpr int32_t kFocusedRed = 150;
  EditFieldState field;
};
