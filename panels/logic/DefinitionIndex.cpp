// The filter's listing and matching; see DefinitionIndex.h.
#include "panels/logic/DefinitionIndex.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "panels/logic/TreeListing.h"
#include "platform/Paths.h"

namespace {

namespace fs = std::filesystem;

// The recursive walk behind IndexDefinitions. One `folders` stack is shared by the whole
// recursion: a name is pushed before its folder is entered and popped after, even when the inner
// call returns early, so it matches the path below the root whenever a file is recorded.
struct IndexWalk {
  const std::atomic<bool>* cancel;
  std::set<fs::path> visited;  // canonical folders entered so far
  std::vector<IndexedDefinition> found;

  bool Cancelled() const { return cancel && cancel->load(std::memory_order_acquire); }

  void Folder(const std::u16string& path, std::vector<std::u16string>* folders, int depth) {
    if (depth > kDefinitionIndexMaxDepth || Cancelled()) return;
    std::error_code error;
    const fs::path canonical = fs::canonical(fs::path(NativePath(path)), error);
    // The insert comes before the listing, so a link back to a folder still being walked ends here
    // instead of recursing.
    if (error || !visited.insert(canonical).second) return;
    for (const TreeEntry& entry : ListTreeFolder(path)) {
      if (Cancelled()) return;
      const std::u16string child = path + u"/" + entry.name;
      if (entry.kind == TreeEntryKind::kFolder) {
        folders->push_back(entry.name);
        Folder(child, folders, depth + 1);
        folders->pop_back();
      } else {
        // Copies the stack as it stands: "./model/rocks/rock.mdf" is stored with folders
        // {"rocks"}.
        found.push_back({child, *folders, entry.name});
      }
    }
  }
};

// Maps one UTF-16 unit to one unit, so folding never changes a text's length. Full-width A,
// U+FF21, becomes 0x41 and, through the recursive call, 0x61.
char16_t FoldUnit(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
  // Full-width ASCII (U+FF01 .. U+FF5E) as ASCII, then folded like ASCII.
  if (c >= 0xFF01 && c <= 0xFF5E) return FoldUnit(static_cast<char16_t>(c - 0xFF01 + 0x21));
  if (c == 0x3000) return u' ';  // the ideographic space
  // Latin-1 capitals (not the multiplication sign).
  if ((c >= 0xC0 && c <= 0xDE) && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  // Latin Extended-A: capitals at even positions, except the odd-paired stretches.
  if (c >= 0x100 && c <= 0x137 && (c & 1) == 0) return static_cast<char16_t>(c + 1);
  // Here the capital is the odd one of a pair: U+0139 folds to U+013A.
  if (c >= 0x139 && c <= 0x148 && (c & 1) == 1) return static_cast<char16_t>(c + 1);
  if (c >= 0x14A && c <= 0x177 && (c & 1) == 0) return static_cast<char16_t>(c + 1);
  // Greek and Cyrillic capitals.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);
  // These lower-case letters lie 0x50 further on: U+0401 folds to U+0451.
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  return c;
}

}  // namespace

std::vector<IndexedDefinition> IndexDefinitions(std::u16string_view modelFolder,
                                                const std::atomic<bool>* cancel) {
  IndexWalk walk{cancel, {}, {}};
  std::vector<std::u16string> folders;
  walk.Folder(std::u16string(modelFolder), &folders, 0);
  // A member of a local is not moved implicitly on return; without std::move the whole list would
  // be copied.
  return std::move(walk.found);
}

std::u16string FoldForMatch(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& c : folded) c = FoldUnit(c);
  return folded;
}

bool NameMatchesFilter(std::u16string_view name, std::u16string_view filter) {
  if (filter.empty()) return true;
  return FoldForMatch(name).find(FoldForMatch(filter)) != std::u16string::npos;
}

std::vector<std::size_t> FilterDefinitions(const std::vector<IndexedDefinition>& definitions,
                                           std::u16string_view filter) {
  // Folded once for all names. An empty filter is found at position 0 of every name, so every
  // index is returned.
  const std::u16string folded = FoldForMatch(filter);
  std::vector<std::size_t> matches;
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    if (FoldForMatch(definitions[i].name).find(folded) != std::u16string::npos) {
      matches.push_back(i);
    }
  }
  return matches;
}
