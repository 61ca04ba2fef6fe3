/*
 * Checks the arithmetic and key handling behind precise edits: typed numbers, their effect on a
 * transform, snapping, tilting a model to the ground, and keyboard shortcuts. Most tests run a
 * table of inputs and expected results through one function. Number entry and shortcuts keep state
 * between calls, so their keys are fed in order to a single object; the transform functions work
 * only on the values passed in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fieldview/precision/EditPrecision.h"
#include "fieldview/precision/EditShortcuts.h"
#include "fieldview/precision/NumericEntry.h"
#include "render/math/Matrix.h"

namespace {

// Text and value are checked apart because a lone "-" or "." is valid text on the way to a number
// but has no value yet. Digits after the sixteenth are dropped, as the 20-digit row shows.
TEST(NumericEntry, TypedKeysGiveTextAndValue) {
  const struct {
    const char* keys;  // "<" is Backspace
    const char* text;
    bool hasValue;
    float value;
  } cases[] = {
      {"12.5", "12.5", true, 12.5f},
      {"-3", "-3", true, -3.0f},
      {"3-", "-3", true, -3.0f},     // "-" flips the sign wherever it is typed
      {"3--", "3", true, 3.0f},
      {"1..2", "1.2", true, 1.2f},   // a second "." is ignored
      {".5", ".5", true, 0.5f},
      {"-.25", "-.25", true, -0.25f},
      {"4.", "4.", true, 4.0f},
      {"12<", "1", true, 1.0f},
      {"<", "", false, 0.0f},
      {"-", "-", false, 0.0f},
      {".", ".", false, 0.0f},
      {"1a2", "12", true, 12.0f},    // other characters are ignored
      {"12345678901234567890", "1234567890123456", true, 1234567890123456.0f},
  };
  for (const auto& c : cases) {
    NumericEntry entry;
    for (const char* k = c.keys; *k; ++k) {
      if (*k == '<') {
        entry.Backspace();
      } else {
        entry.Type(*k);
      }
    }
    EXPECT_EQ(entry.Text(), c.text) << c.keys;
    // An assertion that ends the test, because reading an empty optional below would be undefined.
    ASSERT_EQ(entry.Value().has_value(), c.hasValue) << c.keys;
    if (c.hasValue) {
      EXPECT_FLOAT_EQ(*entry.Value(), c.value) << c.keys;
    }
  }
}

// Axes 1 to 3 are x, y and z. Axis 0 moves x and y together, scales all three, and turns nothing.
// Moves and turns add to the start, scales multiply it: 1.5 by 2 gives 3. A scale of 0 stops at
// 0.01, and angles wrap: 170 + 200 = 370 becomes 10, and -100 - 90 = -190 becomes 170.
TEST(EditPrecision, ATypedValueSetsTheActiveAxisFromWhereTheEditBegan) {
  const struct {
    EditOperation operation;
    int32_t axis;
    float value;
    float start[4];
    float expected[4];
  } cases[] = {
      {EditOperation::kMove, 1, 5.0f, {1, 2, 3, 1}, {6, 2, 3, 1}},
      {EditOperation::kMove, 3, -2.5f, {1, 2, 3, 1}, {1, 2, 0.5f, 1}},
      {EditOperation::kMove, 0, 5.0f, {1, 2, 3, 1}, {6, 7, 3, 1}},  // on the ground plane
      {EditOperation::kScale, 2, 2.0f, {1, 1.5f, 1, 1}, {1, 3, 1, 1}},
      {EditOperation::kScale, 0, 0.5f, {2, 4, 6, 1}, {1, 2, 3, 1}},
      {EditOperation::kScale, 1, 0.0f, {2, 4, 6, 1}, {0.01f, 4, 6, 1}},
      {EditOperation::kRotate, 3, 200.0f, {0, 0, 170, 0}, {0, 0, 10, 0}},
      {EditOperation::kRotate, 1, -90.0f, {-100, 0, 0, 0}, {170, 0, 0, 0}},
      {EditOperation::kRotate, 0, 45.0f, {1, 2, 3, 0}, {1, 2, 3, 0}},  // no axis, no turn
  };
  for (const auto& c : cases) {
    float out[4];
    ApplyTypedValue(c.operation, c.axis, c.value, c.start, out);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(out[i], c.expected[i]) << int(c.operation) << " axis " << c.axis << " [" << i << "]";
    }
  }
}

// Ground moves snap to whole units, height and scale to tenths, angles to 15 degrees: 22 falls to
// 15 and 23 rises to 30, as the midpoint is 22.5. A scale of 0.04 would round to 0 but is held at
// 0.1. Components outside the edited axis keep their value, such as z at 3.33 in a ground move.
TEST(EditPrecision, SnappingRoundsTheEditedComponents) {
  const struct {
    EditOperation operation;
    int32_t axis;
    float value[4];
    float expected[4];
  } cases[] = {
      {EditOperation::kMove, 0, {1.4f, 2.6f, 3.33f, 1}, {1, 3, 3.33f, 1}},
      {EditOperation::kMove, 3, {1.4f, 2.6f, 3.33f, 1}, {1.4f, 2.6f, 3.3f, 1}},
      {EditOperation::kMove, 1, {-0.6f, 2.6f, 0, 1}, {-1, 2.6f, 0, 1}},
      {EditOperation::kRotate, 1, {22, 0, 0, 0}, {15, 0, 0, 0}},
      {EditOperation::kRotate, 2, {0, 23, 0, 0}, {0, 30, 0, 0}},
      {EditOperation::kRotate, 3, {0, 0, 178, 0}, {0, 0, 180, 0}},
      {EditOperation::kScale, 0, {1.26f, 0.04f, 2.0f, 1}, {1.3f, 0.1f, 2.0f, 1}},
      {EditOperation::kScale, 2, {1.26f, 1.26f, 1.26f, 1}, {1.26f, 1.3f, 1.26f, 1}},
  };
  for (const auto& c : cases) {
    // Snapping works in place, so the constant table row is copied first.
    float value[4] = {c.value[0], c.value[1], c.value[2], c.value[3]};
    SnapEditedValue(c.operation, c.axis, value);
    for (int i = 0; i < 4; ++i) {
      // Tenths have no exact binary form, hence the tolerance.
      EXPECT_NEAR(value[i], c.expected[i], 1e-5f) << int(c.operation) << " axis " << c.axis << " [" << i << "]";
    }
  }
}

// The model's up axis under the model transform's own rotations (x, then y, then z).
Float4 TurnedUp(float rx, float ry, float rz) {
  const Matrix4 turn = Multiply(Multiply(RotationX(DegreesToRadians(rx)), RotationY(DegreesToRadians(ry))),
                                RotationZ(DegreesToRadians(rz)));
  // With w at 0 the vector is a direction, which a translation would not shift.
  return TransformPoint({0, 0, 1, 0}, turn);
}

TEST(EditPrecision, GroundAlignmentStandsTheModelOnTheSlope) {
  // Equal x and z parts of this size make a unit normal for a 45 degree slope. The other normals
  // have length 1 too, for example 0.09 + 0.16 + 0.75 = 1, so they can be compared directly with
  // the turned up axis.
  const float s = std::sqrt(0.5f);
  const struct {
    float normal[3];
    float rotationZ;
  } slopes[] = {
      {{0, 0, 1}, 0}, {{s, 0, s}, 0}, {{0, -s, s}, 0}, {{0.3f, 0.4f, std::sqrt(0.75f)}, 0},
      {{0.3f, 0.4f, std::sqrt(0.75f)}, 75}, {{-0.5f, 0.1f, std::sqrt(0.74f)}, -140},
  };
  for (const auto& slope : slopes) {
    float rx = 0, ry = 0;
    // The tilt has to allow for the turn about z, which is applied last: with the same normal, 0
    // and 75 degrees need different x and y angles.
    GroundAlignedRotation(slope.normal, slope.rotationZ, &rx, &ry);
    const Float4 up = TurnedUp(rx, ry, slope.rotationZ);
    EXPECT_NEAR(up.x, slope.normal[0], 1e-4f) << slope.rotationZ;
    EXPECT_NEAR(up.y, slope.normal[1], 1e-4f) << slope.rotationZ;
    EXPECT_NEAR(up.z, slope.normal[2], 1e-4f) << slope.rotationZ;
  }
  const float down[3] = {0, 0, -1}, none[3] = {0, 0, 0};
  // Starting at 9 shows that the call for a downward normal writes zeros and does not just leave
  // the outputs alone.
  float rx = 9, ry = 9;
  GroundAlignedRotation(down, 0, &rx, &ry);
  EXPECT_EQ(rx, 0.0f);
  EXPECT_EQ(ry, 0.0f);
  GroundAlignedRotation(none, 0, &rx, &ry);
  EXPECT_EQ(rx, 0.0f);
}

// Frames of held keys (DirectInput codes) and the presses each frame reports.
TEST(EditShortcuts, EachPressCountsOnceWhileHeld) {
  // A press is reported only in the frame where the key goes down, so Z counts again in the fourth
  // frame because the third released it. Shift turns undo into redo. With Ctrl held, 1 types
  // nothing, and Z without Ctrl does nothing.
  constexpr int kCtrl = 0x1D, kShift = 0x2A, kZ = 0x2C, kY = 0x15, kG = 0x22, k1 = 0x02, k0 = 0x0B,
                kPeriod = 0x34, kBack = 0x0E, kEnter = 0x1C, kEsc = 0x01, kPad5 = 0x4C;
  const std::vector<std::vector<int>> frames = {
      {kCtrl, kZ}, {kCtrl, kZ}, {kCtrl}, {kCtrl, kShift, kZ}, {kCtrl, kY}, {kCtrl, kG},
      {kCtrl, k1}, {}, {k1}, {k1}, {kPeriod}, {kPad5, k0}, {kBack}, {kEnter}, {kEsc}, {kZ},
  };
  const char* expected[] = {"undo", "", "", "redo", "redo", "align", "", "", "type1", "",
                            "type.", "type0 type5", "back", "confirm", "cancel", ""};
  // One object serves all frames, since telling a new press from a held key needs the frame
  // before.
  EditShortcuts shortcuts;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    // Cleared for each frame, so a key not listed counts as released; 0x80 is the bit DirectInput
    // sets for a key that is down.
    uint8_t keys[256] = {};
    for (int code : frames[f]) keys[code] = 0x80;
    std::string got;
    for (const ShortcutPress& press : shortcuts.Poll(keys)) {
      if (!got.empty()) got += " ";
      switch (press.shortcut) {
        case EditShortcut::kUndo: got += "undo"; break;
        case EditShortcut::kRedo: got += "redo"; break;
        case EditShortcut::kToggleGroundAlign: got += "align"; break;
        case EditShortcut::kType: got += std::string("type") + press.typed; break;
        case EditShortcut::kBackspace: got += "back"; break;
        case EditShortcut::kConfirm: got += "confirm"; break;
        case EditShortcut::kCancel: got += "cancel"; break;
      }
    }
    EXPECT_EQ(got, expected[f]) << "frame " << f;
    // Frames 0 to 6 are the ones that hold Ctrl.
    EXPECT_EQ(shortcuts.CtrlHeld(), f <= 6) << "frame " << f;
  }
}

}  // namespace
