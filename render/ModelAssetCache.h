// ModelAssetCache: the model files a device has loaded, one asset per file. An entry is keyed by
// the file itself (its device and inode: the same file whatever the spelling of its path), the
// reader that read it, the slot table and the file's size and modification time, so that a file
// edited on disk is read again (the copies made before keep the old asset). Finding a file
// costs one stat call. Only files that were read completely (model and every texture image) are
// listed; an entry whose record a holder has changed since (the walking character reads its
// animation files into its record) is not handed out again. The cache holds no reference: an
// asset leaves it with its last copy. Thread-safe; two threads asking for one file at once
// read it once.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>

#include "model/ModelFileKind.h"
#include "platform/Paths.h"

struct ModelAsset;
struct ModelData;
class DescriptorSlotTable;

class ModelAssetCache {
 public:
  // What identifies one state of one file read by one reader for one slot table.
  struct Key {
    FileStamp file;
    int kind;  // ModelFileKind
    const DescriptorSlotTable* slotTable;
    bool operator<(const Key& other) const {
      return std::tie(file, kind, slotTable) < std::tie(other.file, other.kind, other.slotTable);
    }
  };
  // Builds the asset of a file; `good` is set when the file and its textures were read.
  using Builder = std::function<ModelAsset*(bool* good)>;

  ModelAssetCache() = default;
  ModelAssetCache(const ModelAssetCache&) = delete;
  ModelAssetCache& operator=(const ModelAssetCache&) = delete;

  // The key of `path` as the file is now; false when the file cannot be found (nothing to
  // share: the caller builds an uncached asset).
  static bool KeyOf(std::u16string_view path, ModelFileKind kind,
                    const DescriptorSlotTable* slotTable, Key* key);
  // The listed asset of `key` with a new reference, or else a new one from `build` (listed when
  // good). Null when the builder gives none.
  ModelAsset* Acquire(const Key& key, const Builder& build);
  // Drops a reference of a listed asset; the last one takes it out of the list and frees it.
  void Release(ModelAsset* asset);
  // Assets listed now.
  size_t Size() const;

 private:
  using Sizes = std::array<int64_t, 6>;  // of the record's six collections
  struct Entry {
    ModelAsset* asset = nullptr;  // null while its file is being read
    Sizes fingerprint{};          // the record's collection sizes when it was built
  };
  static Sizes Fingerprint(const ModelData* data);

  mutable std::mutex mutex_;
  std::condition_variable built_;  // an entry's reading ended
  std::map<Key, Entry> entries_;
};
