// Appending to a file the game reads without ever leaving it half-written: the file's current
// bytes and the new text are written to a temporary file in the same folder, flushed to disk
// and renamed over the file in one step. A failure at any point leaves the old file exactly as
// it was and removes the temporary file. Readers of the file see either the old or the new
// contents, never a part of the new text.
//
// Cost: the old contents are copied once (in 64 KB blocks, nothing held in memory beyond a
// block) plus one fsync of the new file and one of its folder.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The write step, replaceable for tests: writes up to `size` bytes to `fd` and returns how many
// were written, or -1 with errno set, as write(2) does.
using FileWriteFunction = std::function<long(int fd, const char* data, std::size_t size)>;

// Appends `text` to the file at `path` (a missing file is created, with its folders) by
// replacing the file whole. False when the folder, the temporary file, a write, the flush or
// the rename fails; `error` (when given) then says which step failed and why.
bool AppendByReplacing(std::u16string_view path, std::string_view text, std::string* error = nullptr,
                       const FileWriteFunction& write = nullptr);
