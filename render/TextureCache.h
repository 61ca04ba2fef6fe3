// TextureCache: the texture images a device has loaded, one texture (and one slot holding its
// view) per image file, shared by every model that names the file. An entry is keyed by the
// file itself (its device and inode: the same file whatever the spelling of its path), its size
// and modification time, and the slot table of the view, so that an image edited on disk is
// decoded again (the models made before keep the old texture). Finding a file costs one stat
// call. An image that cannot be read is never listed: the next model asks for it again and
// reports it again.
//
// Textures are reference-counted: each holder (a model asset) holds one reference per texture
// entry it keeps; the last release hands the texture and its slot to the device's frame-safe
// release queue. Thread-safe; two threads asking for one file at once decode it once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <tuple>

#include "platform/Paths.h"

class CCommonDevice;
class DescriptorSlotTable;
struct GpuTexture;

class TextureCache {
 public:
  explicit TextureCache(CCommonDevice* device) : device_(device) {}
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture of the image at `path` with its view in a slot of `table`, with one new
  // reference: the listed one when the file is unchanged, or else a newly decoded one. False
  // (nothing held, the failure reported as LoadTexture reports it) when the image cannot be read.
  bool Acquire(DescriptorSlotTable* table, std::u16string_view path, GpuTexture** texture,
               int64_t* slot);
  // Drops a reference taken by Acquire; the last one releases the texture and its slot once no
  // frame can use them. Any thread; null and textures not from this cache are ignored.
  void Release(GpuTexture* texture);
  // Image files listed now.
  size_t Size() const;
  // Times an image file was decoded, listed or not.
  uint64_t Decodes() const;

 private:
  struct Key {
    FileStamp file;
    const DescriptorSlotTable* table;
    bool operator<(const Key& other) const {
      return std::tie(file, table) < std::tie(other.file, other.table);
    }
  };
  struct Held {
    int64_t slot = -1;
    int32_t references = 0;
    bool listed = false;
    Key key{};
  };

  // Decodes and creates the texture; `key` (when given) lists it unless the file changed while
  // it was read.
  bool Create(DescriptorSlotTable* table, std::u16string_view path, const Key* key,
              GpuTexture** texture, int64_t* slot);

  CCommonDevice* device_;
  mutable std::mutex mutex_;
  std::condition_variable created_;   // a decode of a listed file ended
  std::map<Key, GpuTexture*> files_;  // null while the file is being decoded
  std::map<GpuTexture*, Held> held_;  // every texture handed out and not yet released
  uint64_t decodes_ = 0;
};
