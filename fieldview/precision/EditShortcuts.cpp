/*
 * Turns successive keyboard snapshots into one-time presses by comparing each snapshot with the
 * one stored by the call before. Poll reads the modifiers first, then walks the codes in ascending
 * order and sends each newly down key either to the Ctrl shortcuts or to the typing keys. A key
 * pressed and released between two calls goes unseen.
 */
#include "fieldview/precision/EditShortcuts.h"

#include <cstring>

namespace {

constexpr int kEscape = 0x01, kMinus = 0x0C, kBackspace = 0x0E, kReturn = 0x1C, kCtrlLeft = 0x1D,
              kShiftLeft = 0x2A, kShiftRight = 0x36, kPeriod = 0x34, kY = 0x15, kG = 0x22, kZ = 0x2C,
              kKeypadMinus = 0x4A, kKeypadPeriod = 0x53, kKeypadEnter = 0x9C, kCtrlRight = 0x9D;

bool Down(const uint8_t keys[256], int code) { return (keys[code] & 0x80) != 0; }

// The character a key types, or 0: the top-row digits 0x02-0x0B ("1" ... "9", "0") and the
// keypad digits 0x47-0x52.
char TypedCharacter(int code) {
  if (code >= 0x02 && code <= 0x0A) return char('1' + (code - 0x02));
  if (code == 0x0B) return '0';
  switch (code) {
    case kMinus: case kKeypadMinus: return '-';
    case kPeriod: case kKeypadPeriod: return '.';
    case 0x47: return '7'; case 0x48: return '8'; case 0x49: return '9';
    case 0x4B: return '4'; case 0x4C: return '5'; case 0x4D: return '6';
    case 0x4F: return '1'; case 0x50: return '2'; case 0x51: return '3';
    case 0x52: return '0';
    default: return 0;
  }
}

}  // namespace

std::vector<ShortcutPress> EditShortcuts::Poll(const uint8_t keys[256]) {
  std::vector<ShortcutPress> presses;
  ctrlHeld_ = Down(keys, kCtrlLeft) || Down(keys, kCtrlRight);
  const bool shift = Down(keys, kShiftLeft) || Down(keys, kShiftRight);
  for (int code = 0; code < 256; ++code) {
    // A held key has its bit in both snapshots and is skipped. previous_ starts zeroed, so a key
    // already down at the first call counts as a press.
    if (!Down(keys, code) || (previous_[code] & 0x80)) continue;
    if (ctrlHeld_) {
      if (code == kZ) presses.push_back({shift ? EditShortcut::kRedo : EditShortcut::kUndo});
      if (code == kY) presses.push_back({EditShortcut::kRedo});
      if (code == kG) presses.push_back({EditShortcut::kToggleGroundAlign});
      continue;
    }
    if (const char c = TypedCharacter(code)) presses.push_back({EditShortcut::kType, c});
    if (code == kBackspace) presses.push_back({EditShortcut::kBackspace});
    if (code == kReturn || code == kKeypadEnter) presses.push_back({EditShortcut::kConfirm});
    if (code == kEscape) presses.push_back({EditShortcut::kCancel});
  }
  // Stored after the loop, which still needs the old state. Keys pressed with Ctrl are stored too,
  // so letting go of Ctrl while 5 stays down types nothing.
  std::memcpy(previous_, keys, sizeof previous_);
  return presses;
}
