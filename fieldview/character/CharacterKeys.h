// The arrow keys of the walking character, read every frame from the 256-byte keyboard state
// (DirectInput codes, pressed when the high bit is set). Left and right turn by 2 degrees a
// frame, up walks, down starts a turn-around of 180 degrees. Nothing happens during a
// turn-around. The keys act whether or not the skeleton viewpoint is on; the character moves
// only in its step.
#pragma once

#include <cstdint>

struct CharacterWalk;
struct PlacedModel;

inline constexpr int kKeyUp = 0xC8;
inline constexpr int kKeyLeft = 0xCB;
inline constexpr int kKeyRight = 0xCD;
inline constexpr int kKeyDown = 0xD0;

// Degrees the heading turns per frame while left or right is held.
inline constexpr float kTurnPerFrame = 2.0f;

// Wraps a heading that left the range by one step back into 0..360 (above 360 subtract 360,
// below 0 add 360). A heading of exactly 360 or 0 stays as it is.
float WrapHeading(float heading);

// Applies the keys held in `keys` to the character and its walking state (nothing without a
// character). Up starts the "WALK" animation when the character was not walking.
void CharacterKeys(PlacedModel* character, CharacterWalk* walk, const uint8_t keys[256]);
