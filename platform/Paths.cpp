/*
 * Paths come in as UTF-16 and go through NativePath before they reach the C library, while
 * DirectoryOf works on the UTF-16 text alone. Nothing is cached, so an answer holds only for the
 * moment of the call.
 */
#include "platform/Paths.h"

#include <sys/stat.h>

#include "platform/TextEncoding.h"

std::string NativePath(std::u16string_view path) {
  std::string native = Utf16ToUtf8(path);
  // In UTF-8 the byte 0x5C stands only for a backslash itself, so swapping byte by byte cannot
  // damage a longer character.
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

FILE* OpenFile(std::u16string_view path, const char* mode) {
  std::string native = NativePath(path);
  std::string nativeMode;
  // Windows-only parts of a mode: "t" (text mode) and a ",ccs=..." encoding suffix.
  for (const char* m = mode; m != nullptr && *m != '\0' && *m != ','; ++m) {
    // "rt,ccs=UTF-8" comes out as "r".
    if (*m != 't') nativeMode.push_back(*m);
  }
  return std::fopen(native.c_str(), nativeMode.c_str());
}

bool FileExists(std::u16string_view path) {
  if (path.empty()) return false;
  struct stat info;
  return ::stat(NativePath(path).c_str(), &info) == 0;
}

bool StampOfFile(std::u16string_view path, FileStamp* stamp) {
  if (path.empty() || stamp == nullptr) return false;
  struct stat info;
  // stat follows symbolic links, so a link gets its target's stamp.
  if (::stat(NativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  constexpr int64_t kNanosecondsPerSecond = 1000000000;
  *stamp = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
            static_cast<uint64_t>(info.st_size),
            static_cast<int64_t>(info.st_mtim.tv_sec) * kNanosecondsPerSecond +
                info.st_mtim.tv_nsec};
  return true;
}

std::u16string DirectoryOf(std::u16string_view path) {
  std::size_t last = path.find_last_of(u"/\\");
  if (last == std::u16string_view::npos) return {};
  return std::u16string(path.substr(0, last + 1));
}
