/*
 * Edits the number as text and converts it only when Value is called, so half-typed forms such as
 * "-" or "3." can exist between two keys.
 */
#include "fieldview/precision/NumericEntry.h"

#include <charconv>

void NumericEntry::Type(char c) {
  if (c == '-') {
    // Typing "-" twice takes "5" to "-5" and back. Removing the sign works at full length too;
    // adding one needs room.
    if (!text_.empty() && text_[0] == '-') {
      text_.erase(0, 1);
    } else if (text_.size() < kNumericEntryLength) {
      text_.insert(0, 1, '-');
    }
    return;
  }
  const bool digit = c >= '0' && c <= '9';
  const bool point = c == '.' && text_.find('.') == std::string::npos;
  if ((digit || point) && text_.size() < kNumericEntryLength) text_.push_back(c);
}

void NumericEntry::Backspace() {
  if (!text_.empty()) text_.pop_back();
}

std::optional<float> NumericEntry::Value() const {
  if (text_.find_first_of("0123456789") == std::string::npos) return std::nullopt;
  // A trailing "." is allowed while typing ("3." is 3).
  std::string number = text_;
  if (number.back() == '.') number.pop_back();
  // Puts a zero before a leading point: ".5" becomes "0.5", and "-.5" becomes "-0.5" by inserting
  // after the sign.
  if (number.front() == '.' || number.rfind("-.", 0) == 0) {
    number.insert(number.front() == '-' ? 1 : 0, 1, '0');
  }
  float value = 0.0f;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}
