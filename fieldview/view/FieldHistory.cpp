// The field view's undo and redo, the steps it records, its new keys (undo, redo, align to
// ground, typed numbers) and the recovery file it keeps. See VerolanthMainField.h for the locks.
#include <algorithm>
#include <cstring>

#include "fieldview/editing/EditAssist.h"
#include "fieldview/grid/FieldHeight.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/LoadPlacedModel.h"
#include "fieldview/models/PlacedModel.h"
#include "fieldview/precision/EditPrecision.h"
#include "fieldview/view/VerolanthMainField.h"
#include "render/GpuModel.h"

namespace {

constexpr int kKeyLeftControl = 0x1D;
constexpr int kKeyRightControl = 0x9D;

void CopyFloat4(const Float4& from, float (&to)[4]) {
  to[0] = from.x, to[1] = from.y, to[2] = from.z, to[3] = from.w;
}
Float4 ToFloat4(const float (&from)[4]) { return {from[0], from[1], from[2], from[3]}; }

PlacementTransform ToPlaced(const ModelTransform& t) {
  PlacementTransform p;
  CopyFloat4(t.position, p.position);
  CopyFloat4(t.scale, p.scale);
  CopyFloat4(t.rotation, p.rotation);
  return p;
}
ModelTransform ToModel(const PlacementTransform& p) {
  return {ToFloat4(p.position), ToFloat4(p.scale), ToFloat4(p.rotation)};
}

PlacementSnapshot SnapshotOf(const PlacementRecord& record, const ModelTransform& transform) {
  PlacementSnapshot s;
  s.placeAsCopy = record.placeAsCopy;
  s.name.assign(record.name.View());
  s.modelIdentifier.assign(record.modelIdentifier.View());
  s.firstLevelPath.assign(record.firstLevelPath.View());
  s.definitionPath.assign(record.definitionPath.View());
  s.transform = ToPlaced(transform);
  return s;
}

// Inserts a copy of `record` at 1-based `row` (past the end: appended), moving the records
// from that row on behind it.
void InsertPlacementRecord(CursorList* records, int32_t row, const PlacementRecord& record) {
  std::vector<void*> moved;
  while (row >= 1 && records->count >= row) moved.push_back(CursorListRemoveAt(records, row));
  AppendPlacementRecord(records, record);
  for (void* payload : moved) CursorListAppend(records, payload);
}

bool CtrlHeld(const uint8_t keys[256]) {
  return (keys[kKeyLeftControl] & 0x80) != 0 || (keys[kKeyRightControl] & 0x80) != 0;
}

}  // namespace

// Undo and redo on the view's placed models and records; both locks are held by the caller.
// A placement brought back is loaded right here, as a placement loads its model.
class CVerolanthMainField::HistoryTarget : public PlacementTarget {
 public:
  explicit HistoryTarget(CVerolanthMainField* view) : view_(view) {}

  bool InsertPlacement(const PlacementSnapshot& placement, int32_t row) override {
    CursorList* records = view_->lists_->placementRecords;
    if (FindPlacementRecord(records, placement.name) > 0) return false;
    PlacedModel* model = CreatePlacedModel();
    model->device = view_->device_.get();
    if (!LoadPlacedModel(model, model->device, placement.firstLevelPath, placement.name, true)) {
      DestroyPlacedModel(model);
      return false;
    }
    CursorListAppend(view_->lists_->placedModels, model);
    view_->editingTargets_->SetPlacedTransform(placement.name, ToModel(placement.transform));
    PlacementRecord record{};
    record.placeAsCopy = placement.placeAsCopy;
    record.name.Assign(placement.name);
    record.modelIdentifier.Assign(placement.modelIdentifier);
    record.firstLevelPath.Assign(placement.firstLevelPath);
    record.definitionPath.Assign(placement.definitionPath);
    InsertPlacementRecord(records, row, record);
    touched = placement.name;
    return true;
  }
  bool RemovePlacement(std::u16string_view name) override {
    CursorList* records = view_->lists_->placementRecords;
    if (FindPlacementRecord(records, name) == 0) return false;
    RemovePlacementRecordByName(records, name);
    view_->editingTargets_->RemovePlacedModel(name);
    touched = name;
    return true;
  }
  bool SetPlacementTransform(std::u16string_view name, const PlacementTransform& transform) override {
    ModelTransform unused;
    if (!view_->editingTargets_->PlacedTransformOf(name, &unused)) return false;
    view_->editingTargets_->SetPlacedTransform(name, ToModel(transform));
    touched = name;
    return true;
  }

  std::u16string touched;  // the placement the last step changed

 private:
  CVerolanthMainField* view_;
};

void CVerolanthMainField::CreateHistory() {
  historyTarget_ = std::make_unique<HistoryTarget>(this);
  if (!options_.recoveryPath.empty()) recovery_ = std::make_unique<RecoveryWriter>(options_.recoveryPath);
}

