// Feeds a text model and a collider file (after "==PART==") to the readers, binds the collider
// to the model uploaded on an uninitialised device and refreshes it over a few animated frames.
#include <string_view>

#include "collision/ColliderFile.h"
#include "collision/runtime/ColliderRuntime.h"
#include "fuzz/render/FuzzModelParts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzparts::Parts parts = fuzzparts::Split(data, size);
  ModelData* model = fuzzparts::ReadModel(parts.model);
  CCommonDevice1 device;
  GpuModel gpu{};
  InitGpuModel(&gpu);
  UploadModel(&gpu, &device, model, nullptr, true);
  Collider collider{};
  InitCollider(&collider);
  WarningSink warnings;
  ReadColliderText(&collider, parts.second, &warnings);
  BindCollider(&collider, nullptr, &gpu);
  for (int frame = 0; frame < 3; ++frame) {
    gpu.animationFrame += 11;
    UpdateModel(&gpu);
    collider.boundsDirty = 1;
    RefreshCollider(&collider);
  }
  ReleaseCollider(&collider);
  ReleaseGpuModel(&gpu);
  ReleaseModelData(model);
  return 0;
}
