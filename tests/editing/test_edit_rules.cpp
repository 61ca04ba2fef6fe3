#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fieldview/editing/EditRules.h"
#include "fieldview/editing/OverlayGuides.h"

namespace {

struct Keys {
  uint8_t state[256] = {};
  Keys(std::initializer_list<int> held) {
    for (int code : held) state[code] = 0x80;
  }
};

TEST(EditRules, HeldKeysChangeTheModeInTheirOrder) {
  const struct {
    int32_t from;
    std::initializer_list<int> keys;
    int32_t to;
  } cases[] = {
      {MODE_PLACE, {kKeyS}, MODE_PLACE_SCALE},
      {MODE_PLACE, {kKeyS, kKeyX}, MODE_PLACE_SCALE_X},  // one frame: S first, then X
      {MODE_PLACE, {kKeyX}, MODE_PLACE},                 // an axis without an operation
      {MODE_ADJUST, {kKeyZ}, MODE_ADJUST},
      {MODE_PLACE, {kKeyG}, MODE_PLACE_MOVE},
      {MODE_ADJUST, {kKeyG}, MODE_ADJUST_MOVE},
      {MODE_ADJUST, {kKeyR, kKeyZ}, MODE_ADJUST_ROTATE_Z},
      {MODE_PLACE_MOVE, {kKeyX}, MODE_PLACE_MOVE_X},
      {MODE_PLACE_MOVE_X, {kKeyY}, MODE_PLACE_MOVE_Y},
      {MODE_PLACE_MOVE_Z, {kKeyX}, MODE_PLACE_MOVE_X},
      {MODE_PLACE_MOVE_Z, {kKeyZ}, MODE_PLACE_MOVE_Z},
      {MODE_PLACE_ROTATE_Y, {kKeyZ}, MODE_PLACE_ROTATE_Z},
      {MODE_PLACE_SCALE_X, {kKeyX, kKeyY}, MODE_PLACE_SCALE_Y},
      {MODE_ADJUST_SCALE, {kKeyY, kKeyZ}, MODE_ADJUST_SCALE_Z},  // Z after Y in the same frame
      {MODE_PLACE_SCALE, {kKeyG}, MODE_PLACE_SCALE},  // G opens a move only from 1 or 3
      {MODE_VIEW, {kKeyG, kKeyS, kKeyR}, MODE_VIEW},
      {MODE_NO_MODEL, {kKeyS, kKeyX}, MODE_NO_MODEL},
      {MODE_PLACE, {kKeyLeftShift, kKeyR}, MODE_PLACE_ROTATE},  // keys act while Shift is held
  };
  for (const auto& c : cases) {
    EditingState s;
    s.editMode = c.from;
    ApplyEditingKeys(&s, Keys(c.keys).state);
    EXPECT_EQ(s.editMode, c.to) << "from " << c.from;
  }
}

TEST(EditRules, KeysStoreTheDragStartAndTheBackups) {
  EditingState s;
  s.editMode = MODE_ADJUST;
  s.cursorClient = {40, 50};
  s.placedPosition = {1, 2, 3, 1};
  s.cursorOffset = {7, 8, 9, 1};
  ApplyEditingKeys(&s, Keys({kKeyG, kKeyRightShift}).state);
  EXPECT_TRUE(s.shiftHeld);
  EXPECT_EQ(s.dragStart.x, 40);
  EXPECT_EQ(s.dragStart.y, 50);
  EXPECT_EQ(s.placedPositionBackup.y, 2.0f);
  EXPECT_EQ(s.placedPositionDragBase.z, 3.0f);
  EXPECT_EQ(s.cursorOffsetDragBase.x, 7.0f);  // both drag bases, whatever the mode
  ApplyEditingKeys(&s, Keys({}).state);
  EXPECT_FALSE(s.shiftHeld);
}

// Client pixel (x, y) lies over ground point (x, -y): a stand-in for the camera.
bool FlatGround(ClientPoint p, Float4* point) {
  *point = {static_cast<float>(p.x), -static_cast<float>(p.y), 0, 1};
  return true;
}

TEST(EditRules, EditStepsFollowTheMouse) {
  EditingState s;
  s.mouseDelta = {0, 10};  // ten pixels up
  s.cursorScale = {1, 2, 3, 1};
  s.editMode = MODE_PLACE_SCALE;
  ApplyEditStep(&s, FlatGround);
  EXPECT_NEAR(s.cursorScale.x, 1.628895f, 1e-5f);
  EXPECT_NEAR(s.cursorScale.z, 3 * 1.628895f, 1e-5f);
  EXPECT_EQ(s.cursorScale.w, 1.0f);

  s.placedScale = {2, 2, 2, 2};
  s.editMode = MODE_ADJUST_SCALE_Y;
  s.mouseDelta = {0, -1};
  ApplyEditStep(&s, FlatGround);
  EXPECT_EQ(s.placedScale.x, 2.0f);
  EXPECT_NEAR(s.placedScale.y, 2 / 1.05f, 1e-6f);

  s.cursorRotation = {0, 0, 175, 0};
  s.editMode = MODE_PLACE_ROTATE_Z;
  s.mouseDelta = {3, 10};
  ApplyEditStep(&s, FlatGround);
  EXPECT_FLOAT_EQ(s.cursorRotation.z, -175.0f);
  s.editMode = MODE_PLACE_ROTATE;  // no axis: nothing turns
  ApplyEditStep(&s, FlatGround);
  EXPECT_FLOAT_EQ(s.cursorRotation.z, -175.0f);

  s.editMode = MODE_PLACE_MOVE_Z;  // the offset is subtracted: the model rises by 1
  ApplyEditStep(&s, FlatGround);
  EXPECT_FLOAT_EQ(s.cursorOffset.z, -1.0f);
  s.editMode = MODE_ADJUST_MOVE_Z;
  ApplyEditStep(&s, FlatGround);
  EXPECT_FLOAT_EQ(s.placedPosition.z, 1.0f);
}

TEST(EditRules, MovesFollowTheGroundPointFromTheDragStart) {
  EditingState s;
  s.dragStart = {100, 100};    // ground (100, -100)
  s.cursorClient = {130, 90};  // ground (130, -90): the point moved by (30, 10)
  s.placedPositionDragBase = {5, 6, 7, 1};
  s.cursorOffsetDragBase = {1, 1, 0, 1};
  s.editMode = MODE_ADJUST_MOVE;
  ApplyEditStep(&s, FlatGround);
  EXPECT_FLOAT_EQ(s.placedPosition.x, 35.0f);
  EXPECT_FLOAT_EQ(s.placedPosition.y, 16.0f);
  s.editMode = MODE_PLACE_MOVE_X;  // the model moves with the point: the offset against it
  s.cursorOffset = {0, 9, 0, 1};
  ApplyEditStep(&s, FlatGround);
  EXPECT_FLOAT_EQ(s.cursorOffset.x, -29.0f);
  EXPECT_FLOAT_EQ(s.cursorOffset.y, 9.0f);
  s.editMode = MODE_ADJUST_MOVE_Y;
  s.placedPosition = {0, 0, 0, 1};
  ApplyEditStep(&s, [](ClientPoint, Float4*) { return false; });  // the ray misses the ground
  EXPECT_EQ(s.placedPosition.y, 0.0f);
}

TEST(EditRules, RandomTransformFromTheSeededGenerator) {
  EditingState s;
  s.cursorScaleBase = {1, 1, 1, 1};
  s.cursorScale = {0, 0, 0, 4};
  s.cursorRotationBase = {0, 0, 0, 0};
  // Draws after seed 1234: 4068, 213, 12761, 8758.
  DrawRandomCursorTransform(&s, RandomRanges{{1, 2, 3}, {1, 1, 1}});
  EXPECT_EQ(s.random.state, 573982518u);
  EXPECT_NEAR(s.cursorScale.x, 1 - 0.4932f, 1e-6f);
  EXPECT_NEAR(s.cursorScale.y, 1 - 2 * 0.4932f, 1e-6f);
  EXPECT_EQ(s.cursorScale.z, 0.01f);  // 1 - 3 x 0.4932 is below the floor
  EXPECT_EQ(s.cursorScale.w, 4.0f);
  EXPECT_NEAR(s.cursorRotation.x, 7.668f, 1e-4f);
  EXPECT_NEAR(s.cursorRotation.y, 99.396f, 1e-4f);
  EXPECT_NEAR(s.cursorRotation.z, 315.288f - 360.0f, 1e-4f);

  // With every field at 0 the base comes back exactly.
  s.cursorScaleBase = {1.5f, 2, 0.5f, 1};
  s.cursorRotationBase = {10, 20, -30, 0};
  DrawRandomCursorTransform(&s, RandomRanges{});
  EXPECT_EQ(s.cursorScale.x, 1.5f);
  EXPECT_EQ(s.cursorScale.z, 0.5f);
  EXPECT_EQ(s.cursorRotation.z, -30.0f);
}

TEST(EditRules, CursorCellNamesThePlacementFile) {
  EditingState s;
  SetCursorCell(&s, 25.0f, -25.0f);
  EXPECT_TRUE(s.cellName.Equals(u"p0m1"));
  SetCursorCell(&s, -50.0f, 170.0f);
  EXPECT_EQ(s.cellX, -2);
  EXPECT_TRUE(s.cellName.Equals(u"m2p3"));
}

TEST(OverlayGuides, AxesAndTheCursorGuideOfTheMode) {
  Camera camera;
  InitializeCamera(&camera);
  CreateFieldCamera(&camera);
  EditingState s;
  s.cursorPoint = {0, 0, 0, 1};
  s.placedPosition = {5, 5, 0, 1};
  s.cursorClient = {0, 540};
  GuideLine lines[kMaxGuideLines];
  s.editMode = MODE_PLACE;
  EXPECT_EQ(ComputeOverlayGuides(s, &camera, 1920, 1080, 1080, lines), 0);

  s.editMode = MODE_PLACE_SCALE;
  ASSERT_EQ(ComputeOverlayGuides(s, &camera, 1920, 1080, 540, lines), 4);
  EXPECT_EQ(lines[0].color[0], 1.0f);  // X red, Y green, Z blue, then the dotted cursor guide
  EXPECT_EQ(lines[1].color[1], 1.0f);
  EXPECT_EQ(lines[2].color[2], 1.0f);
  EXPECT_EQ(lines[0].width, 5.0f);
  EXPECT_TRUE(lines[3].dotted);
  EXPECT_EQ(lines[3].width, 8.0f);
  const float p[3] = {0, 0, 0};
  const OverlayPoint at = ProjectToOverlay(&camera, p, 1920, 1080);
  EXPECT_EQ(lines[3].x0, at.x);
  EXPECT_EQ(lines[3].x1, at.x);
  EXPECT_EQ(lines[3].y1, 1080);  // cursor y 540 on a 540-pixel client maps to the overlay's 1080
  // The X axis runs through the point, a thousand times longer than its projected 20 units:
  // the camera looks along +y, so it crosses the view about level (one pixel of rounding).
  EXPECT_NEAR((lines[0].x0 + lines[0].x1) / 2.0, at.x, 1.0);
  EXPECT_NEAR((lines[0].y0 + lines[0].y1) / 2.0, at.y, 1.0);
  EXPECT_LT(lines[0].x0, -100000);
  EXPECT_GT(lines[0].x1, 100000);
  EXPECT_LE(std::abs(lines[0].y1 - lines[0].y0), 2000);

  s.editMode = MODE_ADJUST_ROTATE_Y;
  ASSERT_EQ(ComputeOverlayGuides(s, &camera, 1920, 1080, 0, lines), 1);  // no client height
  EXPECT_EQ(lines[0].color[1], 1.0f);
}

}  // namespace
