#include "platform/WholeFileAppend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/Paths.h"

namespace {

constexpr std::size_t kCopyBlockBytes = 65536;
constexpr mode_t kNewFileMode = 0644;

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now, reporting the result (a failed close can mean unwritten data).
  bool Close() {
    const int result = ::close(fd);
    fd = -1;
    return result == 0;
  }
};

bool Fail(std::string* error, const std::string& step, const std::string& file, int code) {
  if (error != nullptr) *error = step + " " + file + ": " + std::strerror(code);
  return false;
}

long DefaultWrite(int fd, const char* data, std::size_t size) {
  return static_cast<long>(::write(fd, data, size));
}

// Writes all of `data`, retrying short writes; false with errno set on failure (a write that
// makes no progress counts as a full disk).
bool WriteAll(const FileWriteFunction& write, int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const long written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies the current contents of `source` (when it exists) into `target`; its mode is stored
// in `mode`.
bool CopyExisting(const std::string& source, int target, const FileWriteFunction& write, mode_t* mode,
                  std::string* error) {
  Descriptor in;
  // Non-blocking, so that a named pipe in the file's place cannot hang the export.
  in.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in.fd < 0) {
    if (errno == ENOENT) return true;
    return Fail(error, "cannot read", source, errno);
  }
  struct stat info;
  if (::fstat(in.fd, &info) != 0) return Fail(error, "cannot read", source, errno);
  if (!S_ISREG(info.st_mode)) return Fail(error, "cannot replace", source, EISDIR);
  *mode = info.st_mode & 07777;
  char block[kCopyBlockBytes];
  for (;;) {
    const ssize_t got = ::read(in.fd, block, sizeof(block));
    if (got < 0) {
      if (errno == EINTR) continue;
      return Fail(error, "cannot read", source, errno);
    }
    if (got == 0) return true;
    if (!WriteAll(write, target, block, static_cast<std::size_t>(got))) {
      return Fail(error, "cannot write the new contents of", source, errno);
    }
  }
}

// Flushes the folder so that the rename itself survives a crash.
void SyncFolder(const std::string& folder) {
  Descriptor dir;
  dir.fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd >= 0) ::fsync(dir.fd);
}

}  // namespace

bool AppendByReplacing(std::u16string_view path, std::string_view text, std::string* error,
                       const FileWriteFunction& write) {
  const FileWriteFunction& writeStep = write ? write : FileWriteFunction(DefaultWrite);
  const std::string file = NativePath(path);
  const std::string folder = NativePath(DirectoryOf(path));
  if (!folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  std::string temporary = (folder.empty() ? std::string() : folder) + "." +
                          std::filesystem::path(file).filename().string() + ".XXXXXX";
  Descriptor out;
  out.fd = ::mkstemp(temporary.data());
  if (out.fd < 0) return Fail(error, "cannot create a temporary file beside", file, errno);
  mode_t mode = kNewFileMode;
  bool ok = CopyExisting(file, out.fd, writeStep, &mode, error);
  if (ok && !WriteAll(writeStep, out.fd, text.data(), text.size())) {
    ok = Fail(error, "cannot write the new contents of", file, errno);
  }
  if (ok && ::fchmod(out.fd, mode) != 0) ok = Fail(error, "cannot set the mode of", file, errno);
  if (ok && ::fsync(out.fd) != 0) ok = Fail(error, "cannot flush", file, errno);
  if (ok && !out.Close()) ok = Fail(error, "cannot close", file, errno);
  if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) ok = Fail(error, "cannot replace", file, errno);
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  SyncFolder(folder);
  return true;
}
