/*
 * Loads files for the line-oriented readers, turns number lines into floats, charges records to a
 * memory budget and shortens texts for warnings.
 */
#include "model/TextFileSupport.h"

#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"

namespace textfile {

void ReadFloats(std::string_view line, float* values, int wanted) {
  int filled = 0;
  ForEachNumberToken(line, [&](std::string_view token) {
    values[filled++] = CAtofFloat(token);
    // Returning false ends the scan, so surplus numbers are ignored.
    return filled < wanted;
  });
  for (int i = filled; i < wanted; ++i) values[i] = 0.0f;
}

bool RecordBudget::Take(std::size_t bytes, const char* what) {
  // Comparing in two steps avoids a sum that could wrap. With 100 left, 36 bytes fit beside the 64
  // of overhead but 40 do not; a refusal takes nothing.
  if (bytes <= remaining_ && kRecordOverhead <= remaining_ - bytes) {
    remaining_ -= bytes + kRecordOverhead;
    return true;
  }
  // The bars keep a kind from matching inside a longer one.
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
