// Replacing a file whole: the new bytes go to a temporary file in the same folder, which is
// flushed to the disk and then renamed over the old file. A reader (the game, the tool at its
// next start) sees either the old file or the new one, never a part; a failure at any point
// leaves the old file exactly as it was and removes the temporary file.
#pragma once

#include <string>
#include <string_view>

// Writes `bytes` as the file at `nativePath` (a file-system path in the system's bytes). False
// with a one-line reason in `error` (which call failed, and errno's text) when it could not.
bool ReplaceFileContents(const std::string& nativePath, std::string_view bytes, std::string* error);
