// The field view's placement editing: the editor's view of the placed models and the cursor
// model, the cursor model's hand-over from the preview, the placement-file loader and its
// models, and the overlay guides.
#include <cstring>

#include "collision/Collider.h"
#include "collision/runtime/ColliderRuntime.h"
#include "fieldview/editing/OverlayGuides.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/LoadPlacedModel.h"
#include "fieldview/models/PlacedModel.h"
#include "fieldview/view/VerolanthMainField.h"
#include "render/CommonDevice.h"
#include "render/GpuModel.h"

namespace {

void CopyXyz(const Float4& from, float (&to)[4]) {
  to[0] = from.x;
  to[1] = from.y;
  to[2] = from.z;
}

// Position and rotation as x, y, z; the scale on all four components.
void ApplyTransform(GpuModel* model, const ModelTransform& t) {
  CopyXyz(t.position, model->position);
  CopyXyz(t.rotation, model->rotation);
  model->scale[0] = t.scale.x;
  model->scale[1] = t.scale.y;
  model->scale[2] = t.scale.z;
  model->scale[3] = t.scale.w;
}

void ApplyTransform(PlacedModel* model, const ModelTransform& t) {
  ForEachInList<GpuModel>(model->gpuModelList, [&t](GpuModel* gpu) { ApplyTransform(gpu, t); });
}

ModelTransform TransformOf(const GpuModel* gpu) {
  ModelTransform t{};
  if (gpu == nullptr) return t;
  t.position = {gpu->position[0], gpu->position[1], gpu->position[2], gpu->position[3]};
  t.scale = {gpu->scale[0], gpu->scale[1], gpu->scale[2], gpu->scale[3]};
  t.rotation = {gpu->rotation[0], gpu->rotation[1], gpu->rotation[2], gpu->rotation[3]};
  return t;
}

}  // namespace

// The editor's view of the field view; every call comes with both locks held.
class CVerolanthMainField::EditingTargets : public EditTargets {
 public:
  explicit EditingTargets(CVerolanthMainField* view) : view_(view) {}

  bool PlaceModel(std::u16string_view path, std::u16string_view name, const ModelTransform& transform,
                  std::u16string* identifier) override {
    // The load runs unlocked: it takes a while, and a texture it cannot read shows a message.
    HeldLocks held = view_->heldLocks_;
    if (held.lists) held.lists->unlock();
    if (held.state) held.state->unlock();
    PlacedModel* model = CreatePlacedModel();
    model->device = view_->device_.get();
    const bool loaded = LoadPlacedModel(model, model->device, path, name, true);
    if (held.state) held.state->lock();
    if (held.lists) held.lists->lock();
    if (!loaded) {
      DestroyPlacedModel(model);
      return false;
    }
    CursorListAppend(view_->lists_->placedModels, model);
    ApplyTransform(model, transform);
    identifier->assign(model->gpuModel ? model->gpuModel->name.View() : std::u16string_view());
    return true;
  }
  bool PlacedTransformOf(std::u16string_view name, ModelTransform* transform) override {
    const PlacedModel* model = FindPlacedModel(view_->lists_, name);
    if (model == nullptr) return false;
    *transform = TransformOf(model->gpuModel);
    return true;
  }
  void SetPlacedTransform(std::u16string_view name, const ModelTransform& transform) override {
    if (PlacedModel* model = FindPlacedModel(view_->lists_, name)) ApplyTransform(model, transform);
  }
  void RemovePlacedModel(std::u16string_view name) override { RemovePlacedModelByName(view_->lists_, name); }
  void SetCursorModelTransform(const ModelTransform& transform) override {
    if (view_->cursorModel_.gpuModel) ApplyTransform(view_->cursorModel_.gpuModel, transform);
  }
  std::u16string CursorModelIdentifier() override {
    const GpuModel* cursor = view_->cursorModel_.gpuModel;
    return cursor ? std::u16string(cursor->name.View()) : std::u16string();
  }
  void RepaintList() override { view_->options_.repaintList(); }
  void RepaintMainWindow() override { view_->options_.repaintMainWindow(); }
  // Only an export asks for this: its lines are in the game's files now, so the history goes
  // and the recovery file follows the records left.
  void RequestPlacementReload() override {
    ::RequestPlacementReload(&view_->placement_);
    view_->history_.Clear();
    view_->placementsChanged_ = true;
  }

 private:
  CVerolanthMainField* view_;
};

void CVerolanthMainField::CreateEditing() {
  editingTargets_ = std::make_unique<EditingTargets>(this);
  editor_ = std::make_unique<PlacementEditor>(&state_.editing, lists_->placementRecords, editingTargets_.get());
  SetCursorCell(&state_.editing, state_.editing.cursorPoint.x, state_.editing.cursorPoint.y);
  placement_.lock = &lists_->mutex;
  placement_.cells = lists_->placementCells;
  placement_.stopRequested = &stopRequested_;
  lists_->placementCellModels = PlacementCellModels;
  // A line becomes a model of its cell: loaded, given the line's transform, its collider moved
  // along at once.
  CCommonDevice* device = device_.get();
  placementHooks_.load = [device](const PlacementLine& line) -> void* {
    PlacedModel* model = CreatePlacedModel();
    model->device = device;
    if (!LoadPlacedModel(model, device, line.modelPath.View(), line.name.View(), line.animated != 0)) {
      DestroyPlacedModel(model);
      return nullptr;
    }
    const ModelTransform t{{line.position[0], line.position[1], line.position[2], 1},
                           {line.scale[0], line.scale[1], line.scale[2], 1},
                           {line.rotation[0], line.rotation[1], line.rotation[2], 0}};
    ApplyTransform(model, t);
    if (model->collider) {
      model->collider->boundsDirty = 1;
      UpdateModel(model->gpuModel);
      RefreshCollider(model->collider);
    }
    return model;
  };
  placementHooks_.release = [](void* model) { DestroyPlacedModel(static_cast<PlacedModel*>(model)); };
}

