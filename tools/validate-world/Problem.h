// What validate-world reports: one problem per finding, pointing at a file of the data folder
// and, where it can, at the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class Severity { kError, kWarning };

struct Problem {
  std::string file;   // relative to the data folder, "/" separators
  int64_t line = 0;   // 1-based; 0 when the problem concerns the whole file
  Severity severity = Severity::kError;
  std::string message;
};

using Problems = std::vector<Problem>;

// Appends one problem.
inline void Report(Problems* problems, std::string file, int64_t line, Severity severity,
                   std::string message) {
  problems->push_back({std::move(file), line, severity, std::move(message)});
}

// Sorts by file, line, severity and message, and merges problems that are exactly alike (two
// models sharing one collider file report its flaws once).
void SortAndMerge(Problems* problems);

// `text` in double quotes, for messages (UTF-16 text is written as UTF-8).
std::string Quoted(std::string_view text);
std::string Quoted(std::u16string_view text);

// "error" or "warning".
const char* SeverityName(Severity severity);
