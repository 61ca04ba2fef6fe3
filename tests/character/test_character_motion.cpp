// The walking character's keys, turn-around, walk, walls, floors and camera, frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/character/CharacterWorld.h"

namespace {

using character_test::CharacterWorld;
using character_test::Keys;

// Runs the walking character through CharacterWorld one frame at a time with fixed key states,
// then reads back its position, heading, walk state and camera. Each frame passes the keys, the
// step, the focus point, the transforms and the camera in that order, so a key acts within the
// frame it is held in. Speed, turn progress and the camera's height history live in the world's
// walk state and carry over between frames, which is why the expected numbers depend on how many
// frames ran before. StandAt has to come before the first frame wherever the start position
// matters.
constexpr Keys kUp{true, false, false, false};
constexpr Keys kLeft{false, true, false, false};
constexpr Keys kRight{false, false, true, false};
constexpr Keys kDown{false, false, false, true};

// Height is left out, so the camera's distance behind the character can be checked apart from its
// height above it.
float HorizontalDistance(const float a[3], const CharacterPosition& b) {
  return std::hypot(a[0] - b.x, a[1] - b.y);
}

TEST(CharacterKeys, LeftAndRightTurnTwoDegreesAndWrapAroundTheCircle) {
  struct Case {
    float heading;
    Keys keys;
    float expected;
  } const cases[] = {
      {359, kLeft, 1}, {1, kRight, 359}, {90, kLeft, 92}, {90, kRight, 88},
      {90, {false, true, true, false}, 90},  // both: left, then right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    CharacterWorld world;
    world.character->heading = c.heading;
    // Left adds two degrees and right subtracts two: 359 becomes 361 and wraps to 1, while 1
    // becomes -1 and wraps to 359.
    world.Frame(c.keys);
    EXPECT_FLOAT_EQ(world.character->heading, c.expected);
    // A left or right turn is complete within its frame, so the turn target equals the new heading
    // and no turn stays pending. It counts as moving although Up is not held.
    EXPECT_FLOAT_EQ(world.walk.turnTarget, c.expected);
    EXPECT_EQ(world.walk.moving, 1);
  }
}

TEST(CharacterKeys, DownTurnsAroundInFiveDegreeStepsThenSnaps) {
  CharacterWorld world;
  world.AddGround();
  world.StandAt(1, -3, 10);
  world.character->heading = 90;
  world.Frame(kDown);  // the keys start the turn, and its first step follows in the same frame
  EXPECT_FLOAT_EQ(world.walk.turnTarget, 270);
  // The first frame went from 90 to 95, and 31 more steps of 5 reach 250. The held left key would
  // otherwise have added 2 degrees a frame.
  world.Frames(31, kLeft);  // keys are ignored while turning
  EXPECT_FLOAT_EQ(world.character->heading, 250);
  EXPECT_EQ(world.walk.turning, 1);
  world.Frame();
  // With 20 degrees left the heading jumps to the target instead of stepping to 255; at 245, with
  // 25 left, it still took a normal step.
  EXPECT_FLOAT_EQ(world.character->heading, 270);
  EXPECT_EQ(world.walk.turning, 0);
  const CharacterPosition p = world.Position();
  // Turning around happens on the spot, so the position is still the one given to StandAt.
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.y, -3);

  CharacterWorld half;
  half.character->heading = 180;
  half.Frame(kDown);
  // The target is heading plus 180 without wrapping, so 180 gives 360 and not 0.
  EXPECT_FLOAT_EQ(half.walk.turnTarget, 360);
}

