// The one memory policy of every reader and decoder: what a file can make the tool allocate is
// bounded by a small multiple of its size plus a constant, and no file is read beyond an absolute
// size. A file that would need more is refused, or cut with a warning that names the limit.
//
//   records and arrays built from a file of S bytes:  at most kMemoryBase + kMemoryPerFileByte × S
//   a decoded image:  at most kMaxDecodedPixels pixels, checked from the header before any
//                     allocation, and no more raw bytes than the compressed data can expand to
//   any file the readers take in:  at most kMaxInputFileBytes bytes (a kind may set less)
#pragma once

#include <cstdint>

inline constexpr std::uint64_t kMemoryBase = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kMemoryPerFileByte = 8;
inline constexpr std::uint64_t kMaxInputFileBytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kMaxDecodedPixels = std::uint64_t{64} << 20;
// Deflate cannot expand data more than about 1032 : 1; a PNG whose rows need more raw bytes than
// its compressed data can produce is damaged or a decompression bomb.
inline constexpr std::uint64_t kMaxDeflateExpansion = 1032;

// The bytes of records a file of `fileBytes` bytes may make a reader create.
inline constexpr std::uint64_t MemoryBudgetFor(std::uint64_t fileBytes) {
  return kMemoryBase + kMemoryPerFileByte * (fileBytes < kMaxInputFileBytes ? fileBytes : kMaxInputFileBytes);
}
