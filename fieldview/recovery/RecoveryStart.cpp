/*
 * Decides at start what becomes of a leftover recovery file. Temporaries are cleared first, then
 * the file is checked for type and size before it is read and parsed. A non-empty reason from any
 * of these steps leads to the damaged path; otherwise an empty list deletes the file, and a filled
 * one is put to the caller's question. Files that are damaged or declined are renamed, not
 * deleted.
 */
#include "fieldview/recovery/RecoveryStart.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fieldview/recovery/RecoveryFile.h"

namespace {

std::string DatedName(const std::string& path, std::time_t now, int attempt) {
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot counts only after the last slash: in "./notes" the dot at 0 lies before the slash at 1,
  // so the stamp goes at the end of the path.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = hasExtension ? path.substr(0, dot) : path;
  const std::string extension = hasExtension ? path.substr(dot) : "";
  std::string name = stem;
  name.append(stamp);
  if (attempt > 1) name.append("-").append(std::to_string(attempt));
  return name.append(extension);
}

// Renames the file to its first free dated name; the new name, or empty when it failed.
std::string KeepAside(const std::string& path, std::time_t now, std::string* error) {
  for (int attempt = 1; attempt < 1000; ++attempt) {
    const std::string aside = DatedName(path, now, attempt);
    struct stat existing;
    // rename would silently replace an existing file, so taken names are skipped. lstat also sees
    // a link whose target is gone.
    if (::lstat(aside.c_str(), &existing) == 0) continue;
    // A failed rename ends the search at once; only a taken name leads to another attempt.
    if (std::rename(path.c_str(), aside.c_str()) == 0) return aside;
    *error = std::strerror(errno);
    return {};
  }
  *error = "no free name";
  return {};
}

// Removes what a write cut short by a kill left beside the file: its temporary files
// (name + ".tmp-" + process and counter, as WholeFileWriter names them).
void RemoveStaleTemporaries(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string prefix = slash == std::string::npos ? path : path.substr(slash + 1);
  prefix.append(".tmp-");
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // The prefix includes ".tmp-", so the recovery file itself and its dated copies do not match.
    if (name.rfind(prefix, 0) == 0 && entry.is_regular_file(error)) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

}  // namespace

RecoveryCheck CheckRecoveryAtStart(const std::string& nativePath,
                                   const std::function<bool(std::size_t count)>& askRestore,
                                   std::time_t now) {
  RecoveryCheck check;
  // Must run while nothing is writing to this path, because the temporary of a write in progress
  // would match and be deleted.
  RemoveStaleTemporaries(nativePath);
  struct stat info;
  if (::lstat(nativePath.c_str(), &info) != 0) return check;

  std::string reason;
  std::string text;
  // lstat does not follow links, so a symbolic link is reported here as well. The size is tested
  // before reading, which keeps an oversized file out of memory.
  if (!S_ISREG(info.st_mode)) {
    reason = "it is not a regular file";
  } else if (std::size_t(info.st_size) > kMaxRecoveryFileBytes) {
    reason = "it is larger than " + std::to_string(kMaxRecoveryFileBytes >> 20) + " MB";
  } else {
    std::ifstream file(nativePath, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (!file) {
      reason = "it cannot be read";
    } else {
      text = bytes.str();
    }
  }
  // The return value is not needed: each parse failure sets a non-empty reason, and success leaves
  // it empty.
  if (reason.empty()) ParseRecoveryFile(text, &check.placements, &reason);

  if (!reason.empty()) {
    std::string error;
    // The outcome stays kDamaged even when the rename fails; asidePath is then empty and the
    // message carries the rename error.
    check.outcome = RecoveryOutcome::kDamaged;
    check.asidePath = KeepAside(nativePath, now, &error);
    check.message = "The recovery file " + nativePath + " cannot be restored: " + reason + ". " +
                    (check.asidePath.empty() ? "It could not be moved aside (" + error + ")."
                                             : "It was kept as " + check.asidePath + ".");
    return check;
  }
  if (check.placements.empty()) {
    std::remove(nativePath.c_str());
    return check;
  }
  if (askRestore(check.placements.size())) {
    check.outcome = RecoveryOutcome::kRestore;
    return check;
  }
  std::string error;
  check.outcome = RecoveryOutcome::kKeptAside;
  check.asidePath = KeepAside(nativePath, now, &error);
  // A declined list is dropped, so the caller gets placements only with kRestore.
  check.placements.clear();
  check.message = check.asidePath.empty() ? "The recovery file could not be moved aside (" + error + ")."
                                          : "The recovery file was kept as " + check.asidePath + ".";
  return check;
}
