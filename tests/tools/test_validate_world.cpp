// validate-world run as the user runs it, over the small demo world and over copies of it
// damaged one way each: the clean world passes, and each damage is reported once, at the file
// and line the damage was made in (found by the test itself, not by the tool's code).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/demoworld/SmallWorld.h"
#include "platform/TextEncoding.h"
#include "tests/tools/JsonValue.h"
#include "tools/validate-world/SourceLines.h"
#include "tools/validate-world/World.h"

namespace {

namespace fs = std::filesystem;

// Result of one run. The tests that read problems must pass --json; otherwise the list stays empty
// whatever the tool reported, and only out and errors tell.
struct ToolRun {
  int status = -1;  // -1 when the tool did not exit normally (a crash)
  std::string out;
  std::string errors;
  std::vector<JsonValue> problems;  // with --json: one per stdout line
};

// Wraps an argument in single quotes for the shell; a quote inside closes the string, is escaped
// and reopens it, so a'b becomes 'a'\''b'.
std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Gives a path that no other call has given, without creating anything there: the process id
// separates parallel test processes and the counter, shared by all tags, separates calls within
// one. Two calls with the tag "lines" in process 70 could end in lines-70-0 and lines-70-1.
std::string FreshName(const std::string& tag) {
  static std::atomic<int> counter{0};
  return (fs::temp_directory_path() /
          ("mg-validate-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
      .string();
}

// Runs the tool through the shell and gathers its status and both streams. Each run asks for three
// threads ahead of the caller's arguments, so the exact reports expected by the tests must come
// out the same with several threads at work.
ToolRun RunValidateWorld(const std::vector<std::string>& args) {
  ToolRun run;
  const std::string errors = FreshName("stderr");
  std::string command = Quote(VALIDATE_WORLD_EXE) + " --threads 3";
  for (const std::string& arg : args) command += " " + Quote(arg);
  // stdout comes through the pipe, so stderr needs a file of its own to be checked separately.
  command += " 2>" + Quote(errors);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, got);
  // Waiting for the command here ensures that the error file is complete before it is read.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream errorFile(errors);
  run.errors.assign(std::istreambuf_iterator<char>(errorFile), {});
  fs::remove(errors);
  // Only the JSON output has one object per line; the report for people would fail the parser.
  if (std::find(args.begin(), args.end(), "--json") != args.end()) {
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
      JsonValue value;
      // A line that does not parse fails the test but is still stored, so that the count of
      // problems matches the lines printed.
      EXPECT_TRUE(JsonParser(line).Parse(&value)) << "not JSON: " << line;
      run.problems.push_back(std::move(value));
    }
  }
  return run;
}

// Binary mode keeps the bytes as they are, which matters where the tests count byte offsets or cut
// a file. A file that cannot be opened reads as an empty text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file; the unnamed stream is closed before the function returns, so a
// following run sees all of it.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Splits at line feeds: a carriage return stays at the end of its line, and a closing line feed
// adds no empty line, so "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadText(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counterpart of Lines: writing back what it returned restores the text, with a line feed added if
// the last line had none.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  WriteText(path, text);
}

// The 1-based number of the first line of `path` containing `text`, 0 when none does.
int64_t LineWith(const std::string& path, const std::string& text) {
  const std::vector<std::string> lines = Lines(path);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return static_cast<int64_t>(i + 1);
  }
  return 0;
}

// A copy of the small world, removed when the test process ends.
std::string CopyOfSmallWorld(const std::string& tag) {
  const std::string dir = FreshName(tag);
  // Damage is done only to copies, because the world that SmallWorld names is also read undamaged
  // by other tests.
  fs::copy(demoworld_test::SmallWorld(), dir, fs::copy_options::recursive);
  demoworld_test::Environment()->dirs.push_back(dir);
  return dir;
}

