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

void Usage() {
  std::fprintf(stderr,
               "usage: model-info [--model FILE.mdl] [--collider FILE] FILE...\n"
               "  FILE: .mdl, .dae, .mdf, .gmf, or .ani after --model\n");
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

int Refuse(const std::string& file, const char* why) {
  std::fprintf(stderr, "model-info: %s: %s\n", file.c_str(), why);
  return kExitRefused;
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
  if (!read) return Refuse(file, collada ? "cannot be opened or parsed" : "cannot be opened");
  JsonWriter json = Begin(file);
  DescribeModel(&json, model.get(), collada);
  Finish(&json, warnings);
  return kExitRead;
}

int ShowAnimation(const std::string& file, const std::string& modelFile) {
  if (modelFile.empty()) return Refuse(file, "an animation file needs --model FILE.mdl before it");
  ModelPtr model(CreateModelData());
  WarningSink warnings;
  if (!ReadModelFile(model.get(), Utf8ToUtf16(modelFile), &warnings)) {
    return Refuse(modelFile, "cannot be opened");
  }
  if (!ReadAnimationFile(model.get(), Utf8ToUtf16(file), &warnings)) {
    return Refuse(file, "cannot be opened or names another model");
  }
  JsonWriter json = Begin(file);
  DescribeModel(&json, model.get(), false);
  Finish(&json, warnings);
  return kExitRead;
}

int ShowCollider(const std::string& file) {
  Collider collider;
  std::memset(static_cast<void*>(&collider), 0, sizeof(collider));
  InitCollider(&collider);
  WarningSink warnings;
  int status = kExitRead;
  if (ReadColliderFile(&collider, Utf8ToUtf16(file), &warnings)) {
    JsonWriter json = Begin(file);
    DescribeCollider(&json, &collider);
    Finish(&json, warnings);
  } else {
    status = Refuse(file, "cannot be opened");
  }
  ReleaseCollider(&collider);
  return status;
}

int ShowDefinition(const std::string& file) {
  auto definition = std::make_unique<ModelDefinition>();
  WarningSink warnings;
  if (!definition->Read(Utf8ToUtf16(file), &warnings)) return Refuse(file, "cannot be opened");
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
    status = Refuse(file, "cannot be opened");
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
    std::string model;
  };
  std::vector<Job> jobs;
  std::string model;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--model" || arg == "--collider") {
      if (i + 1 >= argc) {
        Usage();
        return kExitUsage;
      }
      if (arg == "--model") {
        model = argv[++i];
      } else {
        jobs.push_back({argv[++i], true, {}});
      }
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return kExitRead;
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
      Usage();
      return kExitUsage;
    } else {
      jobs.push_back({std::string(arg), false, model});
    }
  }
  if (jobs.empty()) {
    Usage();
    return kExitUsage;
  }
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
