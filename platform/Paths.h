// File names as the tool keeps them (UTF-16, "\" or "/" as separator, as written on Windows)
// turned into what the Linux C library opens (UTF-8, "/").
#pragma once

#include <compare>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// UTF-8 form of `path` with every "\" turned into "/".
std::string NativePath(std::u16string_view path);

// fopen of the native form of `path`; a "t" (text mode) and a ",ccs=..." suffix in `mode` are
// dropped. Null on failure.
FILE* OpenFile(std::u16string_view path, const char* mode);

// Whether a file or folder of that name exists.
bool FileExists(std::u16string_view path);

// What tells one state of one file from another: the file itself (device and inode, the same
// under any spelling of its path), its size and its modification time.
struct FileStamp {
  uint64_t device;
  uint64_t inode;
  uint64_t size;
  int64_t modifiedNanoseconds;
  bool operator==(const FileStamp&) const = default;
  auto operator<=>(const FileStamp&) const = default;
};
// The stamp of the regular file at `path`; false when there is none.
bool StampOfFile(std::u16string_view path, FileStamp* stamp);

// The leading part of `path` up to and including its last "/" or "\"; empty when there is none.
std::u16string DirectoryOf(std::u16string_view path);
