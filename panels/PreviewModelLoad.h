// The model pipeline of the preview and of the tree's thumbnails: the reader chosen by the
// path's extension token ("mdl"/"MDL" text model, "dae"/"DAE" COLLADA, anything else an empty
// model), the upload skinned when the model has bones, one transform update, and what the
// designer should be told: why the model shows nothing, or what its reader skipped.
#pragma once

#include <string_view>
#include <vector>

#include "panels/logic/PreviewNotice.h"
#include "render/LoadModelFile.h"

class CCommonDevice1;

struct PreviewModelLoad {
  LoadedModel model;     // owned by the caller (ReleaseLoadedModel)
  PreviewNotice notice;  // failure with its reason, else the reader's warnings (may be none)
};

// Loads the model at `path` (at most 511 characters are used) with `device`.
PreviewModelLoad LoadPreviewModel(CCommonDevice1* device, std::u16string_view path);

// The reader's warnings about `file` as notice lines ("FILE: warning"), the dropped ones counted.
void AppendWarnings(const WarningSink& warnings, std::u16string_view file, PreviewNotice* notice);

// The texture files a model names, joined to its directory as the upload opens them.
std::vector<std::u16string> TextureFilesOf(const ModelData* model);