// The transform a confirmed adjustment started from: the edited part from its backup.
CVerolanthMainField::ConfirmStart CVerolanthMainField::NoteConfirmStart() const {
  const EditingState& s = state_.editing;
  ConfirmStart start;
  start.mode = s.editMode;
  start.recordCount = lists_->placementRecords->count;
  ModelTransform before = PlacedTransform(s);
  if (IsAdjustSubMode(s.editMode)) {
    switch (SubModeOperation(s.editMode)) {
      case EditOperation::kMove: before.position = s.placedPositionBackup; break;
      case EditOperation::kScale: before.scale = s.placedScaleBackup; break;
      case EditOperation::kRotate: before.rotation = s.placedRotationBackup; break;
    }
  }
  start.adjustBefore = ToPlaced(before);
  return start;
}

// After a left click or Enter: a new placement, or a confirmed move / scale / rotation of the
// selected placed model, becomes a step.
void CVerolanthMainField::RecordConfirmedStep(const ConfirmStart& start) {
  EditingState& s = state_.editing;
  CursorList* records = lists_->placementRecords;
  if (start.mode == MODE_PLACE && records->count > start.recordCount) {
    if (s.assist.groundAlign) AlignSelectedToGround();
    const PlacementRecord* record = PlacementRecordAt(records, records->count);
    ModelTransform t;
    if (record == nullptr || !editingTargets_->PlacedTransformOf(record->name.View(), &t)) return;
    history_.RecordPlacement(SnapshotOf(*record, t), records->count);
    placementsChanged_ = true;
    return;
  }
  if (!IsAdjustSubMode(start.mode) || s.editMode != MODE_ADJUST) return;
  ModelTransform unused;
  if (!editingTargets_->PlacedTransformOf(s.selectedName.View(), &unused)) return;
  if (SubModeOperation(start.mode) == EditOperation::kMove && s.assist.groundAlign) AlignSelectedToGround();
  history_.RecordAdjustment(s.selectedName.View(), start.adjustBefore, ToPlaced(PlacedTransform(s)));
  placementsChanged_ = true;
}

void CVerolanthMainField::AlignSelectedToGround() {
  EditingState& s = state_.editing;
  const PlacedModel* model = FindPlacedModel(lists_, s.selectedName.View());
  if (model == nullptr || model->gpuModel == nullptr) return;
  // The centre of the model's bounds, turned, scaled and moved as the model is drawn.
  const float* c = model->gpuModel->center;
  const Matrix4 world = Multiply(
      Multiply(Multiply(Multiply(Scaling(s.placedScale), RotationX(DegreesToRadians(s.placedRotation.x))),
                        RotationY(DegreesToRadians(s.placedRotation.y))),
               RotationZ(DegreesToRadians(s.placedRotation.z))),
      Translation(s.placedPosition));
  const Float4 centre = TransformPoint({c[0], c[1], c[2], 1.0f}, world);
  Float4 ground{centre.x, centre.y, 0, 0};
  float normal[3] = {0, 0, 1};
  if (!FieldHeight(lists_, &ground, normal)) return;
  GroundAlignedRotation(normal, s.placedRotation.z, &s.placedRotation.x, &s.placedRotation.y);
  s.placedRotationBackup = s.placedRotation;
  editingTargets_->SetPlacedTransform(s.selectedName.View(), PlacedTransform(s));
}

CVerolanthMainField::RemovalStart CVerolanthMainField::NoteRemovalStart() const {
  const EditingState& s = state_.editing;
  RemovalStart start;
  const Text512* name = s.pendingRemoval == REMOVE_LAST_PLACED ? &s.selectedName
                        : s.pendingRemoval == REMOVE_SELECTED  ? &s.removeName
                                                               : nullptr;
  if (name == nullptr) return start;
  start.row = FindPlacementRecord(lists_->placementRecords, name->View());
  ModelTransform t;
  if (start.row < 1 || !editingTargets_->PlacedTransformOf(name->View(), &t)) {
    start.row = 0;
    return start;
  }
  start.placement = SnapshotOf(*PlacementRecordAt(lists_->placementRecords, start.row), t);
  return start;
}

// A deletion (or a placement taken back by a right click) that was applied becomes a step.
void CVerolanthMainField::RecordRemovalStep(const RemovalStart& start) {
  if (start.row < 1 || FindPlacementRecord(lists_->placementRecords, start.placement.name) > 0) return;
  history_.RecordDeletion(start.placement, start.row);
  placementsChanged_ = true;
}

// With Ctrl held, G, Z and Y belong to the Ctrl shortcuts, not to the editing keys.
void CVerolanthMainField::EditingKeysOf(const uint8_t keys[256], uint8_t editingKeys[256]) {
  std::memcpy(editingKeys, keys, 256);
  if (CtrlHeld(keys)) editingKeys[kKeyG] = editingKeys[kKeyZ] = editingKeys[kKeyY] = 0;
}

