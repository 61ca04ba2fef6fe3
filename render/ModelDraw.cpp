// Model transform and drawing: the world and rotation-scale matrices, the skin and material
// constants of every draw (each draw reads its own region, reused next frame) and the draws.
#include <algorithm>
#include <cstring>

#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/math/Matrix.h"

#if __has_include("render/AnimationPlayback.h")
#include "render/AnimationPlayback.h"
#define MG_HAS_ANIMATION_PLAYBACK 1
#endif

namespace {

Matrix16 ToMatrix16(const Matrix4& m) {
  Matrix16 out;
  std::memcpy(out.m, m.m, sizeof(out.m));
  return out;
}

void WriteTransposed(const float* m, uint8_t* at) {
  float t[16];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[c * 4 + r] = m[r * 4 + c];
  std::memcpy(at, t, sizeof(t));
}

int PaletteSize(const GpuModel* model) {
  return static_cast<int>(std::min<int64_t>(GrowArrayCount(model->bones), kMaxSkinMatrices));
}

}  // namespace

void UpdateTransform(GpuModel* model) {
  if (model == nullptr) return;
  const float rx = DegreesToRadians(model->rotation[0]);
  const float ry = DegreesToRadians(model->rotation[1]);
  const float rz = DegreesToRadians(model->rotation[2]);
  const Float4 scale{model->scale[0], model->scale[1], model->scale[2], model->scale[3]};
  const Float4 position{model->position[0], model->position[1], model->position[2],
                        model->position[3]};
  Matrix4 rotationScale = Multiply(
      Multiply(Multiply(Scaling(scale), RotationX(rx)), RotationY(ry)), RotationZ(rz));
  model->rotationScaleMatrix = ToMatrix16(rotationScale);
  model->worldMatrix = ToMatrix16(Multiply(rotationScale, Translation(position)));
}

bool UpdateModel(GpuModel* model) {
  if (model == nullptr) return false;
  UpdateTransform(model);
  if (!model->animated) return false;
#ifdef MG_HAS_ANIMATION_PLAYBACK
  return AdvanceAnimation(model);
#else
  return false;
#endif
}

void FillSkinBlock(const GpuModel* model, uint8_t* block) {
  std::memcpy(block + kSkinTintOffset, model->tint, 16);
  WriteTransposed(model->worldMatrix.m, block + kSkinWorldOffset);
  WriteTransposed(model->rotationScaleMatrix.m, block + kSkinRotationScaleOffset);
  const int bones = PaletteSize(model);
  for (int b = 0; b < bones; ++b) {
    const GpuBone* bone = RecordAt<GpuBone>(model->bones, b);
    const float* m = bone ? bone->skinMatrix.m : kIdentityMatrix16.m;
    WriteTransposed(m, block + kSkinPaletteOffset + b * 64);
  }
  for (int b = bones; b < kMaxSkinMatrices; ++b)
    std::memcpy(block + kSkinPaletteOffset + b * 64, kIdentityMatrix16.m, 64);
}

uint8_t* SkinRegion(GpuModel* model, int64_t r) {
  if (model == nullptr || model->skinMapped == nullptr || r < 0 || r >= model->skinRegionCount)
    return nullptr;
  return model->skinMapped + r * kSkinRegionSize;
}

bool BindSkinRegion(GpuModel* model, int64_t r, CommandList* commands) {
  if (commands == nullptr || SkinRegion(model, r) == nullptr) return false;
  commands->SetConstantBuffer(2, model->skinBuffer, static_cast<uint64_t>(r * kSkinRegionSize),
                              kSkinConstantsSize);
  return true;
}

bool DrawModel(GpuModel* model, CommandList* commands) {
  if (model == nullptr || commands == nullptr) return false;
  if (model->skinBuffer == nullptr || model->materialBuffer == nullptr) return true;
  // The part of the skin block every mesh shares, assembled once per model and frame; regions
  // keep their identity palette beyond the model's bones, so only used entries are copied.
  alignas(16) uint8_t block[kSkinConstantsSize];
  FillSkinBlock(model, block);
  const size_t usedBytes = static_cast<size_t>(kSkinPaletteOffset + 64 * PaletteSize(model));
  commands->SetPrimitiveTopology(PrimitiveTopology::kTriangleList);
  int64_t materialRegion = 0;
  const int64_t meshes = std::min(GrowArrayCount(model->meshes), model->skinRegionCount);
  for (int64_t m = 0; m < meshes; ++m) {
    GpuMesh* mesh = RecordAt<GpuMesh>(model->meshes, m);
    if (mesh == nullptr) continue;
    const int64_t lists = GrowArrayCount(mesh->vertexBufferViews);
    bool skinWritten = false;
    for (int64_t i = 0; i < lists; ++i) {
      const VertexBufferView* view = RecordAt<VertexBufferView>(mesh->vertexBufferViews, i);
      const int64_t* count = GrowArrayGet<int64_t>(mesh->vertexCounts, i);
      const GpuMaterial* material = RecordAt<GpuMaterial>(mesh->materials, i);
      if (view == nullptr || view->buffer == nullptr || count == nullptr || *count <= 0) continue;
      if (materialRegion >= model->materialRegionCount) return true;
      if (!skinWritten) {
        uint8_t* region = SkinRegion(model, m);
        std::memcpy(region, block, usedBytes);
        // The bind-shape matrix goes in as the geometry wrote it (the mesh keeps it transposed).
        WriteTransposed(mesh->bindShapeMatrix.m, region + kSkinBindShapeOffset);
        BindSkinRegion(model, m, commands);
        skinWritten = true;
      }
      uint8_t* constants = model->materialMapped + materialRegion * kMaterialRegionSize;
      float values[16] = {};
      if (material) {
        std::memcpy(values + 0, material->diffuse, 16);
        std::memcpy(values + 4, material->ambient, 16);
        std::memcpy(values + 8, material->specular, 16);
      }
      values[12] = model->opacity;
      std::memcpy(constants, values, sizeof(values));
      commands->SetConstantBuffer(1, model->materialBuffer,
                                  static_cast<uint64_t>(materialRegion * kMaterialRegionSize),
                                  kMaterialConstantsSize);
      ++materialRegion;
      if (material && material->textureSlot >= 0)
        commands->SetTextureTable({material->textureSlot});
      else
        commands->SetWhiteTexture();
      commands->SetVertexBuffer(*view);
      const GpuBuffer* indices = RecordAt<GpuBuffer>(mesh->indexBuffers, i);
      if (indices)
        commands->DrawIndexed(indices, static_cast<uint32_t>(*count));
      else
        commands->Draw(static_cast<uint32_t>(*count));
    }
  }
  return true;
}
