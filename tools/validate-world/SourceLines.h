// Points problems at lines of a text file: the readers report what they skipped or repaired, not
// always where; this finds the line a byte offset falls on, the last line (for text cut off by
// the end of the file) or the first line that names a given text. The file is loaded on first
// use only (at most 256 MB of it), so a model or collider without problems costs nothing more;
// definitions, being small, are searched for each of their levels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Warnings.h"
#include "tools/validate-world/Problem.h"

class World;

class SourceLines {
 public:
  explicit SourceLines(std::u16string path) : path_(std::move(path)) {}

  // The 1-based line holding byte `offset` (the last line for an offset past the end); 0 when
  // the file cannot be read.
  int64_t LineOfByte(std::size_t offset);
  // The number of the file's last line; 0 for an empty or unreadable file.
  int64_t LastLine();
  // The first line at or after `from` that contains `text` (looked for as CP932 and as UTF-8,
  // the encodings of the game's text files and of COLLADA documents); 0 when none does.
  int64_t FindLine(std::u16string_view text, int64_t from = 1);

 private:
  void Load();

  std::u16string path_;
  bool loaded_ = false;
  std::string bytes_;
  std::vector<std::size_t> lineStarts_;
};

// The line a reader's message points at: the number after "line", the line of the byte after
// "byte", the last line when the message speaks of the end of the file; 0 otherwise.
int64_t LineOfMessage(std::string_view message, SourceLines* source);

// Adds every message of `warnings` as a warning in `file`, each at the line it points at, and
// one for the messages the sink dropped.
void AddReaderWarnings(const WarningSink& warnings, const std::string& file, SourceLines* source,
                       const World& world, Problems* problems);
