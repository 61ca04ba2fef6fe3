// What the model tree lists of one folder: sub-folders that are not hidden and files whose
// extension token is exactly "mdf". Entries come sorted by name (code unit order), so the tree
// looks the same whatever order the file system returns them in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The last piece of `name` split at every "." (empty pieces skipped), provided there are at
// least two pieces; empty otherwise ("a.b.mdf" gives "mdf", ".mdf" and "mdf" give nothing).
std::u16string_view ExtensionToken(std::u16string_view name);

enum class TreeEntryKind { kFolder = 1, kDefinition = 2 };

struct TreeEntry {
  std::u16string name;  // as found, extension included
  TreeEntryKind kind;
};

// The entries of `folder` (a UTF-16 path, "/" or "\" separators) the tree shows: folders other
// than ".", ".." and hidden ones (a leading "."), and files, hidden or not, with the extension
// token "mdf" in lower case. A folder that cannot be listed gives no entries.
std::vector<TreeEntry> ListTreeFolder(std::u16string_view folder);
