// The field view's mouse operations (user-interface thread): buttons, the camera's part of a
// move, the cursor pick and the wheel. Each holds the state lock; the cursor pick also takes
// the list lock for the ground height (state lock first).
#include <mutex>

#include "fieldview/core/PlacementFile.h"
#include "fieldview/grid/FieldHeight.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/view/VerolanthMainField.h"

void CVerolanthMainField::OnLButtonDown(uint32_t, int32_t x, int32_t y) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  state_.lastCursor = {x, y};
  state_.leftButtonDown = true;
}

void CVerolanthMainField::OnLButtonUp(uint32_t, int32_t, int32_t) {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.leftButtonDown = false;
  }
  if (host_) host_->RepaintWindow();
}

void CVerolanthMainField::OnMButtonDown(uint32_t, int32_t x, int32_t y) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  state_.lastCursor = {x, y};
  state_.middleButtonDown = true;
}

void CVerolanthMainField::OnMButtonUp(uint32_t, int32_t, int32_t) {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.middleButtonDown = false;
  }
  if (host_) host_->RepaintWindow();
}

void CVerolanthMainField::OnRButtonDown(uint32_t, int32_t x, int32_t y) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  state_.lastCursor = {x, y};
  state_.rightButtonDown = true;
}

void CVerolanthMainField::OnRButtonUp(uint32_t, int32_t, int32_t) {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.rightButtonDown = false;
  }
  if (host_) host_->RepaintWindow();
}

void CVerolanthMainField::OnMouseMove(uint32_t, int32_t x, int32_t y) {
  if (host_) host_->TakeFocus();
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.cursorClient = {x, y};
    state_.mouseDelta = {state_.lastCursor.x - x, state_.lastCursor.y - y};
    if (CameraHasMouse(state_)) MoveCameraByMouse(x, y);
    if (!state_.shiftHeld) PickCursorPoint(x, y);
    state_.cellX = PlacementCellIndex(state_.cursorPoint.x);
    state_.cellY = PlacementCellIndex(state_.cursorPoint.y);
    state_.lastCursor = {x, y};
  }
  if (host_) host_->RepaintWindow();
}

void CVerolanthMainField::OnMouseWheel(uint32_t, int32_t delta, int32_t, int32_t) {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    ZoomCamera(&state_.camera, delta);
  }
  if (host_) host_->RepaintWindow();
}

// Orbit while the right button is held, else pan while the left one is.
void CVerolanthMainField::MoveCameraByMouse(int32_t x, int32_t y) {
  const ClientPoint last = state_.lastCursor;
  if (state_.rightButtonDown) {
    OrbitCamera(&state_.camera, last.x, last.y, x, y);
  } else if (state_.leftButtonDown) {
    PanCamera(&state_.camera, last.x, last.y, x, y, {state_.clientWidth, state_.clientHeight},
              &state_.focusPoint);
  }
}

// The field point under the cursor: the ground height under the cursor's ground point, or
// that ground point's x and y with the last height where there is no ground.
void CVerolanthMainField::PickCursorPoint(int32_t x, int32_t y) {
  Float4 ground{};
  if (!GroundPoint(&state_.camera, static_cast<float>(x), static_cast<float>(y),
                   state_.clientWidth, state_.clientHeight, &ground)) {
    return;
  }
  Float4 result{ground.x, ground.y, 0, 0};
  bool found = false;
  {
    std::lock_guard<std::mutex> lock(lists_->mutex);
    found = FieldHeight(lists_, &result);
  }
  if (found) {
    state_.cursorPoint = result;
  } else {
    state_.cursorPoint.x = ground.x;
    state_.cursorPoint.y = ground.y;
  }
}
