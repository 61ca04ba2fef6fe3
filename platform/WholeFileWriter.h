// Writing a file whole: the bytes go to a temporary file in the same folder, which is flushed to
// disk and then renamed over the name. Readers (the game, the tool's own loaders) see the old
// file or the new one, never a half-written one; on any failure (a full disk, a folder that
// cannot be written) the temporary file is removed and the old file, if any, stays as it was.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class WholeFileWriter {
 public:
  // Creates the temporary file beside `path` (a UTF-8 native path). Check Ok() before writing.
  explicit WholeFileWriter(std::string path);
  // Removes the temporary file unless Commit succeeded.
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  bool Ok() const { return file_ != nullptr && !failed_; }
  // The temporary file's stream, for writers that need one (libpng); null when it could not be
  // created.
  std::FILE* Stream() const { return file_; }
  // Appends bytes; a failed write makes Commit fail.
  void Write(std::string_view bytes);
  // Flushes, syncs and renames the temporary file over the path. False, with Error() saying
  // why, when anything on the way failed; the temporary file is then gone.
  bool Commit();
  const std::string& Error() const { return error_; }

 private:
  void Fail(const char* what);
  std::string path_;
  std::string temporary_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool committed_ = false;
  std::string error_;
};

// Writes `bytes` as the whole new content of `path` through a WholeFileWriter. False (with
// `error` set when given) on failure, leaving any old file unchanged.
bool WriteWholeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);
