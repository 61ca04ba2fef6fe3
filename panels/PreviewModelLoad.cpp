// The preview's model pipeline; see PreviewModelLoad.h.
#include "panels/PreviewModelLoad.h"

#include <algorithm>

#include "model/ModelData.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"
#include "render/CommonDevice.h"

namespace {

constexpr size_t kModelPathLimit = 511;  // paths the extension-token rule is given
constexpr size_t kTexturePathLimit = 1024;

// Adds up the vertex counts of all meshes. A null model gives 0 and a null mesh record adds
// nothing, so a load that produced no model needs no separate check before the count reaches
// ModelProblem.
int64_t DrawnVertexCount(const GpuModel* model) {
  int64_t count = 0;
  for (int64_t m = 0; model && m < GrowArrayCount(model->meshes); ++m) {
    const GpuMesh* mesh = RecordAt<GpuMesh>(model->meshes, m);
    for (int64_t i = 0; mesh && i < GrowArrayCount(mesh->vertexCounts); ++i) {
      // Only the low 32 bits of the 64-bit entry count: 0x0000000100000024 adds 36.
      count += *GrowArrayGet<int64_t>(mesh->vertexCounts, i) & 0xFFFFFFFF;
    }
  }
  return count;
}

}  // namespace

PreviewModelLoad LoadPreviewModel(CCommonDevice1* device, std::u16string_view path) {
  // Cut before anything else, so that loading, the choice of reader, the existence check and the
  // warnings use the same path; 600 characters become 511.
  path = path.substr(0, std::min(path.size(), kModelPathLimit));
  PreviewModelLoad result;
  WarningSink warnings;
  LoadModelFile(path, ReaderRule::kExtensionToken, device, device->SlotTable(),
                AnimatedChoice::kFromBoneArray, &result.model, &warnings);
  if (result.model.gpuModel) UpdateModel(result.model.gpuModel);
  const std::string problem =
      ModelProblem(path, ChooseModelReader(path, ReaderRule::kExtensionToken), FileExists(path),
                   result.model.fileRead, DrawnVertexCount(result.model.gpuModel));
  // The problem goes in ahead of the warnings; ThumbnailRenderer::Draw relies on that when it
  // takes the first line as the reason.
  if (!problem.empty()) {
    result.notice.failure = true;
    result.notice.lines.push_back(problem);
  }
  AppendWarnings(warnings, path, &result.notice);
  return result;
}

void AppendWarnings(const WarningSink& warnings, std::u16string_view file, PreviewNotice* notice) {
  const std::string prefix = Utf16ToUtf8(file) + ": ";
  for (const std::string& message : warnings.Messages()) notice->lines.push_back(prefix + message);
  if (warnings.Dropped() > 0) {
    notice->lines.push_back(prefix + std::to_string(warnings.Dropped()) + " more warnings");
  }
}

std::vector<std::u16string> TextureFilesOf(const ModelData* model) {
  std::vector<std::u16string> files;
  for (int64_t i = 0; model && i < GrowArrayCount(model->textures); ++i) {
    const ModelTexture* texture = RecordAt<ModelTexture>(model->textures, i);
    if (texture == nullptr) continue;
    std::u16string path(model->directory.View());
    path.append(texture->name.View());
    // The limit applies to directory and name together: a directory of 1000 characters and a name
    // of 40 lose the last 16.
    if (path.size() > kTexturePathLimit) path.resize(kTexturePathLimit);
    files.push_back(std::move(path));
  }
  return files;
}