TEST(CharacterStep, WalkingSpeedsUpOverFiftyFramesOnTheGroundAndTheCameraDrawsBack) {
  CharacterWorld world;
  world.AddGround();
  world.StandAt(0, -3, 10);
  CharacterPosition before = world.Position();
  // One element more than the frames, so that the frame number is the index; element 0 stays
  // unused.
  float steps[51] = {};
  for (int frame = 1; frame <= 50; ++frame) {
    world.Frame(kUp);
    const CharacterPosition now = world.Position();
    steps[frame] = now.x - before.x;
    EXPECT_FLOAT_EQ(now.y, -3);
    EXPECT_FLOAT_EQ(now.z, 10);
    before = now;
  }
  // The step grows by 0.02 each frame: 0.02 in frame 1, 25 * 0.02 = 0.5 in frame 25 and 1.0 in
  // frame 50.
  EXPECT_NEAR(steps[1], 0.02f, 1e-6f);
  EXPECT_NEAR(steps[25], 0.5f, 1e-5f);
  EXPECT_NEAR(steps[50], 1.0f, 1e-5f);
  EXPECT_EQ(world.walk.walking, 1);
  // Heading 0 walks along +x; the camera is 50 behind and 10 above at full speed.
  EXPECT_NEAR(HorizontalDistance(world.camera.eye, world.Position()), 50, 1e-3f);
  EXPECT_LT(world.camera.eye[0], world.Position().x);
  EXPECT_NEAR(world.camera.eye[2], 20, 1e-3f);

  world.Frame();  // keys released: it stops at once
  const CharacterPosition stopped = world.Position();
  EXPECT_EQ(world.walk.walking, 0);
  world.Frames(50);
  EXPECT_FLOAT_EQ(world.Position().x, stopped.x);
  // Fifty standing frames bring the camera back to its resting place, 30 behind and 20 above the
  // ground height of 10, hence an eye height of 30.
  EXPECT_NEAR(HorizontalDistance(world.camera.eye, world.Position()), 30, 1e-3f);
  EXPECT_NEAR(world.camera.eye[2], 30, 1e-3f);
}

TEST(CharacterCamera, LooksAtTheMeanOfTheLastTenHeights) {
  CharacterWorld world;
  world.AddGround();
  world.StandAt(0, -3, 10);
  // The ten remembered heights start at 0, and each frame at height 10 replaces one of them: 10 /
  // 10 = 1 after the first frame, 20 / 10 = 2 after the second. The eleventh value shows that the
  // mean then stays at 10.
  const float expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10};
  for (float target : expected) {
    world.Frame();
    EXPECT_FLOAT_EQ(world.camera.target[2], target);
  }
}

