// The model loading pipeline: choose a reader by the path (the extension-token or the suffix
// rule), read the file into a new ModelData, then upload it into a new GpuModel.
#pragma once

#include <string_view>

#include "model/ModelData.h"
#include "model/ModelFileKind.h"
#include "platform/Warnings.h"
#include "render/GpuModel.h"

class CCommonDevice;
class DescriptorSlotTable;

// How the upload's animated flag is chosen.
enum class AnimatedChoice { kNotAnimated, kAnimated, kFromBoneArray };

// A loaded model: the record and its GPU form, owned by the caller (ReleaseLoadedModel).
struct LoadedModel {
  ModelData* modelData = nullptr;
  GpuModel* gpuModel = nullptr;
};

// Runs the pipeline on the calling thread. Under the suffix rule a path with neither ".mdl" nor
// ".dae" creates nothing and returns false. Otherwise returns true with a new pair in `out`; a
// missing or unreadable file (or, under the extension-token rule, an unknown extension) gives
// an empty model. kFromBoneArray animates exactly when the record's bone array is not empty.
// What the reader skipped or could not read goes to `warnings` when given.
bool LoadModelFile(std::u16string_view path, ReaderRule rule, CCommonDevice* device,
                   DescriptorSlotTable* slotTable, AnimatedChoice animated, LoadedModel* out,
                   WarningSink* warnings = nullptr);

// Releases both parts of a pair (between frames) and clears it.
void ReleaseLoadedModel(LoadedModel* model);
