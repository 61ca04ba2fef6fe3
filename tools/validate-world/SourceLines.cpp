/*
 * Finds line numbers for messages that hold only a byte offset, a text or a mention of the file's
 * end. The lookups call Load first, then work on the bytes and the table of line starts it fills;
 * an empty table makes them return 0.
 */
#include "tools/validate-world/SourceLines.h"

#include <algorithm>
#include <charconv>

#include "platform/LineReader.h"
#include "platform/TextEncoding.h"
#include "tools/validate-world/World.h"

namespace {

// Locating a line reads the file once more; a bigger file is not worth it (the problem is then
// reported for the whole file).
constexpr std::size_t kMaxLocatedFileBytes = std::size_t{256} << 20;

// The number written right after `word` in `message`, or -1.
int64_t NumberAfter(std::string_view message, std::string_view word) {
  for (std::size_t at = message.find(word); at != std::string_view::npos; at = message.find(word, at + 1)) {
    const bool wordStart = at == 0 || message[at - 1] == ' ';
    const char* first = message.data() + at + word.size();
    const char* last = message.data() + message.size();
    int64_t value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    if (wordStart && error == std::errc() && end != first) return value;
  }
  return -1;
}

}  // namespace

void SourceLines::Load() {
  if (loaded_) return;
  // Set before reading, so a file that failed to load is not tried again.
  loaded_ = true;
  if (!LoadWholeFile(path_, kMaxLocatedFileBytes, &bytes_)) bytes_.clear();
  if (bytes_.empty()) return;
  lineStarts_.push_back(0);
  // Stops one byte early so that a closing newline opens no extra line: "a\nb\n" has the starts 0
  // and 2, two lines.
  for (std::size_t i = 0; i + 1 < bytes_.size(); ++i) {
    if (bytes_[i] == '\n') lineStarts_.push_back(i + 1);
  }
}

int64_t SourceLines::LineOfByte(std::size_t offset) {
  Load();
  if (lineStarts_.empty()) return 0;
  // The starts at or before the offset are counted, which is the 1-based line: with starts 0 and
  // 2, offset 1 gives 1, offset 2 gives 2.
  auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  return static_cast<int64_t>(after - lineStarts_.begin());
}

int64_t SourceLines::LastLine() {
  Load();
  return static_cast<int64_t>(lineStarts_.size());
}

int64_t SourceLines::FindLine(std::u16string_view text, int64_t from) {
  Load();
  if (text.empty() || lineStarts_.empty()) return 0;
  const std::size_t start = from <= 1 ? 0
                            : static_cast<std::size_t>(from - 1) < lineStarts_.size()
                                ? lineStarts_[static_cast<std::size_t>(from - 1)]
                                : bytes_.size();
  // npos is the largest value, so the minimum picks the earlier hit of the two encodings and a
  // miss never wins.
  std::size_t best = std::string::npos;
  for (const std::string& needle : {Utf16ToCp932(text), Utf16ToUtf8(text)}) {
    best = std::min(best, bytes_.find(needle, start));
  }
  return best == std::string::npos ? 0 : LineOfByte(best);
}

int64_t LineOfMessage(std::string_view message, SourceLines* source) {
  if (int64_t line = NumberAfter(message, "line "); line > 0) return line;
  if (int64_t byte = NumberAfter(message, "byte "); byte >= 0) {
    return source->LineOfByte(static_cast<std::size_t>(byte));
  }
  if (message.find("end of the file") != std::string_view::npos) return source->LastLine();
  return 0;
}

void AddReaderWarnings(const WarningSink& warnings, const std::string& file, SourceLines* source,
                       const World& world, Problems* problems) {
  for (const std::string& message : warnings.Messages()) {
    Report(problems, file, LineOfMessage(message, source), Severity::kWarning, world.WithoutRoot(message));
  }
  if (warnings.Dropped() > 0) {
    Report(problems, file, 0, Severity::kWarning,
           std::to_string(warnings.Dropped()) + " more reader warnings not listed");
  }
}
