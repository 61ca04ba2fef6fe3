// EditingState: the field view's placement-editing members - the mode, the cursor model's and
// the selected placed model's transforms with their backups, drag bases and random bases, the
// mouse positions the edits measure from, the cell under the cursor, the selection and the
// removal request - and the random generator the next placement's transform is drawn from.
//
// Threads: the user-interface thread (mouse, placement list, buttons), the frame thread
// (keyboard, removals, overlay) and the preview's render thread (cursor model offers) all read
// and write it, always while holding the view's editing lock; the record itself has no lock.
#pragma once

#include <cstdint>

#include "fieldview/core/RandomGenerator.h"
#include "fieldview/editing/EditAssist.h"
#include "fieldview/editing/EditModes.h"
#include "platform/FixedText.h"
#include "render/math/Matrix.h"

// A position in the view's client area, pixels.
struct ClientPoint {
  int32_t x, y;
};

// pendingRemoval values.
enum PendingRemoval : int32_t {
  REMOVE_NONE = 0,
  REMOVE_LAST_PLACED = 1,  // take back the model the last left click placed
  REMOVE_SELECTED = 2,     // remove the model the delete button named in removeName
};

// Position, scale and rotation (degrees about x, y, z) of one model.
struct ModelTransform {
  Float4 position;
  Float4 scale;
  Float4 rotation;
};

struct EditingState {
  int32_t editMode = MODE_NO_MODEL;

  Float4 cursorScale{1, 1, 1, 1};
  Float4 cursorScaleBackup{};
  Float4 cursorScaleBase{};
  // cursorPoint minus the cursor model's position: the model is shown at cursorPoint - cursorOffset.
  Float4 cursorOffset{};
  Float4 cursorOffsetBackup{};
  Float4 cursorRotation{};
  Float4 cursorRotationBackup{};
  Float4 cursorRotationBase{};
  // cursorOffset and placedPosition when G was last held.
  Float4 cursorOffsetDragBase{};
  Float4 placedPositionDragBase{};

  Float4 placedScale{};
  Float4 placedScaleBackup{};
  Float4 placedPosition{};
  Float4 placedPositionBackup{};
  Float4 placedRotation{};
  Float4 placedRotationBackup{};

  ClientPoint cursorClient{};  // cursor of the latest mouse move
  ClientPoint dragStart{};     // cursorClient when the current edit key was held
  ClientPoint lastCursor{};    // cursor at the last mouse event
  ClientPoint mouseDelta{};    // lastCursor minus the latest cursor (y > 0: moved up)
  Float4 cursorPoint{};        // the field point under the cursor

  bool shiftHeld = false;
  bool justPlaced = false;  // the selected placed model was placed by the last left click
  int32_t placeAsCopy = 0;  // 0 places originals, 1 copies
  int32_t pendingRemoval = REMOVE_NONE;

  int32_t cellX = 0, cellY = 0;
  Text512 cellName{};      // the placement cell under the cursor ("p0p0")
  Text512 selectedName{};  // unique name of the selected placed model
  Text512 removeName{};    // unique name the delete button asked to remove

  // The placement list's picked row, 1-based; 0 before the first pick, -1 once cleared. The
  // frame thread draws that row's model highlighted.
  int32_t selectedRow = 0;

  RandomGenerator random;

  // Typed numbers, snapping and ground alignment of the edit in progress.
  EditAssistState assist;
};

// The current values of the six random-range fields: scale X, Y, Z and rotation X, Y, Z.
struct RandomRanges {
  float scale[3];
  float rotation[3];
};
