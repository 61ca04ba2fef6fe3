// The device's model asset cache; see ModelAssetCache.h.
#include "render/ModelAssetCache.h"

#include "model/ModelData.h"
#include "render/ModelAsset.h"

bool ModelAssetCache::KeyOf(std::u16string_view path, ModelFileKind kind,
                            const DescriptorSlotTable* slotTable, Key* key) {
  if (key == nullptr || !StampOfFile(path, &key->file)) return false;
  key->kind = static_cast<int>(kind);
  key->slotTable = slotTable;
  return true;
}

// Only counts are compared: an animation list grown from 2 to 3 entries breaks the match, a value
// edited in place does not.
ModelAssetCache::Sizes ModelAssetCache::Fingerprint(const ModelData* data) {
  Sizes sizes{};
  if (data == nullptr) return sizes;
  const GrowArray* lists[] = {data->geometries, data->materials, data->textures,
                              data->rootBones, data->boneArray, data->animations};
  for (size_t i = 0; i < sizes.size(); ++i) sizes[i] = GrowArrayCount(lists[i]);
  return sizes;
}

ModelAsset* ModelAssetCache::Acquire(const Key& key, const Builder& build) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      auto it = entries_.find(key);
      if (it == entries_.end()) break;
      if (it->second.asset == nullptr) {
        // The wait drops the lock, so the entry may be filled or erased meanwhile; hence the fresh
        // find. After a failed build, one waiter finds no entry and builds.
        built_.wait(lock);  // another thread reads this file now
        continue;
      }
      ModelAsset* listed = it->second.asset;
      if (Fingerprint(listed->data) != it->second.fingerprint) {
        // A holder changed the record: its copies keep it, new copies read the file again.
        listed->cache.store(nullptr, std::memory_order_release);
        entries_.erase(it);
        break;
      }
      // The count is at least 1 here, since Release drops the last reference and erases the entry
      // under this same lock.
      listed->references.fetch_add(1, std::memory_order_relaxed);
      return listed;
    }
    // A null asset marks the key as taken, so the slow build can run unlocked without being
    // repeated.
    entries_[key] = Entry{};
  }
  bool good = false;
  ModelAsset* asset = build(&good);
  std::lock_guard<std::mutex> lock(mutex_);
  if (asset != nullptr && good) {
    entries_[key] = Entry{asset, Fingerprint(asset->data)};
    asset->cache.store(this, std::memory_order_release);
  } else {
    // An incomplete asset still goes to the caller, unlisted, its cache pointer left unset.
    entries_.erase(key);
  }
  // One condition serves every key, so all waiters must wake and recheck their own.
  built_.notify_all();
  return asset;
}

void ModelAssetCache::Release(ModelAsset* asset) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (asset->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->second.asset == asset) {
        entries_.erase(it);
        break;
      }
    }
    asset->cache.store(nullptr, std::memory_order_release);
  }
  // Already unlisted, so destruction need not hold up other look-ups.
  DestroyModelAsset(asset);
}

size_t ModelAssetCache::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}