// Reader messages point at lines in three ways: a line number, a byte offset, the end of the file.
TEST(ValidateWorld, ReaderMessagesPointAtTheirLines) {
  const std::string path = FreshName("lines");
  // The mix of line endings, an empty line and a last line without an ending covers the ways in
  // which counting could slip by one.
  WriteText(path, "first\nsecond\r\nthird\n\nfifth");  // lines start at bytes 0, 6, 14, 20, 21
  SourceLines source(Utf8ToUtf16(path));
  const std::pair<const char*, int64_t> cases[] = {
      {"definition line 12: empty PATH skipped", 12},
      {"collider file, byte 0: x", 1},
      {"collider file, byte 5: x", 1},
      {"collider file, byte 6: x", 2},
      {"collider file, byte 20: x", 4},
      {"collider file, byte 999: x", 5},
      {"animation channel cut off by the end of the file; dropped", 5},
      {"3 lines longer than 1023 bytes read in pieces", 0},
      {"geometry \"a\": 2 offsets skipped", 0},
  };
  for (const auto& [message, line] : cases) EXPECT_EQ(LineOfMessage(message, &source), line) << message;
  EXPECT_EQ(source.FindLine(u"ir"), 1);
  EXPECT_EQ(source.FindLine(u"ir", 2), 3);
  EXPECT_EQ(source.FindLine(u"sixth"), 0);
  fs::remove(path);
}

TEST(ValidateWorld, ReaderMessagesAndPathsNameFilesAsReportsDo) {
  const World absolute("/data/w/");
  EXPECT_EQ(absolute.WithoutRoot("placement file /data/w/gridfile/lod0/p0p0.gmf: 2 lines"),
            "placement file gridfile/lod0/p0p0.gmf: 2 lines");
  // The root is removed only where a path begins, here after a blank or a bracket; inside
  // x/data/w/c the same letters are part of another path.
  EXPECT_EQ(absolute.WithoutRoot("/data/w/a and (/data/w/b) but not x/data/w/c"), "a and (b) but not x/data/w/c");
  // With the root "." the leading "./" goes, but the one inside "../b" has to stay, or the path
  // would name another folder.
  EXPECT_EQ(World(".").WithoutRoot("./a ../b \"./c\""), "a ../b \"c\"");
  // Backslashes become slashes and the step through ".." is resolved, so different spellings of
  // one file are reported under one name.
  EXPECT_EQ(World::Display(u".\\model\\rock/../rock/rock.mdl"), "model/rock/rock.mdl");
  EXPECT_EQ(World::Display(u"./model/main_field/field/"), "model/main_field/field");
  EXPECT_EQ(absolute.DisplayResolved(absolute.Resolve(u"./model/ポット/pot.mdl")), "model/ポット/pot.mdl");
}

TEST(ValidateWorld, TheSmallDemoWorldIsClean) {
  // With --json a clean world prints nothing at all; the sentence saying so belongs to the report
  // for people.
  ToolRun json = RunValidateWorld({demoworld_test::SmallWorld(), "--json"});
  EXPECT_EQ(json.status, 0) << json.out;
  EXPECT_TRUE(json.problems.empty());
  ToolRun human = RunValidateWorld({demoworld_test::SmallWorld()});
  EXPECT_EQ(human.status, 0);
  EXPECT_EQ(human.out.rfind("no problems found (", 0), 0u) << human.out;
  // stderr is not a terminal here: no progress line.
  EXPECT_EQ(human.errors, "");
}

struct Damage {
  const char* name;
  // Damages the world in `dir` and says where the one problem must be reported.
  std::function<void(const std::string& dir, std::string* file, int64_t* line)> apply;
  const char* severity;
  const char* says;  // a piece of the message
};

