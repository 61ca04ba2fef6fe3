// The field view's Update, one function per step, run on the frame thread with the state lock
// and the list lock held.
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/PlacedModel.h"
#include "fieldview/view/VerolanthMainField.h"
#include "render/CommonDevice.h"

bool CVerolanthMainField::Update() {
  TakeLoaderResults();
  FollowFocusPoint();
  AdvanceModels();
  WriteFrameConstants();
  return true;
}

// The loaders' hand-overs: the cells outside the keeping window go once a pass has finished.
void CVerolanthMainField::TakeLoaderResults() {
  TakeTerrainResult(&terrain_, state_.focusPoint.x, state_.focusPoint.y);
}

// The camera's target follows the ground under the focus point; the eye keeps its distance,
// placed by the angles, and the walking character stands at the focus point.
void CVerolanthMainField::FollowFocusPoint() {
  FollowGround(&state_.camera, &state_.focusPoint, lists_);
  draw_.skeletonView = options_.skeletonView();
  PlaceEye(&state_.camera);
  ForEachInList<PlacedModel>(lists_->characters, [this](PlacedModel* character) {
    const float position[4] = {state_.focusPoint.x, state_.focusPoint.y, state_.focusPoint.z, 1};
    SetPlacedModelPosition(character, position);
  });
}

void CVerolanthMainField::AdvanceModels() {
  AdvanceAnimationClocks(lists_, animationStep_, nullptr);
  RefreshTransforms(lists_, nullptr);
}

// The frame constants from the camera, and what DrawScene needs of the state.
void CVerolanthMainField::WriteFrameConstants() {
  device_->ComputeFrameConstants(state_.camera);
  device_->ComputeShadowView(state_.camera);
  draw_.cursorPoint = state_.cursorPoint;
  draw_.zoom = state_.camera.zoom;
  draw_.grid = options_.gridShown();
  draw_.colliders = options_.collidersShown();
  draw_.selectedRow = options_.selectedRow();
}