void CVerolanthMainField::ApplyShortcuts(const uint8_t keys[256]) {
  // The shortcuts count every press, also a tap that went down and up between two frames.
  uint8_t shortcutKeys[256];
  for (int code = 0; code < 256; ++code) {
    const bool tapped = pressedSinceFrame_[code].exchange(0, std::memory_order_acq_rel) != 0;
    shortcutKeys[code] = tapped ? uint8_t(keys[code] | 0x80) : keys[code];
  }
  if (!editor_) return;
  EditingState& s = state_.editing;
  for (const ShortcutPress& press : shortcuts_.Poll(shortcutKeys)) {
    switch (press.shortcut) {
      case EditShortcut::kUndo: UndoOrRedo(true); break;
      case EditShortcut::kRedo: UndoOrRedo(false); break;
      case EditShortcut::kToggleGroundAlign: s.assist.groundAlign = !s.assist.groundAlign; break;
      case EditShortcut::kType: TypeIntoEdit(&s, press.typed); break;
      case EditShortcut::kBackspace: BackspaceInEdit(&s); break;
      case EditShortcut::kConfirm:
        // Enter confirms an edit as a left click does (the choice and ranges only matter when
        // placing, which Enter does not).
        if (IsSubMode(s.editMode)) {
          const ConfirmStart start = NoteConfirmStart();
          editor_->OnLeftButton({}, {});
          RecordConfirmedStep(start);
        }
        break;
      case EditShortcut::kCancel:
        if (IsSubMode(s.editMode)) editor_->OnRightButton();
        break;
    }
  }
  if (IsSubMode(s.editMode) || s.assist.trackedMode != 0) {
    RefreshAssistedValue(&s, shortcuts_.CtrlHeld());
    editor_->PushTransforms();
  }
}

// Undo cancels an edit in progress as a right click would; otherwise it (or redo) applies the
// newest step, except while a removal waits for this frame's Update.
void CVerolanthMainField::UndoOrRedo(bool undo) {
  EditingState& s = state_.editing;
  if (IsSubMode(s.editMode)) {
    if (undo) editor_->OnRightButton();
    return;
  }
  if (s.pendingRemoval != REMOVE_NONE || editor_->ReleasesPending()) return;
  auto* target = static_cast<HistoryTarget*>(historyTarget_.get());
  target->touched.clear();
  if (!(undo ? history_.Undo(*target) : history_.Redo(*target))) return;
  placementsChanged_ = true;
  FollowHistoryStep(target->touched);
  options_.repaintList();
  options_.repaintMainWindow();
}

// After an undo or redo: the selection keeps to existing models, and the values the editor
// pushes are those of the selected model as it now is.
void CVerolanthMainField::FollowHistoryStep(const std::u16string& name) {
  EditingState& s = state_.editing;
  CursorList* records = lists_->placementRecords;
  s.justPlaced = false;
  const int32_t row = FindPlacementRecord(records, name);
  if (row > 0 && (s.editMode == MODE_ADJUST || s.selectedName.Equals(name))) {
    const int32_t mode = s.editMode;
    editor_->SelectRow(row);
    if (mode != MODE_ADJUST) s.editMode = mode;
    return;
  }
  const int32_t selected = FindPlacementRecord(records, s.selectedName.View());
  if (selected > 0) {
    if (s.selectedRow >= 1) s.selectedRow = selected;
    return;
  }
  // The selected model is gone.
  s.selectedName.Clear();
  s.selectedRow = records->count > 0 ? -1 : 0;
  if (s.editMode == MODE_ADJUST) s.editMode = cursorModel_.gpuModel ? MODE_PLACE : MODE_VIEW;
}

std::vector<PlacementSnapshot> CVerolanthMainField::PlacementSnapshots() const {
  std::vector<PlacementSnapshot> placements;
  CursorListForEach(lists_->placementRecords, [&](void* payload) {
    const auto* record = static_cast<const PlacementRecord*>(payload);
    ModelTransform t{};
    editingTargets_->PlacedTransformOf(record->name.View(), &t);
    placements.push_back(SnapshotOf(*record, t));
  });
  return placements;
}

// Both locks held; the writer only takes the list.
void CVerolanthMainField::SubmitRecovery() {
  if (!placementsChanged_) return;
  placementsChanged_ = false;
  if (recovery_) recovery_->Submit(PlacementSnapshots());
}

size_t CVerolanthMainField::RestorePlacements(const std::vector<PlacementSnapshot>& placements) {
  if (!editor_ || !DeviceReady()) return 0;
  size_t restored = 0;
  std::lock_guard<std::mutex> state(stateMutex_);
  std::lock_guard<std::mutex> lists(lists_->mutex);
  for (const PlacementSnapshot& placement : placements) {
    if (historyTarget_->InsertPlacement(placement, lists_->placementRecords->count + 1)) ++restored;
  }
  placementsChanged_ = true;
  options_.repaintList();
  options_.repaintMainWindow();
  return restored;
}

size_t CVerolanthMainField::UndoSteps() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return history_.UndoCount();
}

size_t CVerolanthMainField::RedoSteps() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return history_.RedoCount();
}

void CVerolanthMainField::FlushRecovery() {
  {
    std::lock_guard<std::mutex> state(stateMutex_);
    std::lock_guard<std::mutex> lists(lists_->mutex);
    placementsChanged_ = true;
    SubmitRecovery();
  }
  if (recovery_) recovery_->Flush();
}
