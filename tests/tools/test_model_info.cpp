/*
 * Runs the model-info executable as a separate process and checks what a caller can observe: the
 * exit status, one JSON object per line of stdout, and the messages on stderr. RunModelInfo quotes
 * the arguments for the shell, collects both streams and parses each stdout line, and the tests
 * then index into the parsed objects. Status is asserted before the objects are looked at, with
 * stderr as the failure text, because a failed run leaves little to index. Runs in one process
 * reuse the same stderr file, so they must follow one another and never overlap.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <algorithm>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/tools/JsonValue.h"

namespace {

// Result of one run; status stays -1 when the command could not be started or did not exit
// normally.
struct ToolRun {
  int status = -1;
  std::vector<JsonValue> objects;  // one per stdout line
  std::string errors;
};

// An empty name gives the folder itself with its closing slash, the form in which the tool is
// expected to print a model's directory.
std::string Fixture(const char* name) { return std::string(MG_TEST_FIXTURES) + "/formats/" + name; }

// Makes one shell word of any argument. Single quotes protect everything but a single quote, which
// is written by closing the string, escaping the quote and reopening: it's becomes 'it'\''s'.
std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ToolRun RunModelInfo(const std::vector<std::string>& args) {
  ToolRun run;
  // The process id keeps test processes running side by side from overwriting each other's
  // messages.
  std::filesystem::path errors = std::filesystem::temp_directory_path() /
                                 ("mg_model_info_" + std::to_string(::getpid()) + ".err");
  std::string command = Quote(MODEL_INFO_EXE);
  for (const std::string& arg : args) command += " " + Quote(arg);
  // popen hands back only stdout, so stderr goes through a file; this also keeps messages from
  // mixing with the JSON lines.
  command += " 2>" + Quote(errors.string());
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::string out;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, got);
  // pclose waits for the command to end, so the error file is complete when it is read below. Its
  // result is a wait status, not an exit code, and has to be unpacked.
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    JsonValue value;
    // A fatal assertion cannot be used in a function that returns a value. The object is stored
    // even when parsing fails, so the number of objects still equals the number of lines printed.
    EXPECT_TRUE(JsonParser(line).Parse(&value)) << "not JSON: " << line;
    run.objects.push_back(std::move(value));
  }
  std::ifstream errorFile(errors);
  run.errors.assign(std::istreambuf_iterator<char>(errorFile), {});
  std::filesystem::remove(errors);
  return run;
}

// Collects the array's items for comparison in one go; an item that is not a number counts as 0.
std::vector<double> Numbers(const JsonValue& array) {
  std::vector<double> values;
  for (const JsonValue& item : array.items) values.push_back(item.number);
  return values;
}

TEST(ModelInfo, TextModelWithCp932NamesAndCrLf) {
  ToolRun run = RunModelInfo({Fixture("walker.mdl")});
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_EQ(run.objects.size(), 1u);
  const JsonValue& model = run.objects[0];
  EXPECT_EQ(model["kind"].text, "model");
  EXPECT_EQ(model["modelId"].text, "walker");
  EXPECT_EQ(model["colliderFilePath"].text, "walker.col");
  EXPECT_EQ(model["directory"].text, Fixture(""));
  const JsonValue& geometry = model["geometries"][0];
  EXPECT_EQ(geometry["id"].text, "body");
  // A matrix is printed flat, as 16 numbers in one array.
  EXPECT_EQ(geometry["bindShapeMatrix"].size(), 16u);
  EXPECT_EQ(geometry["floatArrays"][0]["width"].number, 3);
  EXPECT_EQ(geometry["floatArrays"][0]["tuples"].number, 3);
  EXPECT_EQ(geometry["floatArrays"][1]["width"].number, 2);
  const JsonValue& polygons = geometry["polygons"][0];
  EXPECT_EQ(polygons["materialId"].text, "肌");
  EXPECT_EQ(polygons["texSourceIds"][0].text, "body-uv");
  EXPECT_EQ(polygons["normalOffset"].number, -1);
  EXPECT_EQ(polygons["texOffset"].number, 1);
  // Each vertex takes one index for the position and one for the texture coordinate, the normal
  // offset of -1 adding none, so 6 indices make 3 vertices.
  EXPECT_EQ(polygons["indices"].number, 6);
  EXPECT_EQ(polygons["vertices"].number, 3);
  EXPECT_EQ(geometry["weightsSize"].number, 3);
  EXPECT_FALSE(geometry.Has("weightsHistogram"));
  const JsonValue& material = model["materials"][0];
  EXPECT_EQ(material["name"].text, "肌");
  // The fixture's colours are exact in binary floating point, so they can be compared without a
  // tolerance.
  EXPECT_EQ(Numbers(material["diffuse"]), (std::vector<double>{1, 0.5, 0.25, 1}));
  EXPECT_EQ(Numbers(material["emission"]), (std::vector<double>{0, 0, 0, 1}));
  EXPECT_EQ(material["textureName"].text, "skin-tex");
  EXPECT_EQ(model["textures"][0]["name"].text, "skin.png");
  EXPECT_EQ(model["boneArray"].size(), 2u);
  EXPECT_EQ(model["boneArray"][1].text, "arm");
  EXPECT_EQ(model["rootBones"].number, 1);
  EXPECT_EQ(model["bones"].number, 2);  // the hierarchy shares the bone array's records
  EXPECT_EQ(model["animations"].size(), 0u);
  // The kind is compared, not the size, because a missing key also has size 0.
  EXPECT_EQ(model["warnings"].kind, JsonValue::kArray);
}

TEST(ModelInfo, ColladaDocumentAddsTheWeightsHistogram) {
  ToolRun run = RunModelInfo({Fixture("tiny_skin.dae")});
  ASSERT_EQ(run.status, 0) << run.errors;
  // at throws on an empty list, which fails the test instead of reading past the end.
  const JsonValue& model = run.objects.at(0);
  EXPECT_EQ(model["modelId"].text, "tiny_skin");
  const JsonValue& geometry = model["geometries"][0];
  EXPECT_EQ(geometry["polygons"][0]["vertices"].number, 6);
  EXPECT_EQ(geometry["weightsSize"].number, 4);
  // The nine counts add up to the 4 of weightsSize above: 1 + 2 + 1.
  EXPECT_EQ(Numbers(geometry["weightsHistogram"]), (std::vector<double>{1, 2, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(model["boneArray"].size(), 2u);
  EXPECT_EQ(model["animations"].size(), 1u);
}

TEST(ModelInfo, AnimationIsAppendedToTheNamedModel) {
  ToolRun run = RunModelInfo({"--model", Fixture("walker.mdl"), Fixture("walk.ani"), Fixture("other.ani")});
  // One failing file sets the status to 1 but does not suppress the object of the file that was
  // read.
  EXPECT_EQ(run.status, 1);
  ASSERT_EQ(run.objects.size(), 1u);  // the file naming another model prints nothing
  const JsonValue& animation = run.objects[0]["animations"][0];
  EXPECT_EQ(animation["id"].text, "walk");
  ASSERT_EQ(animation["channels"].size(), 2u);
  EXPECT_EQ(animation["channels"][0]["target"].text, "arm-id");
  EXPECT_TRUE(animation["channels"][0]["boneFound"].boolean);
  EXPECT_EQ(animation["channels"][0]["keys"].number, 2);
  EXPECT_EQ(animation["channels"][0]["poses"].number, 2);
  // A channel whose target matches no bone is still listed, marked by the flag.
  EXPECT_FALSE(animation["channels"][1]["boneFound"].boolean);
  EXPECT_NE(run.errors.find("other.ani"), std::string::npos) << run.errors;
}

TEST(ModelInfo, ColliderFiles) {
  // The flag is repeated because it applies to the file right after it.
  ToolRun run = RunModelInfo({"--collider", Fixture("walker.col"), "--collider", Fixture("mixed_crlf.col")});
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_EQ(run.objects.size(), 2u);
  const JsonValue& walker = run.objects[0];
  EXPECT_EQ(walker["kind"].text, "collider");
  EXPECT_EQ(walker["name"].text, "walker_ゼリー");
  EXPECT_EQ(walker["shapes"][0]["name"].text, "ゼリー");
  EXPECT_EQ(walker["shapes"][0]["type"].number, 1);
  EXPECT_EQ(walker["shapes"][0]["radius"].number, 0.75);
  const JsonValue& mixed = run.objects[1];
  ASSERT_EQ(mixed["shapes"].size(), 2u);
  EXPECT_EQ(mixed["shapes"][0]["weightsSize"].number, 2);
  // The translation (2, 3, 4) stands in the last four numbers, not in every fourth one.
  EXPECT_EQ(Numbers(mixed["shapes"][0]["bindShapeMatrix"]),
            (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1}));
  EXPECT_EQ(Numbers(walker["shapes"][0]["bindShapeMatrix"]),
            (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));  // identity unless read
  EXPECT_EQ(mixed["shapes"][0]["floatArrays"][0]["tuples"].number, 2);
  const JsonValue& polygons = mixed["shapes"][1]["polygons"][0];
  EXPECT_EQ(polygons["vertexSourceId"].text, "floor-pos");
  EXPECT_EQ(polygons["pairCount"].number, 3);
  EXPECT_EQ(polygons["vertexIndices"].number, 3);
  EXPECT_EQ(polygons["normalIndices"].number, 3);
  EXPECT_GE(mixed["warnings"].size(), 1u);  // the unfinished shape is reported
}

TEST(ModelInfo, DefinitionAndPlacementFiles) {
  ToolRun run = RunModelInfo({Fixture("pot.mdf"), Fixture("p0p0.gmf")});
  ASSERT_EQ(run.status, 0) << run.errors;
  ASSERT_EQ(run.objects.size(), 2u);
  const JsonValue& definition = run.objects[0];
  EXPECT_EQ(definition["kind"].text, "definition");
  ASSERT_EQ(definition["entries"].size(), 2u);
  EXPECT_EQ(definition["entries"][0]["path"].text, "./model/ポット/pot_high.mdl");
  // The tool doubles each backslash when it writes the JSON and the parser undoes it, so the path
  // is compared as it stands in the definition.
  EXPECT_EQ(definition["entries"][1]["path"].text, "C:\\data\\pot_low.mdl");
  EXPECT_EQ(definition["entries"][1]["lod"].number, 1);
  EXPECT_EQ(definition["entries"][1]["shader"].number, 2);
  EXPECT_EQ(definition["entries"][1]["listNumber"].number, 5);
  EXPECT_EQ(definition["entries"][1]["animated"].number, 1);
  const JsonValue& placement = run.objects[1];
  EXPECT_EQ(placement["kind"].text, "placement");
  ASSERT_EQ(placement["lines"].size(), 2u);
  const JsonValue& line = placement["lines"][0];
  EXPECT_EQ(line["name"].text, "p0p0_ポット_000");
  EXPECT_EQ(line["modelId"].text, "ポット");
  EXPECT_EQ(line["animated"].number, 1);
  EXPECT_EQ(line["firstLevelPath"].text, "./model/ポット/pot_high.mdl");
  EXPECT_EQ(Numbers(line["position"]), (std::vector<double>{1.5, -2, 0.25}));
  EXPECT_EQ(Numbers(line["scale"]), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Numbers(line["rotation"]), (std::vector<double>{0, -90, 180}));
  EXPECT_EQ(placement["lines"][1]["shader"].number, 3);
  EXPECT_EQ(placement["lines"][1]["modelPath"].text, "");
}

// A temporary path of this process, so that parallel runs never share one.
std::filesystem::path TemporaryPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("mg_model_info_" + std::to_string(::getpid()) + "_" + name);
}

// The parser refuses raw control characters and unknown escapes, so getting the name back
// unchanged shows that the writer escaped the quote, the backslash, the tab and the byte 0x01.
TEST(ModelInfo, StringsAreEscaped) {
  std::filesystem::path file = TemporaryPath("escape.gmf");
  // The line has the 17 fields of a placement line. The unnamed stream closes at the end of the
  // statement, so the file is complete before the tool opens it.
  std::ofstream(file, std::ios::binary) << "a\"b\\c\td\x01|id|0|0|0|0|m|f|1|2|3|4|5|6|7|8|9\n";
  ToolRun run = RunModelInfo({file.string()});
  std::filesystem::remove(file);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.objects.at(0)["lines"][0]["name"].text, "a\"b\\c\td\x01");
}

// Status 2 answers a command line that cannot be carried out, 1 a file that could not be read, and
// 0 a run in which every file was read. A mixed run still prints the objects of its good files, as
// the row with pot.mdf and a missing model shows.
TEST(ModelInfo, ExitStatusAndMessages) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::size_t objects;
    const char* named;  // what stderr must name, or null
  } cases[] = {
      {{}, 2, 0, "usage"},
      {{"--bogus", Fixture("pot.mdf")}, 2, 0, "usage"},
      {{"--collider"}, 2, 0, "usage"},
      {{Fixture("pot.mdf"), "/nonexistent/gone.mdl"}, 1, 1, "gone.mdl"},
      {{"/nonexistent/gone.dae"}, 1, 0, "gone.dae"},
      {{"--collider", "/nonexistent/gone.col"}, 1, 0, "gone.col"},
      {{Fixture("walk.ani")}, 2, 0, "walk.ani needs --model"},
      {{Fixture("walk.ani"), "--model", Fixture("walker.mdl")}, 0, 1, nullptr},  // either order
      {{"/nonexistent/gone.mdl"}, 1, 0, "gone.mdl: text model file does not exist"},
      {{std::string(MG_TEST_FIXTURES) + "/formats"}, 1, 0, "unknown kind"},
      {{"--collider", std::string(MG_TEST_FIXTURES) + "/formats"}, 1, 0, "collider file is a folder"},
      {{"--collider", "/dev/zero"}, 1, 0, "is not a regular file"},
      {{Fixture("walker.col")}, 1, 0, "walker.col"},  // a collider needs --collider
      {{Fixture("pot.mdf"), Fixture("p0p0.gmf")}, 0, 2, nullptr},
  };
  for (const auto& c : cases) {
    ToolRun run = RunModelInfo(c.args);
    std::string label = c.args.empty() ? "(no arguments)" : c.args.back();
    EXPECT_EQ(run.status, c.status) << label;
    EXPECT_EQ(run.objects.size(), c.objects) << label;
    if (c.named != nullptr) {
      EXPECT_NE(run.errors.find(c.named), std::string::npos) << label << ": " << run.errors;
    }
    // Each row with status 1 has exactly one bad file, so exactly one line of stderr is due: no
    // repeated and no extra message.
    if (c.status == 1) {
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }
  }
}

// Files that are not regular files are refused at once with their reason; a named pipe without
// a writer would block an ordinary open for ever.
TEST(ModelInfo, SpecialFilesAreRefusedWithTheirReason) {
  std::filesystem::path dir = TemporaryPath("special");
  // This also creates the parent folder, which the pipe and the link below need. All three names
  // end in .mdl so that the refusal comes from the type of file and not from an unknown ending.
  std::filesystem::create_directories(dir / "folder.mdl");
  ASSERT_EQ(::mkfifo((dir / "pipe.mdl").c_str(), 0600), 0);
  // The target is relative to the link's own folder, so the link points at itself.
  std::filesystem::create_symlink("loop.mdl", dir / "loop.mdl");
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"pipe.mdl", "text model file is not a regular file"},
      {"loop.mdl", "text model file has a loop of symbolic links"},
      {"folder.mdl", "text model file is a folder"},
  };
  for (const auto& c : cases) {
    ToolRun run = RunModelInfo({(dir / c.name).string()});
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
  }
  std::filesystem::remove_all(dir);
}

TEST(ModelInfo, HelpPrintsTheUsageAndSucceeds) {
  // RunModelInfo would try to parse the usage text as JSON, so the command is run directly, with
  // both streams joined into one.
  FILE* pipe = popen((Quote(MODEL_INFO_EXE) + " --help 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, got);
  int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // rfind with position 0 can match only at the start, so this means "begins with".
  EXPECT_EQ(out.rfind("usage: model-info", 0), 0u) << out;
}

}  // namespace
