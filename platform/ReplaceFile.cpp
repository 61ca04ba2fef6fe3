/*
 * The steps run in a fixed order, and `ok` carries the first failure past the later ones, so the
 * descriptor is still closed and the temporary file unlinked. `error` is written only on failure
 * and must not be null.
 */
#include "platform/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Reads errno, so call it directly after the failing call.
std::string Reason(const char* call, const std::string& path) {
  return std::string(call) + " failed for " + path + ": " + std::strerror(errno);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // A bare name lies in the current folder, and "/a" in the root, where cutting at the slash would
  // leave an empty string.
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    // write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(std::size_t(written));
  }
  return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& nativePath, std::string_view bytes, std::string* error) {
  const std::size_t slash = nativePath.rfind('/');
  const std::string name = slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
  // rename cannot cross file systems, hence the same folder: "maps/a.txt" gives
  // "maps/.a.txt.XXXXXX", whose X's mkstemp fills in place.
  std::string pattern = FolderOf(nativePath) + "/." + name + ".XXXXXX";
  std::vector<char> temporary(pattern.begin(), pattern.end());
  temporary.push_back('\0');
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    *error = Reason("mkstemp", pattern);
    return false;
  }
  const std::string temporaryPath(temporary.data());
  bool ok = WriteAll(fd, bytes);
  if (!ok) *error = Reason("write", temporaryPath);
  if (ok && ::fsync(fd) != 0) {
    *error = Reason("fsync", temporaryPath);
    ok = false;
  }
  // mkstemp creates the file for its owner only; a replaced file is as readable as a new one.
  if (ok) {
    // umask can be read only by setting it, so the old value is put back at once. A mask of 022
    // gives mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  if (::close(fd) != 0 && ok) {
    *error = Reason("close", temporaryPath);
    ok = false;
  }
  if (ok && std::rename(temporaryPath.c_str(), nativePath.c_str()) != 0) {
    *error = Reason("rename", nativePath);
    ok = false;
  }
  if (!ok) {
    ::unlink(temporaryPath.c_str());
    return false;
  }
  // The new file is already in place here, so a failed folder flush does not change the result.
  const int folder = ::open(FolderOf(nativePath).c_str(), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    ::fsync(folder);  // the rename itself reaches the disk
    ::close(folder);
  }
  return true;
}
