// The model tree's filter: every definition file under the "model" folder, listed by the tree's
// own rules (folders that are not hidden, files with the extension token "mdf"), and the match
// of a file name against the filter text. Listing costs one directory read per folder and may
// run on any thread; matching is linear in the names.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One definition file found: its path as the tree builds it ("./model/rocks/rock.mdf"), the
// folders between "model" and the file, and the file name.
struct IndexedDefinition {
  std::u16string path;
  std::vector<std::u16string> folders;
  std::u16string name;
};

// Folders nested deeper than this below "model" are not entered (a guard against loops of
// links that the file system does not report as such).
inline constexpr int kDefinitionIndexMaxDepth = 64;

// Every definition file under `modelFolder` (the tree's "./model"), folders and files in the
// tree's order (sorted by name, folders and files mixed). A folder that cannot be listed adds
// nothing; a folder reached a second time through a link is not entered again. Stops early,
// returning what was found, once `cancel` (when given) is raised.
std::vector<IndexedDefinition> IndexDefinitions(std::u16string_view modelFolder,
                                                const std::atomic<bool>* cancel = nullptr);

// `text` folded for matching: letters of the Latin, Greek and Cyrillic alphabets in lower case,
// and the full-width forms of ASCII (as a Japanese input method types them) as ASCII.
std::u16string FoldForMatch(std::u16string_view text);

// Whether `name` contains `filter`, ignoring case and full/half width; an empty filter matches
// every name. Other characters (kana, kanji) are compared exactly.
bool NameMatchesFilter(std::u16string_view name, std::u16string_view filter);

// The positions in `definitions` of the files whose names match `filter`, in order.
std::vector<std::size_t> FilterDefinitions(const std::vector<IndexedDefinition>& definitions,
                                           std::u16string_view filter);