// Each entry has to cause exactly one problem, so a damage with side effects must undo them
// itself. The expected lines are found with the helpers above, which keeps them right when the
// demo world changes.
const Damage kDamages[] = {
    {"missing cell",
     [](const std::string& dir, std::string* file, int64_t* line) {
       *file = "model/main_field/field/5-7.mdl";
       *line = 0;
       fs::remove(dir + "/" + *file);
     },
     "error", "Field5-7"},
    {"missing cell folder",
     [](const std::string& dir, std::string* file, int64_t* line) {
       *file = "model/main_field/field";
       *line = 0;
       // All cells vanish with the folder, yet a single problem for the folder is expected rather
       // than one for each cell.
       fs::remove_all(dir + "/" + *file);
     },
     "error", "the cell folder does not exist"},
    {"bad texture",
     [](const std::string& dir, std::string* file, int64_t* line) {
       // The picture is spoilt, but the problem is expected in the model, at the line that names
       // the picture.
       WriteText(dir + "/model/nature/rock/rock.png", "not a picture");
       *file = "model/nature/rock/rock.mdl";
       *line = LineWith(dir + "/" + *file, "rock.png");
     },
     "error", "rock.png"},
    {"definition naming a missing model",
     [](const std::string& dir, std::string* file, int64_t* line) {
       *file = "model/nature/rock/rock.mdf";
       const std::string path = dir + "/" + *file;
       std::vector<std::string> lines = Lines(path);
       *line = LineWith(path, "rock_lod1.mdl");
       lines[static_cast<std::size_t>(*line - 1)] = "PATH: ./model/nature/rock/rock_gone.mdl";
       WriteLines(path, lines);
     },
     "error", "rock_gone.mdl\" does not exist"},
    {"grid line of 16 fields",
     [](const std::string& dir, std::string* file, int64_t* line) {
       *file = "gridfile/lod0/p0p0.gmf";
       std::vector<std::string> lines = Lines(dir + "/" + *file);
       // Cuts from the last separator to the end, which takes one field away and leaves 16 of 17.
       lines[0].erase(lines[0].rfind('|'));
       WriteLines(dir + "/" + *file, lines);
       *line = 1;
     },
     "error", "16 fields"},
    {"grid line of 18 fields",
     [](const std::string& dir, std::string* file, int64_t* line) {
       *file = "gridfile/lod0/p0m1.gmf";
       std::vector<std::string> lines = Lines(dir + "/" + *file);
       // An added separator and value make 18 fields, one more than a placement line has.
       lines[1] += "|0";
       WriteLines(dir + "/" + *file, lines);
       *line = 2;
     },
     "error", "18 fields"},
    {"definition in a hidden folder",
     [](const std::string& dir, std::string* file, int64_t* line) {
       *file = "model/.old/rock.mdf";
       // rename does not create folders, so the hidden one has to exist first.
       fs::create_directories(dir + "/model/.old");
       fs::rename(dir + "/model/nature/rock/rock.mdf", dir + "/" + *file);
       *line = 0;
     },
     "warning", "hidden folder"},
    {"duplicate unique name",
     [](const std::string& dir, std::string* file, int64_t* line) {
       *file = "gridfile/lod0/p0m1.gmf";
       std::vector<std::string> lines = Lines(dir + "/" + *file);
       lines.push_back(lines[0]);
       WriteLines(dir + "/" + *file, lines);
       *line = static_cast<int64_t>(lines.size());
     },
     "error", "already used by gridfile/lod0/p0m1.gmf line 1"},
    {"model exported into the wrong cell",
     [](const std::string& dir, std::string* file, int64_t* line) {
       std::vector<std::string> from = Lines(dir + "/gridfile/lod0/p1p1.gmf");
       *file = "gridfile/lod0/p2p2.gmf";
       std::vector<std::string> to = Lines(dir + "/" + *file);
       // The line is moved, not copied: leaving it in the old file as well would add a duplicate
       // name to the report.
       to.push_back(from.back());
       from.pop_back();
       WriteLines(dir + "/gridfile/lod0/p1p1.gmf", from);
       WriteLines(dir + "/" + *file, to);
       *line = static_cast<int64_t>(to.size());
     },
     "error", "belongs to cell p1p1"},
    {"truncated animation",
     [](const std::string& dir, std::string* file, int64_t* line) {
       *file = "model/character/skelton/walk.ani";
       const std::string text = ReadText(dir + "/" + *file).substr(0, 3000);
       WriteText(dir + "/" + *file, text);
       *line = std::count(text.begin(), text.end(), '\n') + (text.back() == '\n' ? 0 : 1);
     },
     "warning", "end of the file"},
    {"animation channel naming no bone",
     [](const std::string& dir, std::string* file, int64_t* line) {
       *file = "model/character/skelton/stand.ani";
       const std::string path = dir + "/" + *file;
       std::vector<std::string> lines = Lines(path);
       *line = LineWith(path, "TARGET Hips");
       // The replaced line keeps its place, so the number found before the change stays valid.
       lines[static_cast<std::size_t>(*line - 1)] = "TARGET Nobody";
       WriteLines(path, lines);
     },
     "error", "\"Nobody\" finds no bone"},
    {"collider weight naming a bone the model lacks",
     [](const std::string& dir, std::string* file, int64_t* line) {
       *file = "model/character/skelton/skelton.col";
       const std::string path = dir + "/" + *file;
       std::vector<std::string> lines = Lines(path);
       const auto end = std::find(lines.begin(), lines.end(), "FLOAT_ARRAY_END");
       // Two weights with one bone each, written as pairs of bone and weight: bone 1 with weight
       // 1, then bone 99 with weight 1. Only the second names a bone the model lacks.
       lines.insert(end + 1, {"WEIGHTS_BEGIN", "WEIGHTS_SIZE 2", "APPLY_BONE_NUM 1", "1 1 99 1", "WEIGHTS_END"});
       WriteLines(path, lines);
       *line = LineWith(path, "GEOMETRY_ID body");
     },
     "error", "bone 99"},
    {"cell ground at height 0",
     [](const std::string& dir, std::string* file, int64_t* line) {
       *file = "model/main_field/field/14-13.col";
       const std::string path = dir + "/" + *file;
       std::vector<std::string> lines = Lines(path);
       // The position array's id line, then its two counts, its tag and its data line.
       const std::size_t dataIndex = static_cast<std::size_t>(LineWith(path, "FLOAT_ARRAY_ID ground_positions") + 3);
       ASSERT_EQ(lines[dataIndex - 1], "FLOAT_ARRAY");
       std::string& data = lines[dataIndex];
       // The stream holds its own copy of the text, so the line can be emptied and refilled while
       // the old values are read.
       std::istringstream values(data);
       data.clear();
       std::string value;
       // Every third value is the height, so "1 2 3 4 5 6" becomes "1 2 0 4 5 0 ".
       for (int i = 0; values >> value; ++i) data += (i % 3 == 2 ? "0" : value) + " ";
       WriteLines(path, lines);
       *line = 0;
     },
     "warning", "lie at height 0"},
    {"cell collider of the neighbouring square",
     [](const std::string& dir, std::string* file, int64_t* line) {
       *file = "model/main_field/field/5-7.col";
       // The target exists already, and copy_file fails in that case unless told to overwrite.
       fs::copy_file(dir + "/model/main_field/field/5-8.col", dir + "/" + *file,
                     fs::copy_options::overwrite_existing);
       *line = 0;
     },
     "error", "short of the cell's"},
};

