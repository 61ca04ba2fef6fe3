// Writes 8-bit RGB PNG files with libpng.
#pragma once

#include <cstdint>
#include <string>

// Writes `width` x `height` BGRA pixels (rows of `stride` bytes, top row first) as an RGB PNG.
// False with `error` when the file cannot be written.
bool WritePngFromBgra(const std::string& path, const uint8_t* bgra, int width, int height,
                      int stride, std::string* error);
