// The field view's mouse operations (user-interface thread): buttons with their placement
// edits, the camera's part of a move, the edit steps, the cursor pick and the wheel. Each holds
// the state lock; the editor's calls and the cursor pick also the list lock (state lock first).
#include <mutex>

#include "fieldview/editing/EditAssist.h"
#include "fieldview/grid/FieldHeight.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/view/VerolanthMainField.h"

namespace {
constexpr uint32_t kMouseKeyControl = 0x0008;  // the message's key-state word: Ctrl held
}  // namespace

void CVerolanthMainField::OnLButtonDown(uint32_t, int32_t x, int32_t y) {
  // The chosen definition and the random ranges are read before any lock is taken.
  const PlacementChoice choice = options_.placementChoice();
  const RandomRanges ranges = options_.randomRanges();
  EditWithLocks([&] {
    state_.editing.lastCursor = {x, y};
    state_.leftButtonDown = true;
    if (!editor_) return;
    const ConfirmStart start = NoteConfirmStart();
    editor_->OnLeftButton(choice, ranges);
    RecordConfirmedStep(start);
  });
  if (host_) host_->RepaintWindow();
}

void CVerolanthMainField::OnLButtonUp(uint32_t, int32_t, int32_t) {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.leftButtonDown = false;
  }
  if (host_) host_->RepaintWindow();
}

void CVerolanthMainField::OnMButtonDown(uint32_t, int32_t x, int32_t y) {
  EditWithLocks([&] {
    state_.editing.lastCursor = {x, y};
    state_.middleButtonDown = true;
    if (editor_) editor_->OnMiddleButton();
  });
  if (host_) host_->RepaintWindow();
}

void CVerolanthMainField::OnMButtonUp(uint32_t, int32_t, int32_t) {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.middleButtonDown = false;
  }
  if (host_) host_->RepaintWindow();
}

void CVerolanthMainField::OnRButtonDown(uint32_t, int32_t x, int32_t y) {
  EditWithLocks([&] {
    state_.editing.lastCursor = {x, y};
    state_.rightButtonDown = true;
    if (editor_) editor_->OnRightButton();
  });
  if (host_) host_->RepaintWindow();
}

void CVerolanthMainField::OnRButtonUp(uint32_t, int32_t, int32_t) {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.rightButtonDown = false;
  }
  if (host_) host_->RepaintWindow();
}

void CVerolanthMainField::OnMouseMove(uint32_t keys, int32_t x, int32_t y) {
  const bool ctrlHeld = (keys & kMouseKeyControl) != 0;
  if (host_) host_->TakeFocus();
  bool edited = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    EditingState& editing = state_.editing;
    if (editor_) {
      // An edit step needs the placed models (the list lock) and the camera's ground points.
      std::lock_guard<std::mutex> lists(lists_->mutex);
      // The step works on the free value; a typed number or Ctrl then decide what is shown.
      BeginAssistedStep(&editing);
      edited = editor_->OnMouseMoveEdit({x, y}, [this](ClientPoint p, Float4* point) {
        return GroundPoint(&state_.camera, static_cast<float>(p.x), static_cast<float>(p.y),
                           state_.clientWidth, state_.clientHeight, point);
      });
      if (edited) {
        EndAssistedStep(&editing, ctrlHeld);
        editor_->PushTransforms();
      }
    }
    if (!edited) {
      MoveCameraByMouse(x, y);
      if (!editing.shiftHeld) PickCursorPoint(x, y);
      SetCursorCell(&editing, editing.cursorPoint.x, editing.cursorPoint.y);
      editing.lastCursor = {x, y};
    }
  }
  if (!edited && host_) host_->RepaintWindow();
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
  const ClientPoint last = state_.editing.lastCursor;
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
  Float4& cursorPoint = state_.editing.cursorPoint;
  if (found) {
    cursorPoint = result;
  } else {
    cursorPoint.x = ground.x;
    cursorPoint.y = ground.y;
  }
}
