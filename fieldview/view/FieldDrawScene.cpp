// The field view's DrawScene, one function per group of steps, and the resources of the two
// overlays (the grid square and the cursor marker with their constants). Runs on the frame
// thread with the list lock held.
#include <cstring>

#include "collision/runtime/ColliderRuntime.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/PlacedModel.h"
#include "fieldview/view/VerolanthMainField.h"
#include "fieldview/view/ViewCulling.h"
#include "render/CommonDevice.h"
#include "render/GpuModel.h"

namespace {
constexpr uint32_t kQuadVertexCount = 4;
constexpr uint32_t kModelVertexStride = 112;
constexpr uint32_t kTexCoordOffset = 40;
constexpr uint64_t kOverlayConstantSize = 256;
constexpr float kGridHalfExtent = 5000.0f;
constexpr float kMarkerHalfExtent = 1000.0f;

// A square in the ground plane as a triangle strip of four model vertices: (min, min),
// (max, min), (min, max), (max, max) with texture coordinates 0..1; every other member zero.
GpuBuffer* CreateGroundSquare(CCommonDevice* device, float half) {
  GpuBuffer* buffer = device->CreateUploadBuffer(kQuadVertexCount * kModelVertexStride);
  if (buffer == nullptr) return nullptr;
  std::memset(buffer->mapped, 0, kQuadVertexCount * kModelVertexStride);
  const float corners[4][2] = {{-half, -half}, {half, -half}, {-half, half}, {half, half}};
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (uint32_t i = 0; i < kQuadVertexCount; ++i) {
    uint8_t* vertex = buffer->mapped + i * kModelVertexStride;
    std::memcpy(vertex, corners[i], sizeof(corners[i]));
    std::memcpy(vertex + kTexCoordOffset, uv[i], sizeof(uv[i]));
  }
  return buffer;
}

// A 256-byte constant buffer with a constant-buffer view in a slot of the device's table.
GpuBuffer* CreateOverlayConstants(CCommonDevice* device, int64_t* slot) {
  GpuBuffer* buffer = device->CreateUploadBuffer(kOverlayConstantSize);
  if (buffer == nullptr) return nullptr;
  std::memset(buffer->mapped, 0, kOverlayConstantSize);
  *slot = device->AllocateSlot();
  if (*slot != kNoSlot) device->SlotTable()->WriteConstantBufferView(*slot, buffer);
  return buffer;
}

void WriteValues(GpuBuffer* buffer, const float* values, size_t count) {
  std::memcpy(buffer->mapped, values, count * sizeof(float));
}
}  // namespace

bool CVerolanthMainField::CreateOverlayResources() {
  CCommonDevice* device = device_.get();
  gridConstants_ = CreateOverlayConstants(device, &gridConstantSlot_);
  markerConstants_ = CreateOverlayConstants(device, &markerConstantSlot_);
  gridQuad_ = CreateGroundSquare(device, kGridHalfExtent);
  markerQuad_ = CreateGroundSquare(device, kMarkerHalfExtent);
  return gridConstants_ && markerConstants_ && gridQuad_ && markerQuad_;
}

void CVerolanthMainField::ReleaseOverlayResources() {
  if (!device_) return;
  for (GpuBuffer** buffer : {&gridQuad_, &markerQuad_, &gridConstants_, &markerConstants_}) {
    if (*buffer) device_->ReleaseBuffer(*buffer);
    *buffer = nullptr;
  }
  for (int64_t* slot : {&gridConstantSlot_, &markerConstantSlot_}) {
    device_->FreeSlot(*slot);
    *slot = kNoSlot;
  }
}

void CVerolanthMainField::DrawScene(RenderTargetHandle target, DepthTargetHandle depth) {
  CommandList* commands = device_->Commands();
  commands->ClearRenderTarget(target, kFieldClearColor);
  commands->SetRenderTargets(target, depth);
  commands->ClearDepth(depth, 1.0f);
  // The low-detail field first; the detailed cells are drawn in front of all of it.
  commands->SetPipeline(PipelineRole::kModel);
  DrawModelList(lists_->lowDetailField, commands);
  commands->ClearDepth(depth, 1.0f);
  DrawModelList(lists_->fieldCells, commands);
  DrawPlacementCells(commands);
  DrawPlacedModels(commands);
  DrawCharacters(commands);
  DrawCursorModel(commands);
  if (draw_.grid) DrawGridOverlay(commands);
  DrawCursorOverlay(commands, depth);
  commands->ClearDepth(depth, 1.0f);
}

