// Typed numbers and snapping on top of the mouse edit: what the model shows for rows of mouse
// steps, typed keys and Ctrl, and the free motion that comes back when the number is cleared or
// Ctrl is released.
#include <gtest/gtest.h>

#include "fieldview/editing/EditAssist.h"
#include "fieldview/editing/EditRules.h"
#include "fieldview/editing/EditingState.h"

namespace {

// One mouse move of `dy` pixels upwards, the way the view runs it.
void MouseStep(EditingState* s, int dy, bool ctrl) {
  BeginAssistedStep(s);
  s->mouseDelta = {0, dy};
  ApplyEditStep(s, [](ClientPoint, Float4*) { return false; });
  EndAssistedStep(s, ctrl);
}

EditingState AdjustingRotationZ(float startZ) {
  EditingState s;
  s.editMode = MODE_ADJUST_ROTATE_Z;
  s.placedRotation = s.placedRotationBackup = {0, 0, startZ, 0};
  s.placedScale = s.placedScaleBackup = {1, 1, 1, 1};
  return s;
}

TEST(EditAssist, RotationRowsOfMouseKeysAndCtrl) {
  EditingState s = AdjustingRotationZ(10.0f);
  MouseStep(&s, 7, false);
  EXPECT_FLOAT_EQ(s.placedRotation.z, 17.0f);  // one degree a pixel
  MouseStep(&s, 5, true);
  EXPECT_FLOAT_EQ(s.placedRotation.z, 15.0f);  // 22 snapped to 15 degrees
  MouseStep(&s, 2, true);
  EXPECT_FLOAT_EQ(s.placedRotation.z, 30.0f);  // 24 snapped
  RefreshAssistedValue(&s, false);
  EXPECT_FLOAT_EQ(s.placedRotation.z, 24.0f);  // Ctrl released: the free value, same mouse
  ASSERT_TRUE(TypeIntoEdit(&s, '4'));
  ASSERT_TRUE(TypeIntoEdit(&s, '5'));
  RefreshAssistedValue(&s, false);
  EXPECT_FLOAT_EQ(s.placedRotation.z, 55.0f);  // typed degrees from where the edit began
  MouseStep(&s, 3, true);
  EXPECT_FLOAT_EQ(s.placedRotation.z, 55.0f);  // the number wins over mouse and Ctrl
  ASSERT_TRUE(BackspaceInEdit(&s));
  ASSERT_TRUE(BackspaceInEdit(&s));
  RefreshAssistedValue(&s, false);
  EXPECT_FLOAT_EQ(s.placedRotation.z, 27.0f);  // cleared: the free value kept moving
  s.editMode = MODE_ADJUST;
  RefreshAssistedValue(&s, false);
  EXPECT_FALSE(s.assist.typed.Active());
  EXPECT_FALSE(TypeIntoEdit(&s, '1'));  // outside an edit nothing is typed
}

TEST(EditAssist, TypedScaleWithoutAxisScalesAllThree) {
  EditingState s;
  s.editMode = MODE_ADJUST_SCALE;
  s.placedScale = s.placedScaleBackup = {2, 1, 0.5f, 1};
  for (char c : std::string("1.5")) TypeIntoEdit(&s, c);
  RefreshAssistedValue(&s, false);
  EXPECT_FLOAT_EQ(s.placedScale.x, 3.0f);
  EXPECT_FLOAT_EQ(s.placedScale.y, 1.5f);
  EXPECT_FLOAT_EQ(s.placedScale.z, 0.75f);
}

// The cursor model stands at cursorPoint - cursorOffset: a typed move and the grid apply to
// that position.
TEST(EditAssist, CursorModelMoveTypesAndSnapsItsShownPosition) {
  EditingState s;
  s.editMode = MODE_PLACE_MOVE_X;
  s.cursorPoint = {10.3f, 4.6f, 2.0f, 0};
  s.cursorOffset = s.cursorOffsetBackup = {0.5f, 0.5f, 0, 1};
  TypeIntoEdit(&s, '2');
  RefreshAssistedValue(&s, false);
  EXPECT_FLOAT_EQ(s.cursorPoint.x - s.cursorOffset.x, 11.8f);  // 9.8 + 2
  EXPECT_FLOAT_EQ(s.cursorPoint.y - s.cursorOffset.y, 4.1f);
  BackspaceInEdit(&s);
  RefreshAssistedValue(&s, true);
  EXPECT_FLOAT_EQ(s.cursorPoint.x - s.cursorOffset.x, 10.0f);  // 9.8 on the 1-unit grid
  EXPECT_FLOAT_EQ(s.cursorPoint.y - s.cursorOffset.y, 4.1f);   // only the axis moves
}

}  // namespace
