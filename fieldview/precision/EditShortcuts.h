// The keys the editing keyboard gains beside the held editing keys: Ctrl+Z undo, Ctrl+Shift+Z and
// Ctrl+Y redo, Ctrl+G "align to ground", and a typed number (digits, "-", ".", Backspace, Enter,
// Escape). They are read from the same 256-byte key state every frame (DirectInput key codes,
// 0x80 = down) but act once per press: a key counts in the frame in which it goes down.
#pragma once

#include <cstdint>
#include <vector>

enum class EditShortcut {
  kUndo,
  kRedo,
  kToggleGroundAlign,
  kType,       // `typed` holds the character
  kBackspace,
  kConfirm,    // Return or keypad Enter
  kCancel,     // Escape
};

struct ShortcutPress {
  EditShortcut shortcut;
  char typed = 0;
};

class EditShortcuts {
 public:
  // The presses of this frame, in key-code order. With Ctrl held only the Ctrl shortcuts count
  // (a digit typed with Ctrl is not part of a number).
  std::vector<ShortcutPress> Poll(const uint8_t keys[256]);
  // Ctrl was held in the last polled frame: an edit in progress snaps.
  bool CtrlHeld() const { return ctrlHeld_; }

 private:
  uint8_t previous_[256] = {};
  bool ctrlHeld_ = false;
};
