// CEditWindow: the small owner-drawn input for one number (the six random-range fields). It keeps
// the typed digits and full stops, parses them after every key and always shows the parsed value
// with four decimals; the key, parse and display rules live in controls/logic.
#pragma once

#include <QWidget>
#include <string>

#include "app/layout/Layout.h"
#include "controls/logic/ControlLogic.h"

class CEditWindow : public QWidget {
 public:
  CEditWindow();
  // Becomes a 60 x 20 child of `parent` at (x, y) and shows itself; the text is drawn at a
  // point size divided by `dpiScale` (values <= 0 count as 1).
  void Create(QWidget* parent, int32_t x, int32_t y, float dpiScale);
  // value = v, text = "%4f" of v, repaint.
  void SetValue(float v);
  // What the placement editor reads. UI thread only.
  float Value() const { return field.value; }
  const std::string& Text() const { return field.text; }
  bool Focused() const { return red == kFocusedRed; }

  int32_t width = kEditWidth, height = kEditHeight;
  int32_t red = 100, green = 80, blue = 80;
  float dpiScale = 1.0f;

  // The virtual-key code of a Qt key event: main-keyboard digits (also shifted, on any layout:
  // the X11 key code of the digit row decides when the platform gives one), full stop,
  // backspace and tab; keypad keys give 0.
  static int VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode = 0);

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
