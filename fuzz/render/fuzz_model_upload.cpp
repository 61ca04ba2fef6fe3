// Feeds a text model to the upload on an uninitialised device (the CPU side: vertex assembly,
// bounds, bone hierarchy, animation copies), plays it a few frames and releases it.
#include <cmath>

#include "fuzz/render/FuzzModelParts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzparts::Parts parts = fuzzparts::Split(data, size);
  ModelData* model = fuzzparts::ReadModel(parts.model);
  CCommonDevice1 device;
  GpuModel gpu{};
  InitGpuModel(&gpu);
  UploadModel(&gpu, &device, model, nullptr, true);
  // Framing must stay finite whatever the vertices hold.
  if (!std::isfinite(gpu.radius) || !std::isfinite(gpu.center[0]) || !std::isfinite(gpu.center[1]) ||
      !std::isfinite(gpu.center[2])) {
    __builtin_trap();
  }
  fuzzparts::PlayFrames(&gpu, 4);
  ReleaseGpuModel(&gpu);
  ReleaseModelData(model);
  return 0;
}
