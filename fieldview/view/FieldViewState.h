// FieldViewState: the field view's camera and editing state, shared by the mouse operations
// (user-interface thread) and the frame thread's OnKeyboard and Update. Every access holds the
// view's state lock; the record itself has no lock.
#pragma once

#include <cstdint>

#include "fieldview/control/CameraControl.h"
#include "render/camera/Camera.h"

struct ClientPoint {
  int32_t x, y;
};

struct FieldViewState {
  Camera camera{};
  Float4 focusPoint{};   // the point the loaders and the camera follow
  Float4 cursorPoint{};  // the field point under the cursor
  ClientPoint lastCursor{};
  ClientPoint cursorClient{};
  ClientPoint mouseDelta{};
  bool leftButtonDown = false;
  bool middleButtonDown = false;
  bool rightButtonDown = false;
  bool shiftHeld = false;
  int32_t editMode = 0;  // the camera has the mouse outside modes 4 to 27
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  int32_t cellX = 0, cellY = 0;
};

// Whether a mouse move goes to the camera: with Shift held, or outside the editing modes 4 to 27.
inline bool CameraHasMouse(const FieldViewState& state) {
  return state.shiftHeld || state.editMode < 4 || state.editMode > 27;
}
