// The walking character: a skeleton of human size that the arrow keys walk over the field while
// the skeleton viewpoint box is checked, so that the designer sees the world from a walker's
// height. It is the field model entry named "SKELTON" in the character list (heading, velocity,
// walk speed and collision results are members of every entry); the rest of its walking state
// is a CharacterWalk kept by the field view. Everything here runs on the frame thread, except
// the loading of its animations, which happens at start-up before the frame thread runs.
#pragma once

#include <cstdint>
#include <string_view>

#include "fieldview/models/PlacedModel.h"

struct FieldModelLists;

inline constexpr char16_t kCharacterName[] = u"SKELTON";
inline constexpr std::u16string_view kWalkAnimation = u"WALK";
inline constexpr std::u16string_view kStandAnimation = u"STAND";
inline constexpr float kWalkPlaybackSpeed = 10.0f;
inline constexpr float kStandPlaybackSpeed = 3.0f;
inline constexpr float kCharacterScale = 0.4f;
// Frames over which the camera height is averaged.
inline constexpr int kHeightHistoryLength = 10;

// The character's walking state beyond its field model entry (all zero at start).
struct CharacterWalk {
  uint8_t walking;    // the walking animation is playing
  float turnTarget;   // the heading a turn-around ends at
  uint8_t turning;    // a turn-around is in progress
  uint8_t moving;     // an arrow key was held in the last keyboard poll
  float heightHistory[kHeightHistoryLength];  // heights of the last ten frames, oldest first
};

// The character of the lists: the first model named "SKELTON" (FindModelByName), or null when
// there is none.
PlacedModel* FindCharacter(const FieldModelLists* lists);

// The character's position: that of its first GPU model, or zero without one.
struct CharacterPosition {
  float x, y, z;
};
CharacterPosition CharacterPositionOf(const PlacedModel* character);

// Every transform change applies to all parts' GPU models.
void MoveCharacterBy(PlacedModel* character, float dx, float dy);
void PlaceCharacterAt(PlacedModel* character, float x, float y, float z);
void TurnCharacterTo(PlacedModel* character, float zDegrees);

// Rebuilds every part's transform and refreshes its collider (marked dirty, since the
// character has moved), so that the collision query sees the character where it now stands.
// The pose is left as the frame's animation pass made it: posing again would run the
// animation's cross-fade faster than its five frames.
void RefreshCharacter(PlacedModel* character);
