/*
 * Appends the records' placement lines to the grid files in three passes. The first reads each
 * record's definition and gathers its lines in memory, grouped by target file; the second appends
 * each file's text in one call; the last sorts the record names into exported and kept. The passes
 * share the `failed` set: a name entered by either of the first two is kept, although its lines in
 * other files may have been written.
 */
#include "panels/logic/PlacementExport.h"

#include <map>
#include <memory>
#include <set>

#include "fieldview/core/PlacementFile.h"
#include "panels/core/ModelDefinition.h"
#include "platform/TextEncoding.h"

namespace {

// The new lines of one file and the records they come from, in the order they were met.
struct FileLines {
  std::u16string path;
  std::string text;
  int lineCount = 0;
  std::vector<std::u16string> records;
};

// The definition's arrays run in parallel, so one index picks all attributes of a level.
// firstLevelPath is the path of entry 0, whatever LOD number that entry carries.
PlacementLine LineOf(const PlacementRecord& record, const ModelDefinition& definition, int level,
                     const ModelTransform& t) {
  PlacementLine line{};
  line.name.Assign(record.name.View());
  line.modelId.Assign(record.modelIdentifier.View());
  line.placeAsCopy = record.placeAsCopy;
  line.shader = definition.shader[level];
  line.listNumber = definition.listNumber[level];
  line.animated = definition.animated[level];
  line.modelPath.Assign(definition.paths[level].View());
  line.firstLevelPath.Assign(definition.paths[0].View());
  const Float4* groups[3] = {&t.position, &t.scale, &t.rotation};
  float* targets[3] = {line.position, line.scale, line.rotation};
  for (int g = 0; g < 3; ++g) {
    targets[g][0] = groups[g]->x;
    targets[g][1] = groups[g]->y;
    targets[g][2] = groups[g]->z;
  }
  return line;
}

std::string Utf8(std::u16string_view text) { return Utf16ToUtf8(text); }

}  // namespace

ExportResult ExportPlacements(const CursorList* records, const PlacedTransformLookup& transformOf,
                              std::u16string_view root) {
  ExportResult result;
  std::vector<FileLines> files;
  // Holds positions in `files` rather than pointers, since push_back may move the elements.
  std::map<std::u16string, std::size_t> fileIndex;
  std::set<std::u16string> failed;  // records with a line that cannot be written
  std::vector<std::u16string> order;
  // Record positions are 1-based, so the count itself is included.
  for (int32_t i = 1; i <= records->count; ++i) {
    const PlacementRecord* record = PlacementRecordAt(records, i);
    if (record == nullptr) break;
    const std::u16string name(record->name.View());
    order.push_back(name);
    // A new definition for each record, because Read appends to the entries already present. It
    // lives on the heap, as it holds 31 Text1024 buffers.
    auto definition = std::make_unique<ModelDefinition>();
    ModelTransform transform{};
    std::string problem;
    // The tests run in order of dependence: the entry count means something only after a
    // successful read, and an empty lookup is caught before it is called, which would throw.
    if (!definition->Read(record->definitionPath.View())) {
      problem = "the model definition " + Utf8(record->definitionPath.View()) + " cannot be read";
    } else if (definition->entryCount == 0) {
      problem = "the model definition " + Utf8(record->definitionPath.View()) + " has no levels";
    } else if (!transformOf || !transformOf(name, &transform)) {
      problem = "its placed model is missing";
    }
    if (!problem.empty()) {
      result.problems.push_back(Utf8(name) + ": " + problem + "; nothing written");
      failed.insert(name);
      continue;
    }
    const std::u16string fileName = PlacementFileNameOf(name);
    for (int level = 0; level < definition->entryCount; ++level) {
      const std::u16string path = PlacementFolderPath(definition->lod[level], root) + u"/" + fileName;
      // emplace offers the index the next new file would get; for a known path it changes nothing
      // and yields the earlier index.
      auto [it, added] = fileIndex.emplace(path, files.size());
      if (added) files.push_back(FileLines{path, {}, 0, {}});
      FileLines& file = files[it->second];
      file.text += FormatPlacementLine(LineOf(*record, *definition, level, transform));
      ++file.lineCount;
      // A record's lines are added in one run, so comparing with the last name is enough: three
      // levels going to one file list the name once.
      if (file.records.empty() || file.records.back() != name) file.records.push_back(name);
    }
  }
  for (const FileLines& file : files) {
    std::string error;
    if (AppendPlacementText(file.path, file.text, &error)) {
      result.linesWritten += file.lineCount;
      continue;
    }
    std::string names;
    for (const std::u16string& name : file.records) {
      names += (names.empty() ? "" : ", ") + Utf8(name);
      failed.insert(name);
    }
    result.problems.push_back(error + " (" + std::to_string(file.lineCount) + " lines of " + names + ")");
  }
  // Walking `order` keeps both lists in list order, which the sorted set would not.
  for (const std::u16string& name : order) (failed.count(name) ? result.kept : result.exported).push_back(name);
  return result;
}
