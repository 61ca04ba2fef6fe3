// Number conversions that give what the C run-time's atof and atoi give: leading blanks
// (space, tab, line feed, vertical tab, form feed, carriage return) are skipped, then the longest
// valid prefix is converted; 0 when there is none. They never depend on the process locale.
#pragma once

#include <string_view>

// atof: optional sign, decimal digits with "." and exponent, "0x" hexadecimal, "inf",
// "infinity", "nan"; overflow gives +-infinity.
double CAtof(std::string_view text);
double CAtof(std::u16string_view text);

// atof stored as a 32-bit float (converted as double first, as the readers do).
inline float CAtofFloat(std::string_view text) { return static_cast<float>(CAtof(text)); }
inline float CAtofFloat(std::u16string_view text) { return static_cast<float>(CAtof(text)); }

// atoi as glibc has it: strtol (clamped to the 64-bit long range) cast to int, so values beyond
// the int range wrap.
int CAtoi(std::string_view text);
int CAtoi(std::u16string_view text);

// Whether `c` is one of the blanks the conversions skip.
constexpr bool IsCBlank(char32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
