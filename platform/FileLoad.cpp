/*
 * Opens files by path and loads them whole, turning a refusal into a phrase that reads on from the
 * file name. LoadWholeFile opens through OpenRegularFile, reads through ReadFileBytes and closes
 * the descriptor itself. Type and size are taken from the open descriptor and not from the path,
 * so they describe the very file that is read, even if the path is renamed meanwhile.
 */
#include "platform/FileLoad.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Paths.h"

namespace {

std::string OpenFailure(int error) {
  switch (error) {
    case ENOENT: return "does not exist";
    case ENOTDIR: return "does not exist (a part of its folder path is a file)";
    case ELOOP: return "has a loop of symbolic links in its name";
    case ENAMETOOLONG: return "has a name that is too long to open";
    case EACCES:
    case EPERM: return "cannot be read: permission denied";
    case EISDIR: return "is a folder";
    default: return std::string("cannot be opened: ") + std::strerror(error);
  }
}

// Returns false in every case, so that a caller can set the reason and refuse in one statement; a
// null reason is skipped.
bool Fail(std::string* reason, std::string text) {
  if (reason != nullptr) *reason = std::move(text);
  return false;
}

}  // namespace

bool OpenRegularFile(std::u16string_view path, std::uint64_t maxBytes, RegularFile* file,
                     std::string* reason) {
  *file = RegularFile{};
  std::string native = NativePath(path);
  if (native.empty()) return Fail(reason, "has an empty name");
  // c_str() would end at the NUL, and open would then get a shorter name than the caller gave.
  if (native.find('\0') != std::string::npos) return Fail(reason, "has a name with a NUL character");
  // Non-blocking, so that opening a named pipe returns at once; it is refused just below.
  int descriptor = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return Fail(reason, OpenFailure(errno));
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) {
    // Saved first, because close may overwrite errno.
    int error = errno;
    ::close(descriptor);
    return Fail(reason, std::string("cannot be examined: ") + std::strerror(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return Fail(reason, S_ISDIR(info.st_mode) ? "is a folder" : "is not a regular file (a pipe, device or socket)");
  }
  auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > maxBytes) {
    ::close(descriptor);
    return Fail(reason, "is larger than the limit of " + std::to_string(maxBytes) + " bytes (" +
                            std::to_string(size) + " bytes)");
  }
  // Regular files never block; later reads need no special handling.
  ::fcntl(descriptor, F_SETFL, 0);
  // Ownership passes to the caller only here; on every refusal above, file keeps its reset
  // descriptor of -1.
  file->descriptor = descriptor;
  file->size = size;
  return true;
}

bool ReadFileBytes(int descriptor, void* out, std::uint64_t size) {
  auto* target = static_cast<char*>(out);
  std::uint64_t done = 0;
  while (done < size) {
    // pread may return less than asked: after 1000 of 4096 bytes the next call asks for 3096 at
    // offset 1000. The explicit offset leaves the descriptor's own position unused.
    ssize_t got = ::pread(descriptor, target + done, static_cast<std::size_t>(size - done),
                          static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before size bytes were read.
    if (got <= 0) return false;
    done += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool LoadWholeFile(std::u16string_view path, std::size_t maxBytes, std::string* bytes,
                   std::string* reason) {
  bytes->clear();
  RegularFile file;
  if (!OpenRegularFile(path, maxBytes, &file, reason)) return false;
  std::string content(static_cast<std::size_t>(file.size), '\0');
  // A pread that returns 0 sets no errno, so a value still 0 after a failure tells a shrunken file
  // from a read error.
  errno = 0;
  bool ok = ReadFileBytes(file.descriptor, content.data(), file.size);
  int error = errno;
  ::close(file.descriptor);
  if (!ok) return Fail(reason, std::string("cannot be read: ") + (error != 0 ? std::strerror(error) : "it shrank while being read"));
  *bytes = std::move(content);
  return true;
}
