// A number typed during a move, scale or rotation: digits, at most one ".", and "-" which flips
// the sign wherever it is typed; Backspace takes back the last character typed. The text is at
// most kNumericEntryLength characters; further characters are ignored.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

inline constexpr std::size_t kNumericEntryLength = 16;

class NumericEntry {
 public:
  // Takes one typed character; anything but a digit, "." or "-" is ignored.
  void Type(char c);
  void Backspace();
  void Clear() { text_.clear(); }

  // True once anything has been typed (also a lone "-").
  bool Active() const { return !text_.empty(); }
  // What the info pane shows: the typed text ("-12.5").
  const std::string& Text() const { return text_; }
  // The typed number; none while the text holds no digit ("", "-", ".").
  std::optional<float> Value() const;

 private:
  std::string text_;
};
