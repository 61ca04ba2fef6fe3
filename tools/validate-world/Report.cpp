/*
 * Prints a finished CheckSummary in one of two forms. The human form needs the problems of one
 * file to stand together, which the sort at the end of CheckWorld provides; the JSON form keeps
 * the given order and prints nothing when there are no problems.
 */
#include "tools/validate-world/Report.h"

#include <string>

#include "tools/model-info/JsonWriter.h"

namespace {

std::string Count(std::size_t n, const char* word) {
  return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

}  // namespace

void WriteHumanReport(std::FILE* out, const CheckSummary& summary) {
  std::size_t errors = 0;
  std::size_t files = 0;
  const std::string* file = nullptr;
  for (const Problem& problem : summary.problems) {
    // A changed file name starts a new heading, so unsorted problems would repeat headings and
    // count a file twice.
    if (file == nullptr || *file != problem.file) {
      file = &problem.file;
      ++files;
      std::fprintf(out, "%s\n", problem.file.c_str());
    }
    errors += problem.severity == Severity::kError ? 1 : 0;
    const std::string where = problem.line > 0 ? "line " + std::to_string(problem.line) + ": " : "";
    std::fprintf(out, "  %s%s: %s\n", where.c_str(), SeverityName(problem.severity), problem.message.c_str());
  }
  const std::string read = Count(summary.filesRead, "file") + " read";
  if (summary.problems.empty()) {
    std::fprintf(out, "no problems found (%s)\n", read.c_str());
    return;
  }
  // Whatever is not an error counts as a warning: 5 problems with 2 errors in one file give "2
  // errors, 3 warnings in 1 file".
  std::fprintf(out, "%s, %s in %s (%s)\n", Count(errors, "error").c_str(),
               Count(summary.problems.size() - errors, "warning").c_str(), Count(files, "file").c_str(), read.c_str());
}

void WriteJsonReport(std::FILE* out, const CheckSummary& summary) {
  for (const Problem& problem : summary.problems) {
    JsonWriter json;
    json.BeginObject();
    json.Key("file");
    json.String(problem.file);
    if (problem.line > 0) {
      json.Key("line");
      json.Integer(problem.line);
    }
    json.Key("severity");
    json.String(SeverityName(problem.severity));
    json.Key("message");
    json.String(problem.message);
    json.EndObject();
    std::fprintf(out, "%s\n", json.Text().c_str());
  }
}
