// EditAssist: exact numbers and snapping on top of a move, scale or rotation in progress (modes
// 4 to 27), and the "align to ground" setting. The mouse edit keeps working on the free value
// (what the edit would be without a typed number or Ctrl); what the model shows is the free value
// overridden by the typed number, or snapped while Ctrl is held. So clearing the number or
// releasing Ctrl returns to free motion from the same mouse position.
//
// The edited value of the cursor model's move is its shown position (cursorPoint - cursorOffset,
// cursorPoint frozen during the edit), so typed units and the grid apply to where the model
// stands, as they do for a placed model.
//
// The state lives in EditingState and is guarded by the same lock.
#pragma once

#include <cstdint>

#include "fieldview/precision/NumericEntry.h"
#include "render/math/Matrix.h"

struct EditingState;

struct EditAssistState {
  NumericEntry typed;         // the number typed during the current edit
  bool groundAlign = false;   // Ctrl+G: placed and moved models take the ground's slope
  int32_t trackedMode = 0;    // the sub-mode freeValue belongs to; 0 outside an edit
  Float4 freeValue{};         // the edited value as the mouse alone made it
};

// Restores the free value before a mouse edit step, so that the step works on it.
void BeginAssistedStep(EditingState* state);
// After a mouse edit step: the step's result becomes the free value; the typed or snapped value
// is shown.
void EndAssistedStep(EditingState* state, bool ctrlHeld);
// After the keys of a frame (a typed character, Ctrl pressed or released): shows the typed or
// snapped value of the free one. Outside the sub-modes it forgets the edit and the number.
void RefreshAssistedValue(EditingState* state, bool ctrlHeld);
// A typed character or Backspace during an edit; false (nothing typed) outside the sub-modes.
bool TypeIntoEdit(EditingState* state, char c);
bool BackspaceInEdit(EditingState* state);
