// model-info FILE...: prints what the readers make of each file, one JSON object per line.
// The kind follows the extension: .mdl text model, .dae COLLADA document, .mdf model definition,
// .gmf placement grid file; "--collider FILE" reads a collider file and "--model FILE.mdl" names
// the model that the following .ani files are read into. Exit status: 0 when every file was
// read, 1 when one could not be opened or was refused, 2 for bad usage.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "collision/ColliderFile.h"
#include "fieldview/core/PlacementFile.h"
#include "model/AnimationReader.h"
#include "model/TextModelReader.h"
#include "model/collada/ImportCollada.h"
#include "panels/core/ModelDefinition.h"
#include "platform/TextEncoding.h"
#include "tools/model-info/Describe.h"

namespace {

constexpr int kExitRead = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: model-info [--model FILE.mdl] [--collider FILE] FILE...\n"
    "  FILE: .mdl, .dae, .mdf, .gmf, or .ani with --model FILE.mdl before or after it\n";

// A usage error: what is wrong, then the usage, on stderr.
int UsageError(const std::string& problem) {
  std::fprintf(stderr, "model-info: %s\n%s", problem.c_str(), kUsage);
  return kExitUsage;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = text[text.size() - suffix.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

int Refuse(const std::string& file, const std::string& why) {
  std::fprintf(stderr, "model-info: %s: %s\n", file.c_str(), why.c_str());
  return kExitRefused;
}

// The reason a reader gave for refusing a file: its last warning, or `fallback` without one.
std::string ReasonOf(const WarningSink& warnings, const char* fallback) {
  return warnings.Messages().empty() ? fallback : warnings.Messages().back();
}

void Print(const JsonWriter& json) {
  std::fwrite(json.Text().data(), 1, json.Text().size(), stdout);
  std::fputc('\n', stdout);
}

struct ModelDeleter {
  void operator()(ModelData* model) const { ReleaseModelData(model); }
};
using ModelPtr = std::unique_ptr<ModelData, ModelDeleter>;

JsonWriter Begin(const std::string& file) {
  JsonWriter json;
  json.BeginObject();
  json.Key("file");
  json.String(file);
  return json;
}

void Finish(JsonWriter* json, const WarningSink& warnings) {
  DescribeWarnings(json, warnings);
  json->EndObject();
  Print(*json);
}

int ShowModel(const std::string& file, bool collada) {
  ModelPtr model(CreateModelData());
  WarningSink warnings;
  std::u16string path = Utf8ToUtf16(file);
  bool read = collada ? ImportCollada(model.get(), path, &warnings) : ReadModelFile(model.get(), path, &warnings);
  if (!read) return Refuse(file, ReasonOf(warnings, "cannot be read"));
  JsonWriter json = Begin(file);
  DescribeModel(&json, model.get(), collada);
  Finish(&json, warnings);
  return kExitRead;
}

int ShowAnimation(const std::string& file, const std::string& modelFile) {
  ModelPtr model(CreateModelData());
  WarningSink warnings;
  if (!ReadModelFile(model.get(), Utf8ToUtf16(modelFile), &warnings)) {
    return Refuse(modelFile, ReasonOf(warnings, "cannot be read"));
  }
  if (!ReadAnimationFile(model.get(), Utf8ToUtf16(file), &warnings)) {
    return Refuse(file, ReasonOf(warnings, "cannot be read or names another model"));
  }
  JsonWriter json = Begin(file);
  DescribeModel(&json, model.get(), false);
  Finish(&json, warnings);
  return kExitRead;
}

int ShowCollider(const std::string& file) {
  Collider collider;
  collider = Collider{};
  InitCollider(&collider);
  WarningSink warnings;
  int status = kExitRead;
  if (ReadColliderFile(&collider, Utf8ToUtf16(file), &warnings)) {
    JsonWriter json = Begin(file);
    DescribeCollider(&json, &collider);
    Finish(&json, warnings);
  } else {
    status = Refuse(file, ReasonOf(warnings, "cannot be read"));
  }
  ReleaseCollider(&collider);
  return status;
}

int ShowDefinition(const std::string& file) {
  auto definition = std::make_unique<ModelDefinition>();
  WarningSink warnings;
  if (!definition->Read(Utf8ToUtf16(file), &warnings)) return Refuse(file, ReasonOf(warnings, "cannot be read"));
  JsonWriter json = Begin(file);
  DescribeDefinition(&json, definition.get());
  Finish(&json, warnings);
  return kExitRead;
}

int ShowPlacement(const std::string& file) {
  GrowArray* lines = GrowArrayCreate(kPlacementLineBuffer);
  WarningSink warnings;
  int status = kExitRead;
  if (ReadPlacementFileLines(Utf8ToUtf16(file), lines, &warnings)) {
    JsonWriter json = Begin(file);
    DescribePlacement(&json, lines);
    Finish(&json, warnings);
  } else {
    status = Refuse(file, ReasonOf(warnings, "cannot be read"));
  }
  GrowArrayDestroy(lines);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Options first, so that a usage error prints nothing else.
  struct Job {
    std::string file;
    bool collider;
    std::string model;  // the --model an animation is read into
  };
  std::vector<Job> jobs;
  std::string model;
  std::vector<std::size_t> waiting;  // animations seen before any --model
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--model" || arg == "--collider") {
      if (i + 1 >= argc) return UsageError(std::string(arg) + " needs a file name after it");
      if (arg == "--model") {
        model = argv[++i];
        // "FILE.ani --model FILE.mdl" reads the animations before it into this model too.
        for (std::size_t w : waiting) jobs[w].model = model;
        waiting.clear();
      } else {
        jobs.push_back({argv[++i], true, {}});
      }
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return kExitRead;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      return UsageError("unknown option " + std::string(arg));
    } else {
      jobs.push_back({std::string(arg), false, model});
      if (model.empty() && EndsWith(arg, ".ani")) waiting.push_back(jobs.size() - 1);
    }
  }
  if (jobs.empty()) return UsageError("no file named");
  if (!waiting.empty()) return UsageError("the animation " + jobs[waiting.front()].file + " needs --model FILE.mdl");
  int status = kExitRead;
  for (const Job& job : jobs) {
    int result;
    if (job.collider) {
      result = ShowCollider(job.file);
    } else if (EndsWith(job.file, ".mdl")) {
      result = ShowModel(job.file, false);
    } else if (EndsWith(job.file, ".dae")) {
      result = ShowModel(job.file, true);
    } else if (EndsWith(job.file, ".ani")) {
      result = ShowAnimation(job.file, job.model);
    } else if (EndsWith(job.file, ".mdf")) {
      result = ShowDefinition(job.file);
    } else if (EndsWith(job.file, ".gmf")) {
      result = ShowPlacement(job.file);
    } else {
      result = Refuse(job.file, "unknown kind of file (expected .mdl, .dae, .ani, .mdf, .gmf or --collider)");
    }
    if (result > status) status = result;
    std::fflush(stdout);
  }
  return status;
}
