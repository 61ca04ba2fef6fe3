// Shared pieces of the render-side fuzz targets: one input holds a text model and, after a line
// "==PART==", a second file (an animation or a collider); the model is uploaded on a device that
// was never initialised, so everything the upload computes on the CPU runs (vertices, bounds,
// bones, animations) and no GPU object is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/TextModelReader.h"
#include "render/AnimationPlayback.h"
#include "render/CommonDevice.h"
#include "render/GpuModel.h"

namespace fuzzparts {

inline constexpr std::string_view kSeparator = "\n==PART==\n";

struct Parts {
  std::string_view model;
  std::string_view second;
};

inline Parts Split(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t at = all.find(kSeparator);
  if (at == std::string_view::npos) return {all, {}};
  return {all.substr(0, at), all.substr(at + kSeparator.size())};
}

// A model read from `text` (textures are looked up in a folder that does not exist).
inline ModelData* ReadModel(std::string_view text) {
  ModelData* model = CreateModelData();
  WarningSink warnings;
  ReadModelText(model, text, u"/nonexistent-fuzz-folder/model.mdl", &warnings);
  return model;
}

// Plays the model's animations for a few frames, switching once; what the frame thread does.
inline void PlayFrames(GpuModel* gpu, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    gpu->animationFrame += 7;
    UpdateModel(gpu);
    if (frame == 2) SwitchAnimation(gpu, static_cast<int32_t>(GrowArrayCount(gpu->animations)) - 1, 1.5f);
  }
}

}  // namespace fuzzparts
