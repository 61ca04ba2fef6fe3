// Shared pieces of the two line-oriented readers (text models and animations): tokenising tag
// lines and number lines, and the memory budget that bounds what a damaged file can make the
// reader allocate. Internal to the model library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/LineReader.h"
#include "platform/MemoryPolicy.h"
#include "platform/Warnings.h"

namespace textfile {

// A set of ASCII separator characters; the line end never reaches the tokenisers.
struct Separators {
  std::array<bool, 128> ascii{};
  constexpr explicit Separators(const char* characters) {
    for (const char* c = characters; *c != '\0'; ++c) ascii[static_cast<unsigned char>(*c)] = true;
  }
  template <typename Char>
  constexpr bool Contains(Char c) const {
    auto code = static_cast<std::uint32_t>(c);
    return code < 128 && ascii[code];
  }
};

inline constexpr Separators kTopLevel(" []<>");   // top level, materials, textures, geometries
inline constexpr Separators kDataBlock(" <>");    // float arrays, primitive lists, weights
inline constexpr Separators kBoneBlock(" \t<>");  // bone blocks
inline constexpr Separators kSpaceOnly(" ");      // identifier lines, number lines

// Cuts a line at its first NUL, where the C string functions would stop.
template <typename Char>
std::basic_string_view<Char> UpToNul(std::basic_string_view<Char> line) {
  std::size_t nul = line.find(Char(0));
  return nul == std::basic_string_view<Char>::npos ? line : line.substr(0, nul);
}

// Splits a line into tokens, skipping runs of separators, the way strtok does.
template <typename Char>
class Tokenizer {
 public:
  Tokenizer(std::basic_string_view<Char> line, const Separators& separators)
      : line_(UpToNul(line)), separators_(separators) {}

  bool Next(std::basic_string_view<Char>* token) {
    while (position_ < line_.size() && separators_.Contains(line_[position_])) ++position_;
    if (position_ >= line_.size()) return false;
    std::size_t start = position_;
    while (position_ < line_.size() && !separators_.Contains(line_[position_])) ++position_;
    *token = line_.substr(start, position_ - start);
    return true;
  }

 private:
  std::basic_string_view<Char> line_;
  const Separators& separators_;
  std::size_t position_ = 0;
};

// The first and second token of a tag line; empty when missing.
struct TagLine {
  std::u16string_view tag;
  std::u16string_view value;
};

inline TagLine SplitTag(std::u16string_view line, const Separators& separators) {
  TagLine result;
  Tokenizer<char16_t> tokens(line, separators);
  if (tokens.Next(&result.tag)) tokens.Next(&result.value);
  return result;
}

// Calls `f(token)` for each space-separated token of a number line until `f` returns false.
template <typename F>
void ForEachNumberToken(std::string_view line, F&& f) {
  line = UpToNul(line);
  const char* p = line.data();
  const char* end = p + line.size();
  while (p < end) {
    while (p < end && *p == ' ') ++p;
    if (p >= end) break;
    const char* space = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(end - p)));
    const char* tokenEnd = space == nullptr ? end : space;
    if (!f(std::string_view(p, static_cast<std::size_t>(tokenEnd - p)))) return;
    p = tokenEnd;
  }
}

// The most space-separated tokens a line of `length` bytes can hold.
inline std::int64_t MaxTokens(std::size_t length) { return static_cast<std::int64_t>((length + 1) / 2); }

// count × factor, saturated at `limit` (both non-negative), without overflow.
inline std::int64_t SaturatedProduct(std::int64_t count, std::int64_t factor, std::int64_t limit) {
  if (count <= 0 || factor <= 0) return 0;
  if (count > limit / factor) return limit;
  std::int64_t product = count * factor;
  return product > limit ? limit : product;
}

// Fills `values` with the first numbers of a line; missing ones are 0. Never reads past the line.
void ReadFloats(std::string_view line, float* values, int wanted);

// The buffer size of a value line announced as holding `values` numbers of at most 128
// characters each (so the line holds values × 128 − 1 characters), saturated far beyond any file.
inline std::size_t ValueLineBuffer(std::int64_t values) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 56;
  return static_cast<std::size_t>(SaturatedProduct(values, 128, kLimit));
}

// Bytes of records (matrices, weight rows, the records themselves) a reader may create for one
// file: the memory policy's budget (platform/MemoryPolicy.h). A well-formed file needs a small
// part of it; a damaged one that would need more has the excess skipped, with one warning per
// kind of record that names the limit.
class RecordBudget {
 public:
  // What each record costs beyond its own size: allocation headers and the empty lists it starts
  // with.
  static constexpr std::size_t kRecordOverhead = 64;

  RecordBudget(std::size_t fileBytes, WarningSink* warnings)
      : limit_(MemoryBudgetFor(fileBytes)), remaining_(limit_), warnings_(warnings) {}

  // Takes `bytes` (plus kRecordOverhead) from the budget; false (and a warning naming `what`
  // the first time) when the budget is spent.
  bool Take(std::size_t bytes, const char* what);

 private:
  std::size_t limit_;
  std::size_t remaining_;
  WarningSink* warnings_;
  std::string warned_;  // kinds already warned about, separated by "|"
};

// Converts a UTF-16 token for a message.
std::string ForMessage(std::u16string_view text);

// Loads the whole regular file into `bytes`. A file that cannot be loaded is reported with its
// reason as "<what> file <reason>" ("text model file is a folder", "... does not exist").
bool LoadTextFile(std::u16string_view path, std::size_t maxBytes, const char* what,
                  std::string* bytes, WarningSink* warnings);

}  // namespace textfile
