// File names as the tool keeps them (UTF-16, "\" or "/" as separator, as written on Windows)
// turned into what the Linux C library opens (UTF-8, "/").
#pragma once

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

// The leading part of `path` up to and including its last "/" or "\"; empty when there is none.
std::u16string DirectoryOf(std::u16string_view path);
