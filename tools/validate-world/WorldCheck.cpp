/*
 * Runs the whole check in stages, each feeding the next: definitions and placement files yield
 * model references, models yield texture uses, and textures and pictures come last. Jobs within a
 * stage may run in parallel, but their results are gathered in job order on the calling thread.
 * Problems from every stage go into one list, sorted and merged at the end.
 */
#include "tools/validate-world/WorldCheck.h"

#include <map>
#include <utility>
#include <vector>

#include "platform/TextEncoding.h"
#include "tools/validate-world/DefinitionCheck.h"
#include "tools/validate-world/FieldCheck.h"
#include "tools/validate-world/ImageCheck.h"
#include "tools/validate-world/ModelCheck.h"
#include "tools/validate-world/ParallelFor.h"
#include "tools/validate-world/PlacementCheck.h"

namespace {

using ModelKey = std::pair<std::string, ModelFileKind>;

// Runs `check` over every job on the option's threads, results in job order.
template <class Job, class Check>
auto RunStage(std::string_view stage, const std::vector<Job>& jobs, const CheckOptions& options, Check check) {
  // Sized up front so that each job writes only its own slot and needs no lock. `jobs.front()`
  // stands inside decltype and is not evaluated, so an empty job list is fine.
  std::vector<decltype(check(jobs.front()))> results(jobs.size());
  ParallelFor(
      jobs.size(), options.threads, [&](std::size_t i) { results[i] = check(jobs[i]); },
      [&](std::size_t done) {
        if (options.progress) options.progress(stage, done, jobs.size());
      });
  return results;
}

void Append(Problems* to, Problems* from) {
  to->insert(to->end(), std::make_move_iterator(from->begin()), std::make_move_iterator(from->end()));
  from->clear();
}

// One problem per naming file and unusable model: at its first naming line, with the count of
// the further lines that name it.
void ReportUnusableReferences(const std::vector<ModelReference>& references, const std::map<ModelKey, std::size_t>& index,
                              const World& world, const std::vector<ModelJob>& models,
                              const std::vector<ModelResult>& results, Problems* problems) {
  // `first` points into `references`, which must stay unchanged while the namings are in use.
  struct Naming {
    const ModelReference* first;
    int further;
  };
  std::map<std::pair<std::string, std::size_t>, Naming> namings;
  for (const ModelReference& reference : references) {
    // `at` throws for an unknown key, so every reference must have been indexed by CheckWorld,
    // under the same displayed path and kind.
    const std::size_t model = index.at({World::Display(reference.dataPath), reference.kind});
    if (results[model].status.state == FileState::kRegular) continue;
    auto [entry, added] = namings.emplace(std::make_pair(reference.file, model), Naming{&reference, 0});
    if (!added) ++entry->second.further;
  }
  for (const auto& [key, naming] : namings) {
    const ModelReference& reference = *naming.first;
    std::string message = "the model file \"" + Utf16ToUtf8(reference.dataPath) + "\" " +
                          DescribeUnusable(world.Resolve(models[key.second].dataPath), results[key.second].status);
    if (naming.further > 0) message += " (" + std::to_string(naming.further) + " further lines of this file name it)";
    Report(problems, reference.file, reference.line, Severity::kError, message + ": " + reference.consequence);
  }
}

}  // namespace

CheckSummary CheckWorld(const World& world, const CheckOptions& options) {
  CheckSummary summary;
  Problems& problems = summary.problems;
  const std::vector<std::u16string> definitions = FindDefinitions(world, &problems);
  const std::vector<PlacementFileJob> placementFiles = FindPlacementFiles(world, &problems);
  const bool cellFolder = CheckFieldFolder(world, &problems);

  auto definitionResults = RunStage("definitions", definitions, options,
                                    [&](const std::u16string& path) { return CheckDefinition(world, path); });
  auto placementResults = RunStage("placement files", placementFiles, options,
                                   [&](const PlacementFileJob& job) { return CheckPlacementFile(world, job); });
  summary.filesRead += definitions.size() + placementFiles.size();
  // Needs the results in file order, which RunStage keeps by storing each at its job's index.
  CheckUniqueNames(placementResults, &problems);

  // Every model once: the field's own models first (they carry their role), then every other
  // model a definition or a placement line names.
  std::vector<ModelJob> models = FieldModelJobs();
  // Marks where the field's own models end: those below this index are reported under their own
  // name when unusable, the later ones only where they are named.
  const std::size_t fieldModels = models.size();
  std::map<ModelKey, std::size_t> index;
  for (std::size_t i = 0; i < models.size(); ++i) index.emplace(ModelKey{World::Display(models[i].dataPath), models[i].kind}, i);
  std::vector<ModelReference> references;
  // Moves problems and references out of the results; what stays behind must not be read as
  // findings afterwards.
  auto collect = [&](auto& results) {
    for (auto& result : results) {
      Append(&problems, &result.problems);
      for (ModelReference& reference : result.references) references.push_back(std::move(reference));
    }
  };
  collect(definitionResults);
  collect(placementResults);
  for (const ModelReference& reference : references) {
    // The size before the push is the index the new model will get, so map and vector must grow
    // together. "./model/a.mdl" and "model/a.mdl" share one key and one check, but the same path
    // with two kinds is checked once for each kind.
    if (index.emplace(ModelKey{World::Display(reference.dataPath), reference.kind}, models.size()).second) {
      models.push_back({reference.dataPath, reference.kind});
    }
  }
  // From here on `models` must keep its order and size, because `modelResults[i]` belongs to
  // `models[i]` and the index map points into both.
  auto modelResults = RunStage("models", models, options, [&](const ModelJob& job) { return CheckModel(world, job); });

  std::vector<TextureUse> textures;
  for (std::size_t i = 0; i < models.size(); ++i) {
    ModelResult& result = modelResults[i];
    summary.filesRead += static_cast<std::size_t>(result.filesRead);
    Append(&problems, &result.problems);
    for (TextureUse& use : result.textures) textures.push_back(std::move(use));
    // When the folder check returned false, unusable cell models get no problem of their own here,
    // which spares one message per cell.
    const bool reportedWithFolder = !cellFolder && models[i].role == ModelRole::kFieldCell;
    if (i < fieldModels && result.status.state != FileState::kRegular && !reportedWithFolder) {
      Report(&problems, World::Display(models[i].dataPath), 0, Severity::kError,
             DescribeUnusable(world.Resolve(models[i].dataPath), result.status) + ": " + FieldModelConsequence(models[i]));
    }
  }
  // Uses only the status of each result, which is still in place after the problems and textures
  // were moved out. A field model that is also named elsewhere is reported in both places.
  ReportUnusableReferences(references, index, world, models, modelResults, &problems);

  const std::vector<TextureGroup> groups = GroupTextures(world, std::move(textures));
  auto textureResults = RunStage("textures", groups, options, [&](const TextureGroup& group) { return CheckTexture(world, group); });
  auto pictureResults = RunStage("pictures", ShellPictures(), options,
                                 [&](const ShellPicture& picture) { return CheckPicture(world, picture); });
  for (Problems& found : textureResults) Append(&problems, &found);
  for (Problems& found : pictureResults) Append(&problems, &found);
  summary.filesRead += groups.size() + ShellPictures().size();
  // Comes last because every stage appends in its own order; sorting makes the output independent
  // of that order and puts each file's problems together for the report.
  SortAndMerge(&problems);
  return summary;
}
