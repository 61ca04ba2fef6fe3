// Opening the files the readers take in: only regular files are read (a pipe, a device or a
// folder would block, never end or make no sense), and every refusal says why. The check is made
// on a descriptor opened non-blocking, so a named pipe without a writer cannot hang the open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A readable regular file: its descriptor (the caller closes it) and its size in bytes.
struct RegularFile {
  int descriptor = -1;
  std::uint64_t size = 0;
};

// Opens `path` (UTF-16, "\" or "/" as separator) for reading when it names a regular file of at
// most `maxBytes` bytes. False otherwise, with `reason` (when given) saying why in words a user
// reads after the file name: "does not exist", "is a folder", "is not a regular file (a pipe,
// device or socket)", "is larger than the limit of N bytes", "has a loop of symbolic links in its
// name", "has a name that cannot be opened", "cannot be read: permission denied" ...
bool OpenRegularFile(std::u16string_view path, std::uint64_t maxBytes, RegularFile* file,
                     std::string* reason = nullptr);

// Loads the whole regular file into `bytes`. False, with `bytes` empty and `reason` set as for
// OpenRegularFile, when it cannot be opened or read, or holds more than `maxBytes` bytes.
bool LoadWholeFile(std::u16string_view path, std::size_t maxBytes, std::string* bytes,
                   std::string* reason = nullptr);

// Reads exactly `size` bytes from the start of an open file into `out`. False on a read error or
// when the file is shorter (it shrank since it was opened).
bool ReadFileBytes(int descriptor, void* out, std::uint64_t size);
