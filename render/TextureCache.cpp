// The device's texture cache; see TextureCache.h.
#include "render/TextureCache.h"

#include <string>

#include "render/CommonDevice.h"

namespace {
// Shares decoded textures between callers through two maps under one mutex: files_ finds a texture
// by file stamp and slot table, held_ counts its references. Acquire either adds a reference to a
// listed texture or reserves the key and lets Create decode. Release undoes one Acquire, and the
// last one removes both entries before the device gets the texture.
constexpr std::size_t kMaxTexturePath = 1024;
}  // namespace

bool TextureCache::Acquire(DescriptorSlotTable* table, std::u16string_view path,
                           GpuTexture** texture, int64_t* slot) {
  if (texture) *texture = nullptr;
  if (slot) *slot = kNoSlot;
  if (table == nullptr) return false;
  if (path.size() > kMaxTexturePath) path = path.substr(0, kMaxTexturePath);
  Key key{{}, table};
  // A file that cannot be found is not shared: the decode below fails and reports it.
  const bool keyed = StampOfFile(path, &key.file);
  if (keyed) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      // Looked up afresh after each wait: a failed decode erases the entry, and then one waiter
      // takes over the decoding.
      auto it = files_.find(key);
      if (it == files_.end()) break;
      if (it->second == nullptr) {
        created_.wait(lock);  // another thread decodes this file now
        continue;
      }
      Held& held = held_[it->second];
      ++held.references;
      if (texture) *texture = it->second;
      if (slot) *slot = held.slot;
      return true;
    }
    // The null entry makes other callers wait while the decode runs without the mutex. Create must
    // replace or erase it on every path, or they would wait forever.
    files_[key] = nullptr;
  }
  return Create(table, path, keyed ? &key : nullptr, texture, slot);
}

bool TextureCache::Create(DescriptorSlotTable* table, std::u16string_view path, const Key* key,
                          GpuTexture** texture, int64_t* slot) {
  GpuTexture* created = nullptr;
  int64_t taken = kNoSlot;
  const bool loaded = LoadTexture(device_, table, path, &created, &taken);
  // An image rewritten while it was decoded may hold either state: it is not shared.
  FileStamp after{};
  const bool unchanged = key != nullptr && StampOfFile(path, &after) && after == key->file;
  std::lock_guard<std::mutex> lock(mutex_);
  ++decodes_;
  if (key != nullptr) {
    if (loaded && unchanged) {
      files_[*key] = created;
    } else {
      files_.erase(*key);
    }
    // Waiters for different keys share this condition, so all are woken and each checks its own
    // key.
    created_.notify_all();
  }
  if (!loaded) return false;
  held_[created] = Held{taken, 1, key != nullptr && unchanged, key ? *key : Key{}};
  if (texture) *texture = created;
  if (slot) *slot = taken;
  return true;
}

void TextureCache::Release(GpuTexture* texture) {
  if (texture == nullptr) return;
  int64_t slot = kNoSlot;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = held_.find(texture);
    // After two Acquires of one file the count is 2: the first Release leaves 1 and returns, the
    // second reaches 0 and goes on.
    if (it == held_.end() || --it->second.references > 0) return;
    if (it->second.listed) {
      auto file = files_.find(it->second.key);
      if (file != files_.end() && file->second == texture) files_.erase(file);
    }
    slot = it->second.slot;
    held_.erase(it);
  }
  device_->ReleaseTexture(texture, slot);
}

size_t TextureCache::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t listed = 0;
  for (const auto& [key, texture] : files_) listed += texture != nullptr ? 1 : 0;
  return listed;
}

uint64_t TextureCache::Decodes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return decodes_;
}