// Every model of the list that is ready, drawn and handed over by its loader pass, unless it
// lies wholly outside the view.
void CVerolanthMainField::DrawModelList(CursorList* list, CommandList* commands) {
  ForEachInList<PlacedModel>(list, [this, commands](PlacedModel* model) {
    if (!Drawable(model) || model->gpuModel == nullptr) return;
    if (draw_.culling && OutsideView(model->gpuModel, draw_.viewProjection)) return;
    DrawModel(model->gpuModel, commands);
  });
}

// Placed models in list order: as their collider while colliders are shown, else highlighted
// when their position is the placement list's selected row.
void CVerolanthMainField::DrawPlacedModels(CommandList* commands) {
  int32_t position = 0;
  ForEachInList<PlacedModel>(lists_->placedModels, [&](PlacedModel* model) {
    ++position;
    if (model->ready.load(std::memory_order_acquire) == 0 || model->drawn == 0) return;
    if (model->collider && draw_.colliders) {
      commands->SetPipeline(PipelineRole::kColliderMesh);
      DrawCollider(model->collider, commands);
      return;
    }
    commands->SetPipeline(position == draw_.selectedRow ? PipelineRole::kSelectedModel
                                                        : PipelineRole::kModel);
    if (model->gpuModel) DrawModel(model->gpuModel, commands);
  });
}

void CVerolanthMainField::DrawCharacters(CommandList* commands) {
  if (!draw_.skeletonView) return;
  commands->SetPipeline(PipelineRole::kModel);
  ForEachInList<PlacedModel>(lists_->characters, [commands](PlacedModel* model) {
    if (model->ready.load(std::memory_order_acquire) != 0 && model->drawn && model->gpuModel) {
      DrawModel(model->gpuModel, commands);
    }
  });
}

// The grid square: fine lines (1, 1, 1), cell borders (1, 1, 0), axes (1, 0.4, 0.4), fading
// around the cursor point. The second value is not read.
void CVerolanthMainField::DrawGridOverlay(CommandList* commands) {
  if (!gridQuad_ || !gridConstants_) return;
  const Float4& c = draw_.cursorPoint;
  const float values[20] = {1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0.4f, 0.4f, 1,
                            c.x, c.y, c.z, c.w};
  WriteValues(gridConstants_, values, 20);
  commands->SetPipeline(PipelineRole::kGridOverlay);
  commands->SetPrimitiveTopology(PrimitiveTopology::kTriangleStrip);
  commands->SetVertexBuffer({gridQuad_, kQuadVertexCount * kModelVertexStride, kModelVertexStride});
  commands->SetConstantBuffer(1, gridConstants_, 0, kOverlayConstantSize);
  commands->Draw(kQuadVertexCount);
}

// The cursor ring in front of everything: white ring, the camera's zoom for its size, a blue
// disc of alpha 0.6.
void CVerolanthMainField::DrawCursorOverlay(CommandList* commands, DepthTargetHandle depth) {
  commands->ClearDepth(depth, 1.0f);
  if (!markerQuad_ || !markerConstants_) return;
  const Float4& c = draw_.cursorPoint;
  const float values[16] = {c.x, c.y, c.z, 0, 1, 1, 1, 0, draw_.zoom, 0, 0, 0, 0, 0, 1, 0.6f};
  WriteValues(markerConstants_, values, 16);
  commands->SetPipeline(PipelineRole::kCursorOverlay);
  commands->SetPrimitiveTopology(PrimitiveTopology::kTriangleStrip);
  commands->SetVertexBuffer({markerQuad_, kQuadVertexCount * kModelVertexStride, kModelVertexStride});
  commands->SetConstantBuffer(1, markerConstants_, 0, kOverlayConstantSize);
  commands->Draw(kQuadVertexCount);
}
