/*
 * Finds the model definitions of a world and checks what each one names. FindDefinitions walks the
 * model folder as the tree lists it, then scans the disk a second time and warns about definition
 * files missing from that list. CheckDefinition takes one of the returned paths, reads the file
 * and turns reader warnings and unusable level paths into problems. The models named by the levels
 * are not read here but handed back as references, each with its file and line. The two functions
 * share no state, so definitions can be checked in any order.
 */
#include "tools/validate-world/DefinitionCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include "panels/core/ModelDefinition.h"
#include "panels/logic/TreeListing.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"
#include "tools/validate-world/SourceLines.h"

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kModelFolder = u"./model";
// Deeper folders are not followed (a link back to a parent folder would never end).
constexpr int kMaxFolderDepth = 64;

// The folders already listed, by device and inode: links that lead back to a folder are listed
// once (two such links in one folder would otherwise double the walk at every level).
using FolderIds = std::set<std::pair<dev_t, ino_t>>;

// True the first time a folder is met. stat follows links, so a link and its target have the same
// identity. A folder that stat cannot examine also gives false and is not walked.
bool FirstVisit(const std::u16string& folder, FolderIds* visited) {
  struct stat info;
  if (::stat(NativePath(folder).c_str(), &info) != 0) return false;
  return visited->insert({info.st_dev, info.st_ino}).second;
}

// Appends the definitions under `folder` to *out in listing order and calls itself for subfolders.
// The caller must already have entered `folder` in *visited; `depth` is 1 for the model folder
// itself.
void ListVisible(const World& world, const std::u16string& folder, int depth, FolderIds* visited,
                 std::vector<std::u16string>* out, Problems* problems) {
  for (const TreeEntry& entry : ListTreeFolder(world.Resolve(folder))) {
    const std::u16string path = folder + u"/" + entry.name;
    if (entry.kind == TreeEntryKind::kDefinition) {
      out->push_back(path);
    } else if (!FirstVisit(world.Resolve(path), visited)) {
      Report(problems, World::Display(path), 0, Severity::kWarning,
             "leads to a folder the tree shows elsewhere too: its definitions are checked there");
    } else if (depth < kMaxFolderDepth) {
      // A folder at depth 64 still has its own files listed; only its subfolders are left out.
      ListVisible(world, path, depth + 1, visited, out, problems);
    } else {
      Report(problems, World::Display(path), 0, Severity::kWarning,
             "lies more than " + std::to_string(kMaxFolderDepth) + " folders deep: not checked");
    }
  }
}

// Files that look like definitions but that the tree does not list, with the reason.
void ReportHidden(const World& world, const std::vector<std::u16string>& visible, Problems* problems) {
  std::set<std::string> shown;
  // The comparison below is by text, so this form has to equal the path relative to the world's
  // root, such as "model/rocks/rock.mdf".
  for (const std::u16string& path : visible) shown.insert(World::Display(path));
  const fs::path base(world.Root());
  std::error_code error;
  // By default this iterator does not follow links to directories, so it needs no record of
  // visited folders. Errors go to `error`, which ends the loop instead of throwing.
  fs::recursive_directory_iterator it(base / "model", fs::directory_options::skip_permission_denied, error);
  for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    // Entries directly in the model folder have depth 0 here, unlike in ListVisible, where that
    // folder is 1.
    if (it.depth() > kMaxFolderDepth) {
      it.disable_recursion_pending();
      continue;
    }
    // Lowered so that "Rock.MDF", which the tree leaves out, is still recognised as a definition.
    const std::string lowered = AsciiLower(it->path().filename().string());
    std::error_code typeError;
    if (it->is_directory(typeError) || lowered.size() < 4 || lowered.compare(lowered.size() - 4, 4, ".mdf") != 0) {
      continue;
    }
    const std::string relative = it->path().lexically_relative(base).generic_string();
    if (shown.count(relative) > 0) continue;
    bool hiddenFolder = false;
    // Only the parent folders are tested, not the file name: "model/.old/rock.mdf" counts as lying
    // in a hidden folder. rfind at position 0 is a test for a leading dot.
    for (const fs::path& part : it->path().lexically_relative(base).parent_path()) {
      hiddenFolder = hiddenFolder || part.string().rfind('.', 0) == 0;
    }
    Report(problems, relative, 0, Severity::kWarning,
           hiddenFolder ? "lies in a hidden folder: the model tree does not show it"
                        : "the model tree lists only files whose extension is \"mdf\" in lower case: it does not show this one");
  }
}

