/*
 * Orders problems by one shared key, drops exact repeats and supplies the small text helpers that
 * messages and reports are built with.
 */
#include "tools/validate-world/Problem.h"

#include <algorithm>
#include <tuple>

#include "platform/TextEncoding.h"

namespace {

// The tuple holds references, so comparing copies no strings, but it must not outlive `p`.
auto Key(const Problem& p) { return std::tie(p.file, p.line, p.severity, p.message); }

}  // namespace

void SortAndMerge(Problems* problems) {
  std::sort(problems->begin(), problems->end(),
            [](const Problem& a, const Problem& b) { return Key(a) < Key(b); });
  // std::unique drops only neighbours, so it needs the sort above, made with the same key.
  problems->erase(std::unique(problems->begin(), problems->end(),
                              [](const Problem& a, const Problem& b) { return Key(a) == Key(b); }),
                  problems->end());
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}

std::string Quoted(std::u16string_view text) { return Quoted(Utf16ToUtf8(text)); }

const char* SeverityName(Severity severity) {
  return severity == Severity::kError ? "error" : "warning";
}
