// The field view's Update, one function per step, run on the frame thread with the state lock
// and the list lock held.
#include <cstdio>
#include <cstring>

#include "fieldview/character/CharacterCamera.h"
#include "fieldview/character/CharacterStep.h"
#include "fieldview/character/WalkingCharacter.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/PlacedModel.h"
#include "fieldview/view/VerolanthMainField.h"
#include "render/CommonDevice.h"

bool CVerolanthMainField::Update() {
  TakeLoaderResults();
  if (editor_) {
    const RemovalStart removal = NoteRemovalStart();
    editor_->ApplyPendingRemoval();
    RecordRemovalStep(removal);
  }
  ExchangeCursorModel();
  FollowFocusPoint();
  AdvanceModels();
  WriteFrameConstants();
  SubmitRecovery();
  renderNeeded_ = PictureChanged();
  return true;
}

// The loaders' hand-overs: the cells outside the keeping window go once a pass has finished,
// and every placement cell after an export.
void CVerolanthMainField::TakeLoaderResults() {
  TakeTerrainResult(&terrain_, state_.focusPoint.x, state_.focusPoint.y);
  UpdatePlacementCells(&placement_, state_.focusPoint.x, state_.focusPoint.y, kPlacementKeepRadius,
                       &placementHooks_);
}

// The camera's target follows the ground under the focus point. With the skeleton viewpoint on,
// the walking character takes its step and the focus point (so the loaders) follows it;
// otherwise the eye keeps its distance, placed by the angles, and the character stands unseen
// at the focus point.
void CVerolanthMainField::FollowFocusPoint() {
  FollowGround(&state_.camera, &state_.focusPoint, lists_);
  draw_.skeletonView = options_.skeletonView();
  PlacedModel* character = FindCharacter(lists_);
  if (draw_.skeletonView) {
    if (character == nullptr) return;
    CharacterStep(WalkerSurroundings(), character, &state_.characterWalk);
    const CharacterPosition p = CharacterPositionOf(character);
    state_.focusPoint = {p.x, p.y, p.z, state_.focusPoint.w};
    return;
  }
  PlaceEye(&state_.camera);
  StandCharacterAtFocus(WalkerSurroundings(), character);
}

// The animation clocks and transforms of every model; then the camera behind the character.
void CVerolanthMainField::AdvanceModels() {
  AdvanceAnimationClocks(lists_, animationStep_, cursorModel_.gpuModel);
  RefreshTransforms(lists_, cursorModel_.gpuModel);
  if (draw_.skeletonView) {
    CharacterCamera(WalkerSurroundings(), FindCharacter(lists_), &state_.characterWalk);
  }
}

CharacterSurroundings CVerolanthMainField::WalkerSurroundings() {
  return {lists_, &state_.camera, &state_.focusPoint, &state_.characterLastPosition};
}

// The frame constants from the camera, and what DrawScene needs of the state.
void CVerolanthMainField::WriteFrameConstants() {
  device_->ComputeFrameConstants(state_.camera);
  device_->ComputeShadowView(state_.camera);
  draw_.viewProjection =
      Multiply(RenderViewMatrix(&state_.camera), ProjectionMatrix(&state_.camera));
  draw_.culling = options_.cullOutsideView();
  const EditingState& editing = state_.editing;
  draw_.cursorPoint = editing.cursorPoint;
  draw_.zoom = state_.camera.zoom;
  draw_.grid = options_.gridShown();
  draw_.colliders = options_.collidersShown();
  draw_.selectedRow = editing.selectedRow;
  draw_.cursorModelShown = editing.editMode == MODE_PLACE || IsCursorSubMode(editing.editMode);
  const Float4& p = editing.cursorPoint;
  const Float4& o = editing.cursorOffset;
  draw_.cursorModel = {{p.x - o.x, p.y - o.y, p.z - o.z, 1}, editing.cursorScale, editing.cursorRotation};
  draw_.cursorGpuModel = cursorModel_.gpuModel;
  draw_.editMode = editing.editMode;
  draw_.placed = PlacedTransform(editing);
  draw_.cursorClient = editing.cursorClient;
  draw_.cellX = editing.cellX;
  draw_.cellY = editing.cellY;
  draw_.placeAsCopy = editing.placeAsCopy;
  std::snprintf(draw_.typedNumber, sizeof draw_.typedNumber, "%s", editing.assist.typed.Text().c_str());
  draw_.groundAlign = editing.assist.groundAlign;
}

// Whether this frame's picture can differ from the last rendered one: the camera's constants,
// the overlays' values, the pane's size, the drawn models or a playing animation.
bool CVerolanthMainField::PictureChanged() {
  RenderedFrame now;
  now.valid = true;
  now.scene = ComputeSceneSignature(lists_, draw_.skeletonView);
  now.constants = device_->CurrentFrameConstants();
  now.draw = draw_;
  now.clientWidth = state_.clientWidth;
  now.clientHeight = state_.clientHeight;
  const RenderedFrame& last = lastRendered_;
  const bool same = last.valid && !now.scene.animated && now.scene.models == last.scene.models &&
                    std::memcmp(&now.constants, &last.constants, sizeof(FrameConstants)) == 0 &&
                    now.draw == last.draw && now.clientWidth == last.clientWidth &&
                    now.clientHeight == last.clientHeight;
  lastRendered_ = now;
  return options_.redrawUnchanged || !same;
}
