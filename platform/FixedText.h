// Bounded UTF-16 texts, as the game's records keep their names, ids and paths. A FixedText<N>
// holds at most N - 1 code units (the game's buffers hold N with a terminator); copies into it
// are bounded (longer input is cut), and comparisons are exact, code unit by code unit.
//
// The text is stored at its real length, not in an N-unit buffer: a record costs what its texts
// hold, so files of many small records (bones, materials) load whole within the memory policy.
// FixedText is therefore not trivially copyable: records holding one are created with `new T{}`
// and never cleared with memset or copied bytewise.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

template <std::size_t N>
class FixedText {
 public:
  static constexpr std::size_t kCapacity = N;

  // Copies at most N - 1 units of `text`.
  void Assign(std::u16string_view text) { text_.assign(text.substr(0, text.size() < N - 1 ? text.size() : N - 1)); }
  void Clear() { text_.clear(); }

  std::u16string_view View() const { return text_; }
  bool Empty() const { return text_.empty(); }
  bool Equals(std::u16string_view other) const { return View() == other; }

  template <std::size_t M>
  bool operator==(const FixedText<M>& other) const { return View() == other.View(); }

 private:
  std::u16string text_;
};

using Text512 = FixedText<512>;
using Text1024 = FixedText<1024>;
