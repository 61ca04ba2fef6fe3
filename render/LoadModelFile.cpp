// The model loading pipeline shared by the preview, the cursor model and the placed models.
#include "render/LoadModelFile.h"

#include "model/TextModelReader.h"
#include "model/collada/ImportCollada.h"
#include "render/CommonDevice.h"

bool LoadModelFile(std::u16string_view path, ReaderRule rule, CCommonDevice* device,
                   DescriptorSlotTable* slotTable, AnimatedChoice animated, LoadedModel* out,
                   WarningSink* warnings) {
  if (out == nullptr) return false;
  *out = LoadedModel{};
  const ModelFileKind kind = ChooseModelReader(path, rule);
  if (rule == ReaderRule::kSuffix && kind == ModelFileKind::kNone) return false;
  ModelData* data = CreateModelData();
  if (kind == ModelFileKind::kTextModel) {
    ReadModelFile(data, path, warnings);
  } else if (kind == ModelFileKind::kCollada) {
    ImportCollada(data, path, warnings);
  }
  bool animate = animated == AnimatedChoice::kAnimated ||
                 (animated == AnimatedChoice::kFromBoneArray && GrowArrayCount(data->boneArray) > 0);
  auto* gpu = new GpuModel{};
  InitGpuModel(gpu);
  UploadModel(gpu, device, data, slotTable, animate);
  out->modelData = data;
  out->gpuModel = gpu;
  return true;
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
