// Decimal floats go through fast_float, hexadecimal ones through std::from_chars; integers are
// accumulated by hand so that overflow clamps as strtol does.
#include "platform/Numbers.h"

#include <fast_float/fast_float.h>

#include <charconv>
#include <cstdint>
#include <limits>

namespace {

// Longest ASCII stretch of a UTF-16 text that a number can use, copied into `buffer`.
std::string_view AsciiPrefix(std::u16string_view text, std::string* buffer) {
  std::size_t length = 0;
  while (length < text.size() && text[length] < 0x80 && text[length] != 0) ++length;
  buffer->resize(length);
  for (std::size_t i = 0; i < length; ++i) (*buffer)[i] = static_cast<char>(text[i]);
  return *buffer;
}

// The text after its leading blanks.
std::u16string_view SkipBlanks(std::u16string_view text) {
  std::size_t start = 0;
  while (start < text.size() && IsCBlank(text[start])) ++start;
  return text.substr(start);
}

// Moves *p past leading blanks and one sign; whether the sign was a minus.
bool SkipBlanksAndSign(const char** p, const char* end) {
  while (*p < end && IsCBlank(static_cast<unsigned char>(**p))) ++*p;
  if (*p < end && (**p == '+' || **p == '-')) {
    const bool negative = **p == '-';
    ++*p;
    return negative;
  }
  return false;
}

}  // namespace

double CAtof(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  const bool negative = SkipBlanksAndSign(&p, end);
  if (p >= end) return 0.0;
  double value = 0.0;
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    // "0x" without hexadecimal digits converts the "0" alone. from_chars would take a sign
    // after the "0x", which is not part of a number.
    if (end - p > 2 && (p[2] == '-' || p[2] == '+')) return negative ? -0.0 : 0.0;
    auto result = std::from_chars(p + 2, end, value, std::chars_format::hex);
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) value = 0.0;
    if (result.ec == std::errc::result_out_of_range) {
      value = result.ptr == p + 2 ? 0.0 : std::numeric_limits<double>::infinity();
    }
  } else if (*p == '-' || *p == '+') {
    return 0.0;  // a second sign is not part of a number
  } else {
    auto result = fast_float::from_chars(p, end, value);
    // Nothing converted: the C run-time gives +0 whatever sign came before.
    if (result.ec == std::errc::invalid_argument) return 0.0;
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range) value = 0.0;
  }
  return negative ? -value : value;
}

double CAtof(std::u16string_view text) {
  std::string buffer;
  return CAtof(AsciiPrefix(SkipBlanks(text), &buffer));
}

int CAtoi(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  const bool negative = SkipBlanksAndSign(&p, end);
  // Magnitudes are kept up to 2^63, the largest a long can take (negated).
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    if (magnitude > kLimit / 10) {
      magnitude = kLimit + 1;
    } else {
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p - '0');
      if (magnitude > kLimit) magnitude = kLimit + 1;
    }
    ++p;
  }
  std::int64_t value;
  if (negative) {
    value = magnitude >= kLimit ? std::numeric_limits<std::int64_t>::min()
                                : -static_cast<std::int64_t>(magnitude);
  } else {
    value = magnitude >= kLimit ? std::numeric_limits<std::int64_t>::max()
                                : static_cast<std::int64_t>(magnitude);
  }
  // The cast to int keeps the low 32 bits, as glibc's atoi does.
  return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

int CAtoi(std::u16string_view text) {
  std::string buffer;
  return CAtoi(AsciiPrefix(SkipBlanks(text), &buffer));
}
