// One frame of the walking character while the skeleton viewpoint is on: it finds the ground
// under itself, turns around step by step, or walks along its heading with a speed that ramps
// up over 50 frames to one unit a frame, bumps into walls of placed models and slides along
// oblique ones, and stands on the highest floor of a placed model or else on the field.
//
// Where there is no ground at all (no loaded field cell and no floor of a placed model) the
// character keeps the height it had, instead of dropping to the field query's -10000: the focus
// point, the camera and the loaders then stay at a real height, and walking back over ground
// puts the character on it again.
#pragma once

#include "render/math/Matrix.h"

struct Camera;
struct FieldModelLists;
struct CharacterWalk;
struct PlacedModel;

// What the character reads and writes of the field view. The caller holds lists->mutex and
// owns the camera and the two points for the frame.
struct CharacterSurroundings {
  FieldModelLists* lists;        // the ground (field cells) and what it bumps into
  Camera* camera;                // its shadow light follows the character
  Float4* focusPoint;             // the point the loaders follow
  Float4* characterLastPosition;  // where the character stood before its move
};

// Degrees of one turn-around step, and the distance at which the turn snaps to its end.
inline constexpr float kTurnAroundStep = 5.0f;
inline constexpr float kTurnAroundSnap = 20.0f;
// Growth of the walk speed per frame, up to 1.
inline constexpr float kWalkBlendStep = 0.02f;
// Share of the walk speed kept when sliding along a wall.
inline constexpr float kWallSlideFactor = 0.3f;

// The character's frame step (nothing without a character).
void CharacterStep(const CharacterSurroundings& surroundings, PlacedModel* character,
                   CharacterWalk* walk);
