#include "model/TextFileSupport.h"

#include <fast_float/fast_float.h>

#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"

namespace textfile {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The end of the token at `p`: the next space or `end`.
const char* TokenEnd(const char* p, const char* end) {
  const char* space = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(end - p)));
  return space == nullptr ? end : space;
}

// Whether a number is stopped here by the end of its token.
bool EndsToken(const char* p, const char* end) { return p == end || *p == ' '; }

}  // namespace

// Plain decimal tokens ("-12.5e3"), which number lines hold almost only, are converted in one
// pass; anything else (signs "+", hexadecimal, "inf", trailing characters, out of range) goes
// through the C conversion of the whole token. A plain token converts the same either way: the
// conversion is correctly rounded, and a leading minus only negates it.
const char* ParseFloatToken(const char* p, const char* end, double* value) {
  const bool plain = Digit(*p) || ((*p == '-' || *p == '.') && end - p > 1 && Digit(p[1]));
  if (plain) {
    auto result = fast_float::from_chars(p, end, *value);
    if (result.ec == std::errc() && EndsToken(result.ptr, end)) return result.ptr;
  }
  const char* tokenEnd = TokenEnd(p, end);
  *value = CAtof(std::string_view(p, static_cast<std::size_t>(tokenEnd - p)));
  return tokenEnd;
}

const char* ParseIntToken(const char* p, const char* end, int* value) {
  // Up to nine digits cannot overflow; longer ones and anything else take the C conversion.
  constexpr int kPlainDigits = 9;
  const bool negative = *p == '-';
  const char* digits = negative ? p + 1 : p;
  const char* q = digits;
  int magnitude = 0;
  while (q < end && Digit(*q) && q - digits < kPlainDigits) magnitude = magnitude * 10 + (*q++ - '0');
  if (q > digits && EndsToken(q, end)) {
    *value = negative ? -magnitude : magnitude;
    return q;
  }
  const char* tokenEnd = TokenEnd(p, end);
  *value = CAtoi(std::string_view(p, static_cast<std::size_t>(tokenEnd - p)));
  return tokenEnd;
}

void ReadFloats(std::string_view line, float* values, int wanted) {
  int filled = 0;
  ForEachNumber<double>(line, [&](double value) {
    values[filled++] = static_cast<float>(value);
    return filled < wanted;
  });
  for (int i = filled; i < wanted; ++i) values[i] = 0.0f;
}

bool RecordBudget::Take(std::size_t bytes, const char* what) {
  if (bytes <= remaining_ && kRecordOverhead <= remaining_ - bytes) {
    remaining_ -= bytes + kRecordOverhead;
    return true;
  }
  std::string key = std::string("|") + what + "|";
  if (warned_.find(key) == std::string::npos) {
    warned_ += key;
    Warn(warnings_, "the memory limit of the file (" + std::to_string(limit_) +
                        " bytes: 64 MiB + 8 x its size) is spent: further " + what + " skipped");
  }
  return false;
}

std::string ForMessage(std::u16string_view text) {
  constexpr std::size_t kMaxShown = 64;
  return Utf16ToUtf8(text.substr(0, kMaxShown));
}

bool LoadTextFile(std::u16string_view path, std::size_t maxBytes, const char* what,
                  std::string* bytes, WarningSink* warnings) {
  std::string reason;
  if (LoadWholeFile(path, maxBytes, bytes, &reason)) return true;
  Warn(warnings, std::string(what) + " file " + reason);
  return false;
}

}  // namespace textfile
