// Fixed-size UTF-16 text buffers, as the game's records keep their names, ids and paths.
// A FixedText<N> holds at most N - 1 code units plus a terminator; copies into it are bounded
// (longer input is cut), and comparisons are exact, code unit by code unit.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

template <std::size_t N>
struct FixedText {
  static constexpr std::size_t kCapacity = N;
  char16_t units[N];  // always terminated; all zero when unset

  // Copies at most N - 1 units of `text` and terminates; the rest of the buffer is zeroed.
  void Assign(std::u16string_view text) {
    std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    if (length > 0) std::memcpy(units, text.data(), length * sizeof(char16_t));
    std::memset(units + length, 0, (N - length) * sizeof(char16_t));
  }
  void Clear() { std::memset(units, 0, sizeof(units)); }

  std::u16string_view View() const {
    std::size_t length = 0;
    while (length < N && units[length] != 0) ++length;
    return {units, length};
  }
  bool Empty() const { return units[0] == 0; }
  bool Equals(std::u16string_view other) const { return View() == other; }

  template <std::size_t M>
  bool operator==(const FixedText<M>& other) const { return View() == other.View(); }
};

using Text512 = FixedText<512>;
using Text1024 = FixedText<1024>;
