// Folder listing of the model tree; see TreeListing.h.
#include "panels/logic/TreeListing.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/Paths.h"
#include "platform/TextEncoding.h"

// The result is a view into the caller's characters, so it must not outlive them.
std::u16string_view ExtensionToken(std::u16string_view name) {
  std::u16string_view last;
  int pieces = 0;
  size_t start = 0;
  // Start may equal the size, which only yields an empty last piece; the step past it ends the
  // loop. "a.mdf." thus gives the pieces "a" and "mdf", and the token is "mdf".
  while (start <= name.size()) {
    size_t dot = name.find(u'.', start);
    if (dot == std::u16string_view::npos) dot = name.size();
    if (dot > start) {
      last = name.substr(start, dot - start);
      ++pieces;
    }
    start = dot + 1;
  }
  return pieces >= 2 ? last : std::u16string_view{};
}

std::vector<TreeEntry> ListTreeFolder(std::u16string_view folder) {
  namespace fs = std::filesystem;
  std::vector<TreeEntry> entries;
  std::error_code error;
  fs::directory_iterator it(fs::path(NativePath(folder)), error);
  if (error) return entries;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const std::string utf8 = it->path().filename().string();
    std::u16string name = Utf8ToUtf16(utf8);
    std::error_code typeError;
    // Links are followed, so a link to a folder counts as a folder. On an error the result is
    // false and the entry is judged by its name as a file.
    const bool isFolder = it->is_directory(typeError);
    if (isFolder) {
      if (name.empty() || name.front() == u'.') continue;  // hidden, "." and ".."
      entries.push_back({std::move(name), TreeEntryKind::kFolder});
    } else if (ExtensionToken(name) == u"mdf") {
      entries.push_back({std::move(name), TreeEntryKind::kDefinition});
    }
  }
  // Folders and definitions are sorted together, and capitals come before small letters: "Z"
  // (0x5A) precedes "a" (0x61).
  std::sort(entries.begin(), entries.end(),
            [](const TreeEntry& a, const TreeEntry& b) { return a.name < b.name; });
  return entries;
}
