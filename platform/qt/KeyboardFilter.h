// The keyboard feed of the 3D panes: an application-wide event filter that turns Qt key presses
// and releases into DirectInput key codes (PC set-1 scan codes: G 0x22, S 0x1F, R 0x13, X 0x2D,
// Y 0x15, Z 0x2C, Shift 0x2A/0x36, arrows 0xC8/0xCB/0xCD/0xD0 ...) and hands them to a sink,
// usually a render device's 256-byte state table. While the application is not active every key
// reads as up: the filter clears the table and ignores key events.
#pragma once

#include <QObject>
#include <functional>

class QKeyEvent;

// The DirectInput code of a Qt key event's key; 0 when the key has none. `nativeScanCode` is
// the platform's code (an X11 keycode) used for keys Qt names only by their shifted symbol.
int DirectInputCode(int qtKey, unsigned nativeScanCode);

class KeyboardFilter : public QObject {
 public:
  using KeySink = std::function<void(int code, bool down)>;
  using ClearSink = std::function<void()>;

  // Installs itself on the application; the sinks are called on the UI thread.
  KeyboardFilter(KeySink keySink, ClearSink clearSink, QObject* parent = nullptr);
  ~KeyboardFilter() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  KeySink keySink_;
  ClearSink clearSink_;
};
