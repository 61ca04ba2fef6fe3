// The numeric edit field; see EditWindow.h.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "controls/CustomButton.h"
#include "controls/EditWindow.h"
#include "platform/qt/QtGlue.h"

namespace {
constexpr double kTextPoints = 10.0;
constexpr quint32 kX11DigitOne = 10;
constexpr quint32 kX11DigitZero = 19;
const QColor kTextColor(180, 160, 160);

struct KeyVk {
  int qtKey;
  int vk;
};
// Shifted digit keys still type digits: a US layout names them by their symbols.
constexpr KeyVk kShiftedDigits[] = {
    {Qt::Key_ParenRight, 0x30}, {Qt::Key_Exclam, 0x31},     {Qt::Key_At, 0x32},
    {Qt::Key_NumberSign, 0x33}, {Qt::Key_Dollar, 0x34},     {Qt::Key_Percent, 0x35},
    {Qt::Key_AsciiCircum, 0x36}, {Qt::Key_Ampersand, 0x37}, {Qt::Key_Asterisk, 0x38},
    {Qt::Key_ParenLeft, 0x39},
};
}  // namespace

CEditWindow::CEditWindow() {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::ClickFocus);
}

void CEditWindow::Create(QWidget* parent, int32_t px, int32_t py, float scale) {
  dpiScale = scale > 0.0f ? scale : 1.0f;
  width = kEditWidth;
  height = kEditHeight;
  red = 100;
  green = 80;
  blue = 80;
  setParent(parent);
  setGeometry(px, py, width, height);
  show();
}

void CEditWindow::SetValue(float v) {
  EditSetValue(&field, v);
  repaint();
}

int CEditWindow::VirtualKey(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode) {
  if (modifiers & Qt::KeypadModifier) return 0;
  // The digit row is X11 key codes 10 ("1") to 19 ("0"), whatever the layout prints on it.
  if (nativeScanCode >= kX11DigitOne && nativeScanCode <= kX11DigitZero) {
    return nativeScanCode == kX11DigitZero ? 0x30
                                           : 0x31 + static_cast<int>(nativeScanCode - kX11DigitOne);
  }
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x30 + (qtKey - Qt::Key_0);
  if (qtKey == Qt::Key_Period || qtKey == Qt::Key_Greater) return kVkPeriod;
  if (qtKey == Qt::Key_Backspace) return kVkBack;
  if (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab) return kVkTab;
  for (const KeyVk& k : kShiftedDigits) {
    if (k.qtKey == qtKey) return k.vk;
  }
  return 0;
}

bool CEditWindow::event(QEvent* e) {
  // Tab is a key of the field, not a focus move.
  if (e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QWidget::event(e);
}

void CEditWindow::keyPressEvent(QKeyEvent* event) {
  EditKey(&field, VirtualKey(event->key(), event->modifiers(), event->nativeScanCode()));
  repaint();
}

void CEditWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Taking the keyboard focus activates the window, as a click on it does on a desktop.
  if (QWidget* top = window(); top && !top->isActiveWindow()) top->activateWindow();
  setFocus(Qt::MouseFocusReason);
  // The field empties at once; a field that already had the focus shows it at its next paint.
  EditClick(&field);
}

void CEditWindow::focusInEvent(QFocusEvent*) {
  red = kFocusedRed;
  green = 80;
  blue = 80;
  repaint();
}

void CEditWindow::focusOutEvent(QFocusEvent*) {
  red = 100;
  green = 80;
  blue = 80;
  repaint();
}

void CEditWindow::paintEvent(QPaintEvent*) {
  QImage buffer = MakeOffscreenImage(width, height, dpiScale);
  {
    QPainter painter(&buffer);
    FillRoundRect(&painter, QColor(red, green, blue), 0, 0, width, height, 0);
    const std::string display = EditDisplay(&field);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(ToolFont(kTextPoints / dpiScale));
    painter.setPen(kTextColor);
    painter.drawText(QRectF(0, 0, kEditWidth, kEditHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromLatin1(display.c_str()));
  }
  QPainter target(this);
  target.drawImage(0, 0, buffer);
}
