// The model loading pipeline shared by the preview, the cursor model and the placed models. A
// file read once on a device is kept as one shared asset; each load makes a new copy of it.
#include "render/LoadModelFile.h"

#include "model/TextModelReader.h"
#include "model/collada/ImportCollada.h"
#include "render/CommonDevice.h"
#include "render/ModelAsset.h"
#include "render/ModelAssetCache.h"

namespace {

// Runs the chosen reader on `data`; false when none ran or it could not read the file (the
// record then stays empty or partial, as the reader leaves it).
bool ReadRecord(ModelData* data, std::u16string_view path, ModelFileKind kind,
                WarningSink* warnings) {
  if (kind == ModelFileKind::kTextModel) return ReadModelFile(data, path, warnings);
  if (kind == ModelFileKind::kCollada) return ImportCollada(data, path, warnings);
  return false;
}

// Reads the file with the chosen reader into a new record and builds its asset, which keeps what
// the reader reported for every later copy; `good` tells whether the file (and every texture
// image) was read.
ModelAsset* ReadAsset(std::u16string_view path, ModelFileKind kind, CCommonDevice* device,
                      DescriptorSlotTable* slotTable, bool* good) {
  ModelData* data = CreateModelData();
  WarningSink reported;
  const bool read = ReadRecord(data, path, kind, &reported);
  ModelAsset* asset = BuildModelAsset(device, slotTable, data);
  ReleaseModelData(data);  // the asset holds the record from here on
  if (asset != nullptr) {
    asset->readerWarnings = reported.Messages();
    asset->fileRead = read;
  }
  *good = read && asset != nullptr && asset->texturesRead;
  return asset;
}

bool Load(std::u16string_view path, ReaderRule rule, CCommonDevice* device,
          DescriptorSlotTable* slotTable, AnimatedChoice animated, bool share, LoadedModel* out,
          WarningSink* warnings) {
  if (out == nullptr) return false;
  *out = LoadedModel{};
  const ModelFileKind kind = ChooseModelReader(path, rule);
  if (rule == ReaderRule::kSuffix && kind == ModelFileKind::kNone) return false;
  auto* gpu = new GpuModel{};
  if (device == nullptr) {
    InitGpuModel(gpu);
    // Nothing to upload to: the record alone, and an empty GPU model.
    ModelData* data = CreateModelData();
    const bool read = ReadRecord(data, path, kind, warnings);
    *out = {data, gpu, read};
    return true;
  }
  DescriptorSlotTable* table = slotTable ? slotTable : device->SlotTable();
  ModelAsset* asset = nullptr;
  ModelAssetCache::Key key;
  if (share && kind != ModelFileKind::kNone &&
      ModelAssetCache::KeyOf(path, kind, table, &key)) {
    asset = device->Assets()->Acquire(key, [&](bool* good) {
      return ReadAsset(path, kind, device, table, good);
    });
  } else {
    bool good = false;
    asset = ReadAsset(path, kind, device, table, &good);
  }
  if (asset == nullptr) {  // no memory for the records: an empty model, as for a missing file
    InitGpuModel(gpu);
    *out = {CreateModelData(), gpu};
    return true;
  }
  for (const std::string& message : asset->readerWarnings) Warn(warnings, message);
  const ModelData* data = asset->data;
  const bool animate =
      animated == AnimatedChoice::kAnimated ||
      (animated == AnimatedChoice::kFromBoneArray && GrowArrayCount(data->boneArray) > 0);
  InitGpuModelFields(gpu);  // the copy borrows its lists from the asset
  InstantiateModel(gpu, asset, animate);
  *out = {AcquireModelData(data), gpu, asset->fileRead};
  return true;
}

}  // namespace

bool LoadModelFile(std::u16string_view path, ReaderRule rule, CCommonDevice* device,
                   DescriptorSlotTable* slotTable, AnimatedChoice animated, LoadedModel* out,
                   WarningSink* warnings) {
  return Load(path, rule, device, slotTable, animated, true, out, warnings);
}

bool LoadOwnModelFile(std::u16string_view path, ReaderRule rule, CCommonDevice* device,
                      DescriptorSlotTable* slotTable, AnimatedChoice animated, LoadedModel* out,
                      WarningSink* warnings) {
  return Load(path, rule, device, slotTable, animated, false, out, warnings);
}

void ReleaseLoadedModel(LoadedModel* model) {
  if (model == nullptr) return;
  if (model->gpuModel) {
    ReleaseGpuModel(model->gpuModel);
    delete model->gpuModel;
  }
  ReleaseModelData(model->modelData);
  *model = LoadedModel{};
}
