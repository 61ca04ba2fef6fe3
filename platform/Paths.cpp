#include "platform/Paths.h"

#include <sys/stat.h>

#include "platform/TextEncoding.h"

std::string NativePath(std::u16string_view path) {
  std::string native = Utf16ToUtf8(path);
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
    if (*m != 't') nativeMode.push_back(*m);
  }
  return std::fopen(native.c_str(), nativeMode.c_str());
}

bool FileExists(std::u16string_view path) {
  if (path.empty()) return false;
  struct stat info;
  return ::stat(NativePath(path).c_str(), &info) == 0;
}

std::u16string DirectoryOf(std::u16string_view path) {
  std::size_t last = path.find_last_of(u"/\\");
  if (last == std::u16string_view::npos) return {};
  return std::u16string(path.substr(0, last + 1));
}
