/*
 * Translates between three forms of a path: as game files write it, as it is opened under the
 * root, and as reports show it. Resolve adds the root, DisplayResolved and WithoutRoot take it off
 * again, and the free functions below look at the disk to tell why a resolved path cannot be used.
 */
#include "tools/validate-world/World.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/Paths.h"
#include "platform/TextEncoding.h"

namespace fs = std::filesystem;

// Closing slashes go, so "data//" becomes "data" and joining adds exactly one; a lone "/" stays.
World::World(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  root16_ = Utf8ToUtf16(root_);
}

std::u16string World::Resolve(std::u16string_view dataPath) const {
  if (!dataPath.empty() && (dataPath[0] == u'/' || dataPath[0] == u'\\')) {
    return std::u16string(dataPath);
  }
  return root16_ + u"/" + std::u16string(dataPath);
}

std::string World::Display(std::u16string_view dataPath) {
  std::string native = NativePath(dataPath);
  // Works on the text alone, so a missing file gets a stable name too: "./model/x/../rock.mdl"
  // becomes "model/rock.mdl".
  std::string normal = fs::path(native).lexically_normal().generic_string();
  if (normal.rfind("./", 0) == 0) normal.erase(0, 2);
  if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string World::DisplayResolved(std::u16string_view path) const {
  std::u16string_view rest = path;
  // The separator must follow the root, or with the root "data" a path such as "data2/a" would be
  // cut.
  if (rest.size() > root16_.size() && rest.substr(0, root16_.size()) == root16_ &&
      (rest[root16_.size()] == u'/' || rest[root16_.size()] == u'\\')) {
    rest.remove_prefix(root16_.size() + 1);
  }
  return Display(rest);
}

std::string World::WithoutRoot(std::string text) const {
  const std::string prefix = root_ + "/";
  std::size_t at = text.find(prefix);
  while (at != std::string::npos) {
    // Only where a path starts, so that "../a" is left alone when the folder is ".".
    const bool pathStart = at == 0 || std::string_view(" \"'(").find(text[at - 1]) != std::string_view::npos;
    if (pathStart) {
      text.erase(at, prefix.size());
      // The text has closed up, so the search resumes at the same place; after a skipped match it
      // moves on by one.
      at = text.find(prefix, at);
    } else {
      at = text.find(prefix, at + 1);
    }
  }
  return text;
}

FileStatus StatFile(std::u16string_view path) {
  struct stat info;
  FileStatus status;
  if (::stat(NativePath(path).c_str(), &info) != 0) {
    status.state = FileState::kMissing;
    // ENOTDIR means a step of the path is a file, so nothing can exist there. Other failures, such
    // as a denied permission, are kMissing too but keep the system's reason.
    status.reason = errno == ENOENT || errno == ENOTDIR ? "does not exist"
                                                        : std::string("cannot be opened: ") + std::strerror(errno);
    return status;
  }
  if (S_ISREG(info.st_mode)) {
    status.state = FileState::kRegular;
    return status;
  }
  status.state = FileState::kNotRegular;
  status.reason = S_ISDIR(info.st_mode) ? "is a folder, not a file" : "is not a regular file (a pipe or a device)";
  return status;
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Compares only the last part of the path; a folder spelled in another case is not found. A folder
// that cannot be listed gives an empty result.
std::string SameNameInOtherCase(std::u16string_view path) {
  const fs::path wanted(NativePath(path));
  const std::string lowered = AsciiLower(wanted.filename().string());
  std::error_code error;
  // A bare file name has no parent path, so the current folder is listed.
  fs::directory_iterator it(wanted.has_parent_path() ? wanted.parent_path() : fs::path("."), error);
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (AsciiLower(name) == lowered) return name;
  }
  return {};
}

std::string DescribeUnusable(std::u16string_view path, const FileStatus& status) {
  std::string text = status.reason;
  if (status.state == FileState::kMissing) {
    const std::string other = SameNameInOtherCase(path);
    if (!other.empty()) text += " (\"" + other + "\" differs only in letter case)";
  }
  return text;
}