// Each damage gets a fresh copy, so none can hide or add to another. The tool must exit with 1
// even when the single problem is just a warning.
TEST(ValidateWorld, EachDamageIsReportedOnceWhereItWasMade) {
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.name);
    const std::string dir = CopyOfSmallWorld("damage");
    std::string file;
    int64_t line = -1;
    damage.apply(dir, &file, &line);
    ASSERT_GE(line, 0);
    ToolRun run = RunValidateWorld({dir, "--json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.problems.size(), 1u) << run.out;
    // Skips the details, which need exactly one problem, but lets the remaining damages be tested.
    if (run.problems.size() != 1) continue;
    const JsonValue& problem = run.problems[0];
    EXPECT_EQ(problem["file"].text, file);
    // A problem about a whole file has no "line" member, which counts as the 0 of the table.
    EXPECT_EQ(problem.Has("line") ? static_cast<int64_t>(problem["line"].number) : 0, line);
    EXPECT_EQ(problem["severity"].text, damage.severity);
    EXPECT_NE(problem["message"].text.find(damage.says), std::string::npos) << problem["message"].text;
  }
}

// Compares the wording and layout as a whole: files as headings, their problems indented below,
// then the totals. The expected three errors are the nan, the missing model and the missing
// picture; the two warnings are the blank line and the "abc".
TEST(ValidateWorld, HumanReportGroupsProblemsByFileAndCountsThem) {
  const std::string dir = CopyOfSmallWorld("report");
  fs::remove(dir + "/pict/IconDir.png");
  std::vector<std::string> lines = Lines(dir + "/gridfile/lod0/p0p0.gmf");
  lines.push_back("");
  // A line with the full 17 fields, so that only its contents are at fault: field 9 is nan, field
  // 17 is abc. Both path fields name the same missing file, which is reported once.
  lines.push_back("p0p0_x_000|x|0|0|0|0|./model/none.mdl|./model/none.mdl|nan|1|1|1|1|1|0|0|abc");
  WriteLines(dir + "/gridfile/lod0/p0p0.gmf", lines);
  ToolRun run = RunValidateWorld({dir});
  EXPECT_EQ(run.status, 1);
  // The two added lines are the last ones: had the file 5 lines before, the blank one is 6 and the
  // bad one 7.
  const std::string blank = std::to_string(lines.size() - 1);
  const std::string bad = std::to_string(lines.size());
  const std::string expected =
      "gridfile/lod0/p0p0.gmf\n"
      "  line " + blank + ": warning: blank line: the tool skips it\n"
      "  line " + bad + ": error: field 9 (position x) \"nan\" is not a finite number\n"
      "  line " + bad + ": error: the model file \"./model/none.mdl\" does not exist: the tool skips the line\n"
      "  line " + bad + ": warning: field 17 (rotation z) \"abc\" is not a number: it reads as 0.000000\n"
      "pict/IconDir.png\n"
      "  error: does not exist: the model tree's folders draw without a picture\n"
      "3 errors, 2 warnings in 2 files (";
  // Only the beginning is compared; what follows the opening bracket of the summary is left open.
  EXPECT_EQ(run.out.substr(0, expected.size()), expected) << run.out;
}

