// The thumbnail cache of the model tree: pictures of a definition's first model kept as PNG
// files in a folder under the user's cache folder. An entry is found by a key made of the
// definition's and the model's absolute paths, sizes and modification times and the picture
// size; beside its picture it lists the further files the picture was made from (the textures)
// with their sizes and times, and an entry whose files changed is not used. Entries are
// written whole (temporary file, then rename). Costs a few stat calls per look-up.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the cache remembers of one file: its absolute path, and its size and time when present.
struct CacheStamp {
  std::string path;  // absolute, UTF-8
  bool exists = false;
  uint64_t size = 0;
  int64_t modified = 0;  // file time in the clock's ticks
  bool operator==(const CacheStamp&) const = default;
};

// The stamp of `path` (UTF-16, "/" or "\" separators, relative to the working directory).
CacheStamp StampOf(std::u16string_view path);

// The key of a picture of `pictureSize` pixels made from `files` (definition, model).
std::string ThumbnailKey(const std::vector<CacheStamp>& files, int pictureSize);

class ThumbnailCache {
 public:
  // Entries live in `folder` (made when first written).
  explicit ThumbnailCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The picture file of `key` when the entry exists and none of its further files changed.
  std::optional<std::filesystem::path> Find(const std::string& key) const;
  // Stores the PNG bytes of `key` with the further files it was made from. False when the
  // folder or the files cannot be written (the cache then simply misses next time).
  bool Store(const std::string& key, const std::vector<CacheStamp>& madeFrom,
             std::string_view pngBytes) const;

  const std::filesystem::path& Folder() const { return folder_; }
  // The picture file an entry of `key` has (whether or not it exists).
  std::filesystem::path PictureFile(const std::string& key) const;

 private:
  std::filesystem::path folder_;
};
