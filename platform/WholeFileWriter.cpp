/*
 * Collects bytes in a uniquely named sibling file and swaps it in for the target by rename. The
 * first failure is latched: later writes do nothing, Commit skips its remaining steps except the
 * close, and the destructor deletes the leftover. Without a Commit call, the target is never
 * touched.
 */
#include "platform/WholeFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

WholeFileWriter::WholeFileWriter(std::string path) : path_(std::move(path)) {
  // A fresh name in the target's folder, so that the rename never crosses file systems and two
  // writers never share a temporary; created like any new file (0666 less the umask).
  static std::atomic<unsigned> counter{0};
  int descriptor = -1;
  for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
    temporary_ = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    descriptor = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name collision is worth another try with the next counter value; other errors would
    // just repeat.
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0) {
    // An empty name keeps the destructor from unlinking a file this object did not create.
    temporary_.clear();
    Fail("cannot create a temporary file beside it");
    return;
  }
  file_ = ::fdopen(descriptor, "wb");
  if (file_ == nullptr) {
    ::close(descriptor);
    Fail("cannot open the temporary file");
  }
}

WholeFileWriter::~WholeFileWriter() {
  if (file_ != nullptr) std::fclose(file_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void WholeFileWriter::Fail(const char* what) {
  if (!failed_) error_ = std::string(what) + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
  failed_ = true;
}

void WholeFileWriter::Write(std::string_view bytes) {
  if (!Ok() || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail("cannot write");
}

bool WholeFileWriter::Commit() {
  if (file_ == nullptr) return false;
  // Keeps a stale errno from an earlier call out of the message Fail builds.
  errno = 0;
  if (!failed_ && std::fflush(file_) != 0) Fail("cannot write");
  // Must precede the rename, or a crash could leave the new name on incomplete data.
  if (!failed_ && ::fsync(::fileno(file_)) != 0) Fail("cannot write to the disk");
  const bool closed = std::fclose(file_) == 0;
  // Prevents a second fclose in the destructor and makes a repeated Commit return false.
  file_ = nullptr;
  if (!failed_ && !closed) Fail("cannot finish writing");
  if (!failed_ && std::rename(temporary_.c_str(), path_.c_str()) != 0) Fail("cannot replace the file");
  committed_ = !failed_;
  return committed_;
}

bool WriteWholeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  WholeFileWriter writer(path);
  writer.Write(bytes);
  bool ok = writer.Commit();
  if (!ok && error != nullptr) *error = writer.Error();
  return ok;
}
