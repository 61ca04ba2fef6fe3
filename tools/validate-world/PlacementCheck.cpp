/*
 * Finds the placement files under the level folders and checks them line by line with the shared
 * placement functions for splitting and parsing. FindPlacementFiles makes the sorted jobs, and
 * CheckPlacementFile turns one job into a PlacementResult, passing each stored line to CheckLine.
 * Besides problems, that result collects the unique names and the model files the lines refer to;
 * the model files are not opened here. CheckUniqueNames compares names across files, so it has to
 * run once all results are complete.
 */
#include "tools/validate-world/PlacementCheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "fieldview/core/PlacementFile.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"
#include "tools/validate-world/SourceLines.h"

namespace fs = std::filesystem;

namespace {

// In the order of fields 9 to 17, so that entry k belongs to field kFirstNumberField + k.
constexpr const char* kNumberFieldNames[9] = {"position x", "position y", "position z", "scale x",  "scale y",
                                              "scale z",    "rotation x", "rotation y", "rotation z"};
constexpr int kFirstNumberField = 8;  // field 9, 0-based

// "lod" and a level number written as the export writes it ("lod0", "lod12"), or -1.
int32_t LevelOfFolder(const std::string& name) {
  // Four characters is the shortest form: the prefix and one digit.
  if (name.size() < 4 || name.compare(0, 3, "lod") != 0) return -1;
  int32_t level = -1;
  auto [end, error] = std::from_chars(name.data() + 3, name.data() + name.size(), level);
  // The number must use up the rest of the name and fit 32 bits. The parser accepts a minus sign,
  // so "lod-1" is turned away by the sign test.
  if (error != std::errc() || end != name.data() + name.size() || level < 0) return -1;
  // Writing the number back catches leading zeros: "lod01" parses as 1, but "1" differs from "01",
  // so the result is -1.
  return std::to_string(level) == name.substr(3) ? level : -1;
}

// Whether `stem` is a cell name as PlacementCellName writes it ("p3m2").
bool IsCellName(const std::string& stem) {
  std::size_t at = 0;
  // Two parts of the same form, one for x and one for y: a sign letter and then digits.
  for (int part = 0; part < 2; ++part) {
    if (at >= stem.size() || (stem[at] != 'p' && stem[at] != 'm')) return false;
    const std::size_t digits = ++at;
    while (at < stem.size() && stem[at] >= '0' && stem[at] <= '9') ++at;
    // Allows 1 to 7 digits and no leading zero: "p0m0" and "p3m2" pass, while "p03m2" and "pm2"
    // fail.
    if (at == digits || at - digits > 7 || (stem[digits] == '0' && at - digits > 1)) return false;
  }
  // Nothing may follow the second part, so "p3m2x" fails.
  return at == stem.size();
}

// Whether the field is a decimal number with nothing but blanks around it (atof reads any text,
// giving 0 for what is not a number). Out-of-range values count as numbers; the finiteness check
// reports them.
bool IsNumberText(std::string_view text) {
  while (!text.empty() && IsCBlank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && IsCBlank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // std::from_chars does not accept a leading plus, so one sign is removed by hand. The next line
  // then refuses a second sign; otherwise "+-5" would pass as -5.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used: "12abc" stops after two characters and is refused.
  return error != std::errc::invalid_argument && end == text.data() + text.size();
}

std::string Coordinates(float x, float y) {
  char text[64];
  std::snprintf(text, sizeof(text), "(%.2f, %.2f)", x, y);
  return text;
}

// Cuts off the four characters of ".gmf", so "p3m2.gmf" gives "p3m2". A name of four characters or
// fewer is returned whole.
std::string CellOf(std::u16string_view fileName) {
  std::string name = Utf16ToUtf8(fileName);
  return name.size() > 4 ? name.substr(0, name.size() - 4) : name;
}

// One problem for a line whose unique name or position disagrees with its file's cell.
void CheckCell(const PlacementLine& line, const std::u16string& fileName, const std::string& file, int64_t lineNumber,
               Problems* problems) {
  // The file name is compared with two others: the one the unique name leads to and the one the
  // position leads to.
  const std::u16string byName = PlacementFileNameOf(line.name.View());
  // A position that is not finite has no cell index. The file's own name then stands in for it, so
  // that the position counts as fitting.
  const bool finite = std::isfinite(line.position[0]) && std::isfinite(line.position[1]);
  const std::u16string byPosition =
      finite ? PlacementCellName(PlacementCellIndex(line.position[0]), PlacementCellIndex(line.position[1])) + u".gmf"
             : fileName;
  const bool nameFits = byName == fileName;
  const bool positionFits = byPosition == fileName;
  if (nameFits && positionFits) return;
  const std::string here = CellOf(fileName);
  const std::string name = Quoted(line.name.View());
  const std::string at = Coordinates(line.position[0], line.position[1]);
  std::string message;
  // When name and position agree with each other, the line itself is in the wrong file. When they
  // differ, the report names both cells, since neither tells where the line belongs. If just one
  // of them disagrees, the report gives the effect of that one.
  if (!nameFits && !positionFits && byName == byPosition) {
    message = "the model belongs to cell " + CellOf(byName) + " by its unique name " + name + " and its position " +
              at + ", but the line is in the file of cell " + here;
  } else if (!nameFits && !positionFits) {
    message = "the unique name " + name + " names cell " + CellOf(byName) + " and the position " + at +
              " lies in cell " + CellOf(byPosition) + ", but the line is in the file of cell " + here;
  } else if (!nameFits) {
    message = "the unique name " + name + " names cell " + CellOf(byName) + ", but the line is in the file of cell " +
              here + ": the next export of that model writes to another file";
  } else {
    message = "the position " + at + " lies in cell " + CellOf(byPosition) + ", not in this file's cell " + here +
              ": the field view shows it only when the camera is near " + here;
  }
  Report(problems, file, lineNumber, Severity::kError, message);
}

// Fields 9 to 17: reports values that are not finite (false then) and texts that are not numbers.
bool CheckNumbers(const std::string_view (&fields)[kPlacementFieldCount], const std::string& file, int64_t lineNumber,
                  const std::string& piece, Problems* problems) {
  bool finite = true;
  for (int k = 0; k < 9; ++k) {
    const std::string_view field = fields[kFirstNumberField + k];
    const float value = CAtofFloat(field);
    // For k = 0 this reads "field 9 (position x)". The quoted text loses its trailing blanks; for
    // a field of nothing but blanks, npos + 1 wraps to 0 and the quote is empty.
    const std::string which = "field " + std::to_string(kFirstNumberField + k + 1) + " (" + kNumberFieldNames[k] +
                              ") " + Quoted(Cp932ToUtf16(field.substr(0, field.find_last_not_of(" \t\r\n") + 1)));
    // Tested before the text, so a field gets one report at most. Text that is not a number leaves
    // the result true, because it still reads as a finite value.
    if (!std::isfinite(value)) {
      Report(problems, file, lineNumber, Severity::kError, which + " is not a finite number" + piece);
      finite = false;
    } else if (!IsNumberText(field)) {
      Report(problems, file, lineNumber, Severity::kWarning,
             which + " is not a number: it reads as " + std::to_string(value) + piece);
    }
  }
  return finite;
}

// Checks one line (or one piece of a longer line, which the readers take as a line of its own).
void CheckLine(std::string_view text, const PlacementFileJob& job, const std::u16string& fileName, int64_t lineNumber,
               const std::string& piece, PlacementResult* result) {
  // The fields are views into text, which the pointer comparison further down depends on.
  std::string_view fields[kPlacementFieldCount];
  const int count = SplitPlacementFields(text, fields);
  const std::string& file = result->file;
  if (count != kPlacementFieldCount) {
    const bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
    Report(&result->problems, file, lineNumber, blank ? Severity::kWarning : Severity::kError,
           blank ? "blank line: the tool skips it" + piece
                 : std::to_string(count) + " fields; a placement line has 17" + piece + ": the tool reads the missing ones as empty and 0");
    // With fields missing, the checks below would judge values that the line does not hold.
    return;
  }
  // Fields after the seventeenth are not read; a "|" inside a text shifts every later field.
  std::string_view body = text.substr(0, text.find_last_not_of("\r\n") + 1);
  // Measures where the last field stops against the end of the line without its line break. This
  // relies on the seventeenth field not including the line break.
  const char* seventeenthEnd = fields[kPlacementFieldCount - 1].data() + fields[kPlacementFieldCount - 1].size();
  if (seventeenthEnd != body.data() + body.size()) {
    body.remove_prefix(static_cast<std::size_t>(seventeenthEnd - body.data()));
    // What is left starts at the separator after field 17, so each "|" stands for one further
    // field: "|a|b" makes 19.
    const auto further = std::count(body.begin(), body.end(), '|');
    Report(&result->problems, file, lineNumber, Severity::kError,
           std::to_string(kPlacementFieldCount + further) + " fields; a placement line has 17" + piece +
               ": the tool ignores the fields after the 17th");
    return;
  }
  const PlacementLine line = ParsePlacementLine(text);
  if (line.name.Empty()) {
    Report(&result->problems, file, lineNumber, Severity::kError, "the unique name (field 1) is empty" + piece);
  } else {
    // Recorded whatever the later fields hold, so a line with a bad number still takes part in the
    // check for duplicate names.
    result->names.push_back({std::u16string(line.name.View()), lineNumber});
  }
  const bool numbersFine = CheckNumbers(fields, file, lineNumber, piece, &result->problems);
  const std::u16string_view model = line.modelPath.View();
  const ModelFileKind kind = ChooseModelReader(model, ReaderRule::kSuffix);
  if (model.empty()) {
    Report(&result->problems, file, lineNumber, Severity::kError, "names no model file (field 7): the tool skips the line" + piece);
  } else if (kind == ModelFileKind::kNone) {
    Report(&result->problems, file, lineNumber, Severity::kError,
           "the model file \"" + Utf16ToUtf8(model) +
               "\" (field 7) does not end in \".mdl\" or \".dae\" in lower case: the tool skips the line" + piece);
  } else {
    // Whether the model file is usable is not tested here; the reference carries the line and the
    // consequence for a later report.
    result->references.push_back({file, lineNumber, std::u16string(model), kind, "the tool skips the line"});
  }
  // The comparison needs a file named after a cell, nine finite numbers and a unique name; without
  // one of these there is nothing sound to compare.
  if (job.cellNamed && numbersFine && !line.name.Empty()) {
    CheckCell(line, fileName, file, lineNumber, &result->problems);
  }
}

}  // namespace

std::vector<PlacementFileJob> FindPlacementFiles(const World& world, Problems* problems) {
  std::vector<PlacementFileJob> jobs;
  const fs::path grid = fs::path(world.Root()) / "gridfile";
  std::error_code error;
  // Errors go into the error code, so a missing gridfile folder gives no jobs and no report here.
  for (fs::directory_iterator level(grid, error), end; !error && level != end; level.increment(error)) {
    const std::string folder = level->path().filename().string();
    std::error_code typeError;
    // Plain files beside the level folders are passed over without a warning.
    if (!level->is_directory(typeError)) continue;
    const int32_t lod = LevelOfFolder(folder);
    if (lod < 0) {
      Report(problems, "gridfile/" + folder, 0, Severity::kWarning,
             "is not a level folder (lod0, lod1 ...): nothing reads the files in it");
      continue;
    }
    // Has its own error code, so that a folder that cannot be listed does not end the loop over
    // the levels.
    std::error_code listError;
    for (fs::directory_iterator it(level->path(), listError); !listError && it != end; it.increment(listError)) {
      const fs::path name = it->path().filename();
      if (name.extension() != ".gmf") continue;
      const std::string stem = name.stem().string();
      const std::u16string dataPath = Utf8ToUtf16("./gridfile/" + folder + "/" + name.string());
      const bool cellNamed = IsCellName(stem);
      if (!cellNamed) {
        Report(problems, World::Display(dataPath), 0, Severity::kWarning,
               Quoted(stem) + " is not a cell name (such as p3m2): the tool and the game never read this file");
      }
      // A file without a cell name is still checked line by line; the flag turns off the cell
      // comparison alone.
      jobs.push_back({dataPath, lod, cellNamed});
    }
  }
  // Directory order is unspecified, so the jobs are sorted. Levels compare as numbers, which puts
  // lod2 before lod10, and files within a level compare by path.
  std::sort(jobs.begin(), jobs.end(), [](const PlacementFileJob& a, const PlacementFileJob& b) {
    return a.lod != b.lod ? a.lod < b.lod : a.dataPath < b.dataPath;
  });
  return jobs;
}

PlacementResult CheckPlacementFile(const World& world, const PlacementFileJob& job) {
  PlacementResult result;
  result.file = World::Display(job.dataPath);
  result.lod = job.lod;
  const std::u16string path = world.Resolve(job.dataPath);
  const FileStatus status = StatFile(path);
  if (status.state != FileState::kRegular) {
    Report(&result.problems, result.file, 0, Severity::kError, DescribeUnusable(path, status));
    return result;
  }
  // Released at the end of the function; no return may be added in between without releasing it
  // too.
  GrowArray* lines = GrowArrayCreate(kPlacementLineBuffer);
  WarningSink warnings;
  SourceLines source(path);
  if (!ReadPlacementFileLines(path, lines, &warnings)) {
    Report(&result.problems, result.file, 0, Severity::kError, "cannot be read: its models do not show");
  } else {
    AddReaderWarnings(warnings, result.file, &source, world, &result.problems);
    const std::u16string fileName = Utf8ToUtf16(fs::path(NativePath(path)).filename().string());
    int64_t lineNumber = 1;
    int piece = 0;
    for (int64_t i = 0; i < GrowArrayCount(lines); ++i) {
      const std::string_view text = PlacementStoredLine(lines, i);
      // A stored line without a line break is either a piece of a longer line or the end of a file
      // that lacks a final break.
      const bool endsLine = !text.empty() && text.back() == '\n';
      // A line of 1500 bytes arrives as two pieces: the first has no break and more follows, so it
      // is part 1; the second has the break, but piece is already 1, so it is part 2. An unbroken
      // last line with piece 0 is not taken as split.
      const bool split = piece > 0 || (!endsLine && i + 1 < GrowArrayCount(lines));
      ++piece;
      const std::string note =
          split ? " (part " + std::to_string(piece) + " of a line longer than 1023 bytes, which the tool reads as several lines)" : "";
      CheckLine(text, job, fileName, lineNumber, note, &result);
      if (endsLine) {
        // Counts line breaks, not stored lines, so all parts of a long line are reported under the
        // number it has in the file.
        ++lineNumber;
        piece = 0;
      }
    }
  }
  GrowArrayDestroy(lines);
  return result;
}

void CheckUniqueNames(const std::vector<PlacementResult>& results, Problems* problems) {
  struct FirstUse {
    // Points into the results, which must stay in place while this function runs.
    const std::string* file;
    int64_t line;
  };
  // Names are kept apart by level, so the same name may appear once in each level.
  std::map<int32_t, std::map<std::u16string, FirstUse>> levels;
  for (const PlacementResult& result : results) {
    auto& used = levels[result.lod];
    for (const PlacedName& name : result.names) {
      // emplace leaves an existing entry alone, so a third use is also reported against the first.
      // Which use counts as first follows from the order of the results.
      auto [first, added] = used.emplace(name.name, FirstUse{&result.file, name.line});
      if (added) continue;
      Report(problems, result.file, name.line, Severity::kError,
             "the unique name \"" + Utf16ToUtf8(name.name) + "\" is already used by " + *first->second.file +
                 " line " + std::to_string(first->second.line) + ": the two models cannot be told apart");
    }
  }
}