TEST(CharacterStep, WalkingStraightIntoAWallLeavesTheCharacterWhereItWas) {
  // From the west at heading 0, and from the east at heading 180, whose direction has a
  // rounding residue of 2.7e-6 along y.
  struct Case {
    float startX, heading;
  } const cases[] = {{0, 0}, {20, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    CharacterWorld world;
    world.AddGround();
    world.Place("wall.mdl");  // across x = 10
    world.StandAt(c.startX, -3, 10);
    world.character->heading = c.heading;
    // Unhindered, 60 frames would cover 25.5 units while speeding up and 10 more at full speed,
    // far past the wall 10 units away.
    world.Frames(60, kUp);
    const CharacterPosition stopped = world.Position();
    EXPECT_GT(std::fabs(stopped.x - 10), 0);
    EXPECT_LT(std::fabs(stopped.x - 10), 2);
    // Being near the wall is not enough: the character must also still be on the side it started
    // from.
    EXPECT_EQ(stopped.x < 10, c.startX < 10);
    world.Frames(20, kUp);
    EXPECT_FLOAT_EQ(world.Position().x, stopped.x);
    EXPECT_FLOAT_EQ(world.Position().y, stopped.y);
    // The tolerance leaves room for the small sideways drift that the direction at heading 180
    // brings.
    EXPECT_NEAR(stopped.y, -3, 1e-3f);
  }
}

TEST(CharacterStep, WalkingIntoAnObliqueWallSlidesAlongIt) {
  CharacterWorld world;
  world.AddGround();
  world.Place("oblique_wall.mdl");  // along x + y = 10, met at x = 13 on this line
  world.StandAt(0, -3, 10);
  float lastY = -3;
  for (int frame = 0; frame < 120; ++frame) {
    world.Frame(kUp);
    const CharacterPosition p = world.Position();
    // The start has x + y = -3, so a sum below 10 means the near side. Checking after every frame
    // catches a crossing even if the character came back later.
    ASSERT_LT(p.x + p.y, 10) << "crossed the wall in frame " << frame << " at " << p.x << ", " << p.y;
    EXPECT_LE(p.y, lastY);
    lastY = p.y;
  }
  const CharacterPosition p = world.Position();
  EXPECT_GT(p.x, 13.5f);   // moved on along the wall ...
  EXPECT_LT(p.y, -5.0f);   // ... which runs towards -y
  EXPECT_FLOAT_EQ(p.z, 10);
}

TEST(CharacterStep, AFloorOfAPlacedModelWinsOverTheGround) {
  CharacterWorld world;
  world.AddGround();
  world.Place("deck.mdl");  // height 16 from x = 20 to 40
  world.StandAt(0, -3, 10);
  world.Frames(45, kUp);  // 0.02 + 0.04 + ... : about 20.7 units
  ASSERT_GT(world.Position().x, 20);
  EXPECT_FLOAT_EQ(world.Position().z, 16);
  // Frames 46 to 50 add 4.8 units and the next 20 add 1 each, so x goes from 20.7 to about 45.5,
  // past the deck's end at 40.
  world.Frames(25, kUp);
  ASSERT_GT(world.Position().x, 40);
  EXPECT_FLOAT_EQ(world.Position().z, 10);
  EXPECT_FLOAT_EQ(world.focusPoint.z, 10);
}

TEST(CharacterStep, WithoutGroundTheCharacterKeepsItsHeightUntilGroundReturns) {
  CharacterWorld world;
  world.StandAt(0, -3, 7);
  // The steps add up to 0.02 * 465 = 9.3 units, so walking goes on without any floor below.
  world.Frames(30, kUp);
  EXPECT_GT(world.Position().x, 5);
  EXPECT_FLOAT_EQ(world.Position().z, 7);
  EXPECT_FLOAT_EQ(world.focusPoint.z, 7);
  // Thirty frames are enough to fill the ten remembered heights with 7, so the mean no longer
  // contains the initial zeros.
  EXPECT_FLOAT_EQ(world.camera.target[2], 7);
  world.AddGround();  // a cell loads under the character
  world.Frame(kUp);
  EXPECT_FLOAT_EQ(world.Position().z, 10);
}

TEST(CharacterStep, StandingOnlyMovesTheShadowLight) {
  CharacterWorld world;
  world.AddGround();
  world.StandAt(5, 6, 10);
  world.Frame();
  EXPECT_FLOAT_EQ(world.Position().x, 5);
  EXPECT_FLOAT_EQ(world.Position().z, 10);
  // The light's eye keeps an offset of (100, 100, 60) from the character: (5, 6, 10) gives (105,
  // 106, 70), and the light looks back at the character.
  EXPECT_FLOAT_EQ(world.camera.shadowEye[0], 105);
  EXPECT_FLOAT_EQ(world.camera.shadowEye[1], 106);
  EXPECT_FLOAT_EQ(world.camera.shadowEye[2], 70);
  EXPECT_FLOAT_EQ(world.camera.shadowTarget[1], 6);
}

TEST(CharacterStep, WithTheViewpointOffTheCharacterStandsAtTheFocusPoint) {
  CharacterWorld world;
  world.StandAt(12, -4, 3);
  const CharacterPosition p = world.Position();
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, -4);
  EXPECT_FLOAT_EQ(p.z, 3);
  // StandAt runs no step, so it is standing at the focus point itself that brings the recorded
  // last position along.
  EXPECT_FLOAT_EQ(world.characterLastPosition.x, 12);
  EXPECT_FLOAT_EQ(world.characterLastPosition.z, 3);
}

}  // namespace
