// Model transform and drawing: the world and rotation-scale matrices, the skin and material
// constants of every draw (fresh regions of the frame's constant ring) and the draws.
#include <algorithm>
#include <cstring>

#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/ModelAsset.h"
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

// Palette entries a skin region of the model carries: its bones, and as many identities beyond
// them as its vertices' influences can reach.
int SkinEntries(const GpuModel* model) {
  const int reach = model->asset ? model->asset->paletteReach : kMaxSkinMatrices;
  return std::min(kMaxSkinMatrices, std::max(PaletteSize(model), reach));
}

int64_t AlignConstants(int64_t bytes) {
  return (bytes + kConstantBufferAlignment - 1) / kConstantBufferAlignment *
         kConstantBufferAlignment;
}

// The part of the skin block every mesh of the model shares: tint, world and rotation-scale
// matrices and `entries` palette matrices (identity beyond the bones), all transposed.
void FillSkinHeader(const GpuModel* model, int entries, uint8_t* block) {
  std::memcpy(block + kSkinTintOffset, model->tint, 16);
  WriteTransposed(model->worldMatrix.m, block + kSkinWorldOffset);
  WriteTransposed(model->rotationScaleMatrix.m, block + kSkinRotationScaleOffset);
  const int bones = PaletteSize(model);
  for (int b = 0; b < entries; ++b) {
    const GpuBone* bone = b < bones ? RecordAt<GpuBone>(model->bones, b) : nullptr;
    const float* m = bone ? bone->skinMatrix.m : kIdentityMatrix16.m;
    WriteTransposed(m, block + kSkinPaletteOffset + b * 64);
  }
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
  FillSkinHeader(model, kMaxSkinMatrices, block);
}

uint8_t* SkinRegion(GpuModel* model, int64_t r) {
  if (model == nullptr || model->skinMapped == nullptr || r < 0 || r >= model->skinRegionCount)
    return nullptr;
  return model->skinMapped + r * model->skinRegionStride;
}

uint8_t* BindNewSkinRegion(CommandList* commands) {
  FrameConstantSlice slice{};
  if (commands == nullptr || !commands->AllocateConstants(kSkinRegionSize, kSkinConstantsSize, &slice))
    return nullptr;
  commands->SetConstantBuffer(2, slice.buffer, slice.offset, kSkinConstantsSize);
  return slice.mapped;
}

bool DrawModel(GpuModel* model, CommandList* commands) {
  if (model == nullptr || commands == nullptr) return false;
  const int64_t meshes = std::min(GrowArrayCount(model->meshes), model->skinRegionCount);
  if (meshes <= 0 || model->materialRegionCount <= 0) return true;
  // This draw's constants: one skin region per mesh and one material region per list, fresh from
  // the frame's ring. Each binding spans the whole block the shaders declare; the skin region
  // holds every palette entry the vertices can read, so the span beyond it is never read.
  const int entries = SkinEntries(model);
  const int64_t stride = AlignConstants(kSkinPaletteOffset + 64 * entries);
  FrameConstantSlice skin{};
  FrameConstantSlice materials{};
  if (!commands->AllocateConstants(static_cast<uint64_t>(meshes * stride),
                                   static_cast<uint64_t>((meshes - 1) * stride + kSkinConstantsSize),
                                   &skin) ||
      !commands->AllocateConstants(
          static_cast<uint64_t>(model->materialRegionCount * kMaterialRegionSize),
          static_cast<uint64_t>((model->materialRegionCount - 1) * kMaterialRegionSize +
                                kMaterialConstantsSize),
          &materials))
    return true;  // the frame's ring is full: the model is left out of this frame
  model->skinMapped = skin.mapped;
  model->skinRegionStride = stride;
  model->materialMapped = materials.mapped;
  alignas(16) uint8_t block[kSkinConstantsSize];
  FillSkinHeader(model, entries, block);
  const size_t usedBytes = static_cast<size_t>(kSkinPaletteOffset + 64 * entries);
  commands->SetPrimitiveTopology(PrimitiveTopology::kTriangleList);
  int64_t materialRegion = 0;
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
        uint8_t* region = skin.mapped + m * stride;
        std::memcpy(region, block, usedBytes);
        // The bind-shape matrix goes in as the geometry wrote it (the mesh keeps it transposed).
        WriteTransposed(mesh->bindShapeMatrix.m, region + kSkinBindShapeOffset);
        commands->SetConstantBuffer(2, skin.buffer, skin.offset + static_cast<uint64_t>(m * stride),
                                    kSkinConstantsSize);
        skinWritten = true;
      }
      uint8_t* constants = materials.mapped + materialRegion * kMaterialRegionSize;
      float values[16] = {};
      if (material) {
        std::memcpy(values + 0, material->diffuse, 16);
        std::memcpy(values + 4, material->ambient, 16);
        std::memcpy(values + 8, material->specular, 16);
      }
      values[12] = model->opacity;
      std::memcpy(constants, values, sizeof(values));
      commands->SetConstantBuffer(
          1, materials.buffer,
          materials.offset + static_cast<uint64_t>(materialRegion * kMaterialRegionSize),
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
