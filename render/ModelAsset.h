// ModelAsset: what every copy of one model shares on one device: the model record, the meshes
// (vertex and index buffers, views, resolved materials), the textures with their descriptor
// slots and the local bounding box. A GpuModel is one copy of an asset: it keeps its own
// transform, animation clock, pose and skin palette and borrows the rest (GpuModel.h).
//
// Assets are reference-counted: each copy holds one reference, and the device's asset cache
// (ModelAssetCache.h) holds none. The last release hands the asset's GPU objects to the
// device's frame-safe release queue, so it may run on any thread while frames draw other
// models; the records are freed at once (no recorded frame reads them).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "model/GrowArray.h"
#include "model/ModelData.h"

class CCommonDevice;
class DescriptorSlotTable;
class ModelAssetCache;

struct ModelAsset {
  CCommonDevice* device;
  DescriptorSlotTable* slotTable;  // where the texture views live
  ModelData* data;                 // the shared record (one holder's reference), read only
  GrowArray* meshes;               // GpuMesh*, one per geometry
  GrowArray* textures;             // GpuTexture*, in record order; null for an unreadable image
  GrowArray* textureSlots;         // int64_t, slot of each texture's view
  GrowArray* noRecords;            // an empty list that copies without bones or animations share
  float corners[8][4];             // local axis-aligned box as eight corners (x, y, z, 0)
  float center[4];
  float radius;
  int64_t materialRegionCount;     // per-draw material regions: one per primitive list
  int64_t skinRegionCount;         // per-draw skin regions: one per geometry
  int32_t paletteReach;            // palette entries the vertices' weighted influences reach
  bool texturesRead;               // every texture image could be read
  std::vector<std::string> readerWarnings;  // what reading the file reported, for every copy
  bool fileRead = false;           // the reader accepted the file
  std::atomic<int32_t> references;
  std::atomic<ModelAssetCache*> cache;  // the cache that lists the asset, or null
};

// Builds the shared part of `source` on `device` (textures, vertex and index buffers, materials,
// bounds), with one reference. The asset holds its own reference to `source`. Null when the
// device or the record is absent.
ModelAsset* BuildModelAsset(CCommonDevice* device, DescriptorSlotTable* slotTable,
                            const ModelData* source);
// Adds a reference; thread-safe.
void AcquireModelAsset(ModelAsset* asset);
// Drops a reference; the last one takes the asset out of its cache and frees it (GPU objects
// through the device's release queue). Any thread; a null asset is ignored.
void ReleaseModelAsset(ModelAsset* asset);
// Frees an asset whose last reference is gone; for the cache.
void DestroyModelAsset(ModelAsset* asset);
