// The model loading pipeline: choose a reader by the path (the extension-token or the suffix
// rule), read the file into a ModelData, then upload it into a GpuModel.
//
// A file is read and uploaded once per device: later loads of the same, unchanged file (the same
// file under any spelling of its path, the same reader, size and modification time) make a new
// copy of the shared asset
// (ModelAsset.h) without reading it again; a file edited on disk is read again. A file that
// could not be read (or whose texture images could not) is never shared. Every copy behaves
// exactly as a separately loaded model: its own GpuModel (transform, animation clock, pose) and
// its own holder's reference to the record.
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

// A loaded model: the record and its GPU form, owned by the caller (ReleaseLoadedModel, or
// ReleaseModelData and ReleaseGpuModel). The record is shared by the copies of one file and must
// not be changed; a caller that adds to it loads with LoadOwnModelFile.
struct LoadedModel {
  ModelData* modelData = nullptr;
  GpuModel* gpuModel = nullptr;
  bool fileRead = false;  // a reader was chosen and accepted the file
};

// Runs the pipeline on the calling thread. Under the suffix rule a path with neither ".mdl" nor
// ".dae" creates nothing and returns false. Otherwise returns true with a new pair in `out`; a
// missing or unreadable file (or, under the extension-token rule, an unknown extension) gives
// an empty model. kFromBoneArray animates exactly when the record's bone array is not empty.
// What the reader skipped or could not read goes to `warnings` when given; a copy of a shared
// asset reports what the reading of its file reported.
bool LoadModelFile(std::u16string_view path, ReaderRule rule, CCommonDevice* device,
                   DescriptorSlotTable* slotTable, AnimatedChoice animated, LoadedModel* out,
                   WarningSink* warnings = nullptr);

// The same pipeline with a record and an asset of the caller's own, never shared: for a model
// whose record the caller changes (the walking character reads its animation files into it).
bool LoadOwnModelFile(std::u16string_view path, ReaderRule rule, CCommonDevice* device,
                      DescriptorSlotTable* slotTable, AnimatedChoice animated, LoadedModel* out,
                      WarningSink* warnings = nullptr);

// Releases both parts of a pair and clears it; any thread, once the caller no longer draws it
// (the GPU objects wait for the frames that may use them).
void ReleaseLoadedModel(LoadedModel* model);