// Adds the level's model to the references, or reports why neither the preview nor placing can
// load it.
void CheckLevelPath(const ModelDefinition& definition, int entry, const std::string& file, int64_t line,
                    DefinitionResult* result) {
  const std::u16string_view path = definition.paths[entry].View();
  // The preview and placing choose a reader by different rules, so one may accept a path that the
  // other refuses; both are asked and each refusal has its own message.
  const ModelFileKind preview = ChooseModelReader(path, ReaderRule::kExtensionToken);
  const ModelFileKind placed = ChooseModelReader(path, ReaderRule::kSuffix);
  const std::string quoted = Quoted(path);
  if (preview == ModelFileKind::kNone && placed == ModelFileKind::kNone) {
    Report(&result->problems, file, line, Severity::kError,
           "level " + std::to_string(entry + 1) + ": " + quoted +
               " is neither a .mdl nor a .dae file: nothing can show it");
    return;
  }
  if (preview == ModelFileKind::kNone) {
    Report(&result->problems, file, line, Severity::kError,
           "level " + std::to_string(entry + 1) + ": the preview reads no model from " + quoted +
               " (it keeps 511 characters and needs the extension \"mdl\" or \"dae\")");
  } else if (placed == ModelFileKind::kNone) {
    Report(&result->problems, file, line, Severity::kError,
           "level " + std::to_string(entry + 1) + ": " + quoted +
               " shows in the preview but cannot be placed: the field view needs it to end in \".mdl\" or \".dae\" in lower case");
  }
  // Added even when one of the two refused the path, with the kind from the one that accepted it.
  // The path is copied because the definition is gone once CheckDefinition returns.
  result->references.push_back({file, line, std::u16string(path), preview != ModelFileKind::kNone ? preview : placed,
                                "the preview and the field view show nothing for this level"});
}

}  // namespace

std::vector<std::u16string> FindDefinitions(const World& world, Problems* problems) {
  std::vector<std::u16string> found;
  const FileStatus status = StatFile(world.Resolve(kModelFolder));
  // A folder has the state kNotRegular, so both a missing "model" and a plain file of that name
  // stop here.
  if (status.state != FileState::kNotRegular) {
    Report(problems, "model", 0, Severity::kError, "there is no model folder: the model tree is empty");
    return found;
  }
  FolderIds visited;
  // Entered before the walk, so that a link leading back to the model folder is not followed.
  FirstVisit(world.Resolve(kModelFolder), &visited);
  ListVisible(world, std::u16string(kModelFolder), 1, &visited, &found, problems);
  std::sort(found.begin(), found.end());
  ReportHidden(world, found, problems);
  return found;
}

DefinitionResult CheckDefinition(const World& world, const std::u16string& dataPath) {
  DefinitionResult result;
  const std::u16string path = world.Resolve(dataPath);
  const std::string file = World::Display(dataPath);
  const FileStatus status = StatFile(path);
  if (status.state != FileState::kRegular) {
    Report(&result.problems, file, 0, Severity::kError, DescribeUnusable(path, status));
    return result;
  }
  auto definition = std::make_unique<ModelDefinition>();
  WarningSink warnings;
  SourceLines source(path);
  if (!definition->Read(path, &warnings)) {
    Report(&result.problems, file, 0, Severity::kError, "cannot be read: choosing it shows nothing");
    return result;
  }
  AddReaderWarnings(warnings, file, &source, world, &result.problems);
  if (definition->entryCount == 0) {
    // No return is needed: with no entries the loop below does nothing.
    Report(&result.problems, file, 0, Severity::kError, "names no model (no PATH line): choosing it shows nothing");
  }
  int64_t from = 1;
  for (int e = 0; e < definition->entryCount; ++e) {
    const int64_t line = source.FindLine(definition->paths[e].View(), from);
    if (line > 0) from = line + 1;
    CheckLevelPath(*definition, e, file, line, &result);
  }
  return result;
}