TEST(ValidateWorld, BadUsageExitsWithTwo) {
  const std::string world = demoworld_test::SmallWorld();
  // RunValidateWorld always puts --threads 3 first, so the empty list means a command without a
  // folder, and the last two rows give the option a second time.
  const std::vector<std::vector<std::string>> usages = {
      {}, {"--bogus", world}, {world, world}, {"/no/such/folder"}, {world + "/pict/IconDir.png"},
      {world, "--threads", "0"}, {world, "--threads"}};
  for (const auto& args : usages) {
    ToolRun run = RunValidateWorld(args);
    EXPECT_EQ(run.status, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(run.errors.find("usage: validate-world DIR"), std::string::npos);
  }
  EXPECT_EQ(RunValidateWorld({"--help"}).status, 0);
}

// Every file of the test fixtures (damaged ones among them) read as what its name says and as a
// text model and a COLLADA document, the first ten also as the shell's pictures, each placement
// fixture also as a placement file, a named pipe as a model, a collider with impossible bone
// numbers and two folder links back to their own folder: all reported, never a crash or a hang.
TEST(ValidateWorld, ReportsEveryFixtureFileWithoutCrashing) {
  const std::string dir = FreshName("fixtures");
  // Registered before anything is created, so the folder is removed even when an assertion ends
  // the test early.
  demoworld_test::Environment()->dirs.push_back(dir);
  for (const char* folder : {"/model/originals", "/model/as", "/model/defs", "/gridfile/lod0", "/pict"}) {
    fs::create_directories(dir + folder);
  }
  const char* pictures[] = {"ButtonClose", "ButtonCloseDown", "ButtonSize", "ButtonSizeDown", "ButtonMin",
                            "ButtonMinDown", "CheckBoxUnChecked", "CheckBoxChecked", "IconDir", "IconMdf"};
  fs::copy(MG_TEST_FIXTURES, dir + "/model/originals", fs::copy_options::recursive);
  int copied = 0;
  // The loop writes into folders beside the one it walks, so it never meets its own copies.
  for (const auto& entry : fs::recursive_directory_iterator(dir + "/model/originals")) {
    if (!entry.is_regular_file()) continue;
    const std::string as = dir + "/model/as/" + std::to_string(copied);
    const std::string original = "./" + fs::relative(entry.path(), dir).generic_string();
    // The definition is what leads the tool to the copies: it names the original and the same
    // bytes under two other endings, so each reader gets input meant for another.
    WriteText(dir + "/model/defs/" + std::to_string(copied) + ".mdf",
              "PATH: " + original + "\nPATH: ./model/as/" + std::to_string(copied) + ".mdl\nPATH: ./model/as/" +
                  std::to_string(copied) + ".dae\n");
    fs::copy_file(entry.path(), as + ".mdl");
    fs::copy_file(entry.path(), as + ".dae");
    if (entry.path().extension() == ".gmf") fs::copy_file(entry.path(), dir + "/gridfile/lod0/p0p0.gmf");
    if (copied < 10) fs::copy_file(entry.path(), dir + "/pict/" + pictures[copied] + ".png");
    ++copied;
  }
  // The first ten files fill the ten picture names; with fewer, some pictures would be missing
  // instead of damaged.
  ASSERT_GT(copied, 10);
  ASSERT_EQ(::mkfifo((dir + "/model/as/pipe.mdl").c_str(), 0600), 0);
  WriteText(dir + "/model/defs/pipe.mdf", "PATH: ./model/as/pipe.mdl\n");
  // A collider whose weights name bones by numbers no palette has.
  fs::create_directories(dir + "/model/hostile");
  fs::copy_file(std::string(MG_TEST_FIXTURES) + "/formats/walker.mdl", dir + "/model/hostile/walker.mdl");
  // The three weights are pairs of bone and weight, with nan, 1e30 and -5 as bones. None can be
  // used as an index, so all three must be counted in one message.
  WriteText(dir + "/model/hostile/walker.col",
            "GEOMETRY_BEGIN\nGEOMETRY_ID body\nCOLLIDER_TYPE COLLIDER_TYPE_SPHERE\nWEIGHTS_BEGIN\nWEIGHTS_SIZE 3\n"
            "APPLY_BONE_NUM 1\nnan 1 1e30 1 -5 1\nWEIGHTS_END\nGEOMETRY_END\n");
  WriteText(dir + "/model/defs/hostile.mdf", "PATH: ./model/hostile/walker.mdl\n");
  // "." leads back to the definitions folder and ".." to its parent, so a search that followed
  // such links without keeping track would never end.
  fs::create_directory_symlink(".", dir + "/model/defs/again");
  fs::create_directory_symlink("..", dir + "/model/defs/up");
  ToolRun run = RunValidateWorld({dir, "--json"});
  // The status must be exactly 1: a crash would give another value, and a hang would never get
  // this far.
  EXPECT_EQ(run.status, 1) << run.errors;
  bool pipeReported = false;
  bool bonesReported = false;
  // The fixtures cause many other problems, which are not compared; only the pipe and the
  // impossible bones are looked for, wherever they stand in the output.
  for (const JsonValue& problem : run.problems) {
    const std::string& message = problem["message"].text;
    pipeReported = pipeReported || message.find("pipe.mdl\" is not a regular file") != std::string::npos;
    bonesReported = bonesReported || (problem["file"].text == "model/hostile/walker.col" &&
                                      message.find("3 of its weights name a bone") != std::string::npos);
  }
  EXPECT_TRUE(pipeReported);
  EXPECT_TRUE(bonesReported);
}

}  // namespace
