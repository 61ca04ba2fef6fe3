// Feeds a text model and an animation file (after "==PART==") to the readers, uploads the model
// on an uninitialised device with the animation bound and plays it frame by frame.
#include "fuzz/render/FuzzModelParts.h"
#include "model/AnimationReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzparts::Parts parts = fuzzparts::Split(data, size);
  ModelData* model = fuzzparts::ReadModel(parts.model);
  WarningSink warnings;
  ReadAnimationText(model, parts.second, &warnings);
  CCommonDevice1 device;
  GpuModel gpu{};
  InitGpuModel(&gpu);
  UploadModel(&gpu, &device, model, nullptr, true);
  for (int32_t a = 0; a < static_cast<int32_t>(GrowArrayCount(gpu.animations)) && a < 4; ++a) {
    SwitchAnimation(&gpu, a, 1.0f);
    fuzzparts::PlayFrames(&gpu, 6);
  }
  ReleaseGpuModel(&gpu);
  ReleaseModelData(model);
  return 0;
}
