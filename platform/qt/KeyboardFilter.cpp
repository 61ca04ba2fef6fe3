// Qt key events to DirectInput key codes; see KeyboardFilter.h.
#include "platform/qt/KeyboardFilter.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

// X11 keycodes are the Linux evdev codes plus 8, and evdev codes below 0x59 are PC set-1 scan
// codes, which is what DirectInput numbers its keys by.
constexpr unsigned kX11KeycodeOffset = 8;
// Exclusive bound: 0x58, the F12 entry of the table, is the highest code the keycode fallback can
// return.
constexpr unsigned kSet1DirectRange = 0x59;

struct KeyCode {
  int qtKey;
  int code;
};

// Searched from the top, first match wins. Several Qt keys may share a code: "1" and "!" both give
// 0x02, so a key pressed with Shift and released without it still clears the code it set. The
// arrow and navigation keys must be listed, since their X11 keycodes lie beyond the direct range
// and the fallback would give 0.
constexpr KeyCode kKeyTable[] = {
    {Qt::Key_Escape, 0x01}, {Qt::Key_1, 0x02}, {Qt::Key_2, 0x03}, {Qt::Key_3, 0x04},
    {Qt::Key_4, 0x05}, {Qt::Key_5, 0x06}, {Qt::Key_6, 0x07}, {Qt::Key_7, 0x08},
    {Qt::Key_8, 0x09}, {Qt::Key_9, 0x0A}, {Qt::Key_0, 0x0B}, {Qt::Key_Minus, 0x0C},
    {Qt::Key_Equal, 0x0D}, {Qt::Key_Backspace, 0x0E}, {Qt::Key_Tab, 0x0F},
    {Qt::Key_Q, 0x10}, {Qt::Key_W, 0x11}, {Qt::Key_E, 0x12}, {Qt::Key_R, 0x13},
    {Qt::Key_T, 0x14}, {Qt::Key_Y, 0x15}, {Qt::Key_U, 0x16}, {Qt::Key_I, 0x17},
    {Qt::Key_O, 0x18}, {Qt::Key_P, 0x19}, {Qt::Key_BracketLeft, 0x1A},
    {Qt::Key_BracketRight, 0x1B}, {Qt::Key_Return, 0x1C}, {Qt::Key_Enter, 0x9C},
    {Qt::Key_Control, 0x1D}, {Qt::Key_A, 0x1E}, {Qt::Key_S, 0x1F}, {Qt::Key_D, 0x20},
    {Qt::Key_F, 0x21}, {Qt::Key_G, 0x22}, {Qt::Key_H, 0x23}, {Qt::Key_J, 0x24},
    {Qt::Key_K, 0x25}, {Qt::Key_L, 0x26}, {Qt::Key_Semicolon, 0x27},
    {Qt::Key_Apostrophe, 0x28}, {Qt::Key_QuoteLeft, 0x29}, {Qt::Key_Shift, 0x2A},
    {Qt::Key_Backslash, 0x2B}, {Qt::Key_Z, 0x2C}, {Qt::Key_X, 0x2D}, {Qt::Key_C, 0x2E},
    {Qt::Key_V, 0x2F}, {Qt::Key_B, 0x30}, {Qt::Key_N, 0x31}, {Qt::Key_M, 0x32},
    {Qt::Key_Comma, 0x33}, {Qt::Key_Period, 0x34}, {Qt::Key_Slash, 0x35},
    {Qt::Key_Alt, 0x38}, {Qt::Key_Space, 0x39}, {Qt::Key_CapsLock, 0x3A},
    {Qt::Key_F1, 0x3B}, {Qt::Key_F2, 0x3C}, {Qt::Key_F3, 0x3D}, {Qt::Key_F4, 0x3E},
    {Qt::Key_F5, 0x3F}, {Qt::Key_F6, 0x40}, {Qt::Key_F7, 0x41}, {Qt::Key_F8, 0x42},
    {Qt::Key_F9, 0x43}, {Qt::Key_F10, 0x44}, {Qt::Key_F11, 0x57}, {Qt::Key_F12, 0x58},
    {Qt::Key_Home, 0xC7}, {Qt::Key_Up, 0xC8}, {Qt::Key_PageUp, 0xC9}, {Qt::Key_Left, 0xCB},
    {Qt::Key_Right, 0xCD}, {Qt::Key_End, 0xCF}, {Qt::Key_Down, 0xD0},
    {Qt::Key_PageDown, 0xD1}, {Qt::Key_Insert, 0xD2}, {Qt::Key_Delete, 0xD3},
    // Shifted symbols of a US layout name the digit keys they sit on.
    {Qt::Key_Exclam, 0x02}, {Qt::Key_At, 0x03}, {Qt::Key_NumberSign, 0x04},
    {Qt::Key_Dollar, 0x05}, {Qt::Key_Percent, 0x06}, {Qt::Key_AsciiCircum, 0x07},
    {Qt::Key_Ampersand, 0x08}, {Qt::Key_Asterisk, 0x09}, {Qt::Key_ParenLeft, 0x0A},
    {Qt::Key_ParenRight, 0x0B},
};

// 62 - 8 = 54 = 0x36, the X11 keycode and the code below naming the same key.
constexpr unsigned kX11RightShift = 62;
constexpr int kRightShiftCode = 0x36;

}  // namespace

int DirectInputCode(int qtKey, unsigned nativeScanCode) {
  // Qt reports both Shift keys as Key_Shift, so this test has to come before the table, which
  // would answer 0x2A for either.
  if (qtKey == Qt::Key_Shift && nativeScanCode == kX11RightShift) return kRightShiftCode;
  for (const KeyCode& k : kKeyTable) {
    if (k.qtKey == qtKey) return k.code;
  }
  // Fallback by physical position. Example: "_" on a US keyboard is not in the table, but its
  // keycode 20 gives 20 - 8 = 0x0C, the code of the minus key. The first test keeps the unsigned
  // subtraction from wrapping.
  if (nativeScanCode > kX11KeycodeOffset && nativeScanCode - kX11KeycodeOffset < kSet1DirectRange) {
    return static_cast<int>(nativeScanCode - kX11KeycodeOffset);
  }
  return 0;
}

KeyboardFilter::KeyboardFilter(KeySink keySink, ClearSink clearSink, QObject* parent)
    : QObject(parent), keySink_(std::move(keySink)), clearSink_(std::move(clearSink)) {
  // Without a GUI application object nothing is installed and the filter stays idle, so create it
  // after the application.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    app->installEventFilter(this);
    QObject::connect(app, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState state) {
                       // The release of a key still held when focus leaves may go to another
                       // program, so the keys are cleared here instead of waiting for it.
                       if (state != Qt::ApplicationActive && clearSink_) clearSink_();
                     });
  }
}

KeyboardFilter::~KeyboardFilter() {
  // The application may already be gone when the filter is destroyed.
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

// Only observes: the base class returns false, so the event still reaches its receiver.
bool KeyboardFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Auto-repeat can arrive as release and press pairs, which would make a held key flicker up.
    if (!key->isAutoRepeat() && QGuiApplication::applicationState() == Qt::ApplicationActive) {
      const int code = DirectInputCode(key->key(), key->nativeScanCode());
      if (code != 0 && keySink_) keySink_(code, type == QEvent::KeyPress);
    }
  }
  return QObject::eventFilter(watched, event);
}
