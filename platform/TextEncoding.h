// Conversions between the multibyte text of the game's files (CP932, the Japanese Windows code
// page) and the UTF-16 text the tool keeps inside, plus UTF-8 for the names Linux hands to the C
// library. ASCII passes through unchanged; bytes or units that cannot be converted become U+FFFD
// (towards UTF-16 / UTF-8, apart from the escaped bytes of UTF-8 below) or "?" (towards CP932). All functions are thread-safe.
#pragma once

#include <string>
#include <string_view>

// CP932 bytes to UTF-16; an invalid or truncated sequence gives one U+FFFD per bad byte.
std::u16string Cp932ToUtf16(std::string_view bytes);
// Appends the conversion of `bytes` to `out` (no allocation when `out` has room).
void AppendCp932ToUtf16(std::string_view bytes, std::u16string* out);

// UTF-16 to CP932; a character CP932 has no code for, or a lone surrogate, becomes "?".
std::string Utf16ToCp932(std::u16string_view text);

// UTF-8 to UTF-16. A byte that is not part of a valid sequence (a file name written on another
// system) becomes the lone surrogate U+DC80 + (byte - 0x80), which Utf16ToUtf8 turns back into
// the same byte, so names from the file system survive the round trip byte for byte.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8; an escaped byte (U+DC80..U+DCFF alone) becomes its byte again, any other lone
// surrogate U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// UTF-16 to UTF-8 that is always valid (for JSON and messages): every lone surrogate, escaped
// bytes included, becomes U+FFFD.
std::string Utf16ToValidUtf8(std::u16string_view text);

// Length in bytes of the CP932 character that starts with `lead`: 2 for a lead byte of a
// double-byte character, 1 otherwise.
inline int Cp932CharLength(unsigned char lead) {
  return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
}