void CVerolanthMainField::EditWithLocks(const std::function<void()>& work) {
  std::unique_lock<std::mutex> state(stateMutex_);
  std::unique_lock<std::mutex> lists(lists_->mutex);
  heldLocks_ = {&state, &lists};
  work();
  heldLocks_ = {};
}

void CVerolanthMainField::WithEditor(const std::function<void(PlacementEditor& editor)>& work) {
  if (!editor_) return;
  EditWithLocks([&] { work(*editor_); });
}

bool CVerolanthMainField::OfferCursorModel(std::u16string_view path) {
  if (!DeviceReady() || !editor_) return false;
  LoadedModel loaded;
  if (!LoadModelFile(path, ReaderRule::kExtensionToken, device_.get(), device_->SlotTable(),
                     AnimatedChoice::kFromBoneArray, &loaded)) {
    return false;
  }
  std::lock_guard<std::mutex> lock(stateMutex_);
  // The preview offers each model once: a newer offer replaces one the frame has not taken yet
  // (the frame thread releases that one), so the cursor always shows the preview's model.
  if (modelSwapPending_.load(std::memory_order_acquire) != 0) supersededModels_.push_back(pendingModel_);
  pendingModel_ = loaded;
  const float* center = loaded.gpuModel->center;
  editor_->AcceptCursorModel({center[0], center[1], center[2], center[3]});
  // Last: the frame thread takes the pending model only once it and the transform are complete.
  modelSwapPending_.store(1, std::memory_order_release);
  return true;
}

// Frame thread, both locks held: the pending cursor model becomes the cursor model; the
// previous one is released (no submitted frame draws it any more).
void CVerolanthMainField::ExchangeCursorModel() {
  for (LoadedModel& superseded : supersededModels_) ReleaseLoadedModel(&superseded);
  supersededModels_.clear();
  if (modelSwapPending_.load(std::memory_order_acquire) != 1) return;
  ReleaseLoadedModel(&cursorModel_);
  cursorModel_ = pendingModel_;
  pendingModel_ = {};
  modelSwapPending_.store(0, std::memory_order_release);
}

void CVerolanthMainField::RunPlacementPass() {
  Float4 focus;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    focus = state_.focusPoint;
  }
  PlacementLoaderTask(&placement_, focus.x, focus.y, kPlacementLoadRadius, &placementHooks_);
}

// Starts a placement-file pass on a thread of its own unless the last one still runs.
void CVerolanthMainField::StartPlacementPass() {
  if (!DeviceReady() || placementThreadRunning_.load(std::memory_order_acquire)) return;
  if (placementThread_.joinable()) placementThread_.join();
  placementThreadRunning_.store(true, std::memory_order_release);
  placementThread_ = std::thread([this] {
    RunPlacementPass();
    placementThreadRunning_.store(false, std::memory_order_release);
  });
}

// Models of the ready placement cells, as their collider while colliders are shown.
void CVerolanthMainField::DrawPlacementCells(CommandList* commands) {
  ForEachReadyPlacementModel(&placement_, [&](void* payload) {
    auto* model = static_cast<PlacedModel*>(payload);
    if (model->drawn == 0) return;
    if (model->collider && draw_.colliders) {
      commands->SetPipeline(PipelineRole::kColliderMesh);
      DrawCollider(model->collider, commands);
    } else if (model->gpuModel) {
      commands->SetPipeline(PipelineRole::kModel);
      DrawModel(model->gpuModel, commands);
    }
  });
}

// The cursor model at cursorPoint - cursorOffset while placing or editing it.
void CVerolanthMainField::DrawCursorModel(CommandList* commands) {
  GpuModel* cursor = cursorModel_.gpuModel;
  if (!draw_.cursorModelShown || cursor == nullptr) return;
  commands->SetPipeline(PipelineRole::kModel);
  ApplyTransform(cursor, draw_.cursorModel);
  UpdateModel(cursor);
  DrawModel(cursor, commands);
}

void CVerolanthMainField::DrawOverlay() {
  GuideLine guides[kMaxGuideLines];
  int count = 0;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    count = ComputeOverlayGuides(state_.editing, &state_.camera, renderWidth_, renderHeight_,
                                 state_.clientHeight, guides);
  }
  for (int i = 0; i < count; ++i) {
    const GuideLine& g = guides[i];
    OverlayLine line{static_cast<float>(g.x0), static_cast<float>(g.y0), static_cast<float>(g.x1),
                     static_cast<float>(g.y1), g.width, {}, g.dotted};
    std::memcpy(line.color, g.color, sizeof(line.color));
    device_->DrawOverlayLine(line);
  }
  // The info pane shows the state of the frame just drawn.
  options_.repaintInfo(stopRequested_);
}
