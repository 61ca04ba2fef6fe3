// The arrow keys of the walking character; see CharacterKeys.h.
#include "fieldview/character/CharacterKeys.h"

#include "fieldview/character/CharacterAnimation.h"
#include "fieldview/character/WalkingCharacter.h"

namespace {

constexpr float kFullTurn = 360.0f;
constexpr float kHalfTurn = 180.0f;

bool Held(const uint8_t keys[256], int code) { return (keys[code] & 0x80) != 0; }

void Turn(PlacedModel* character, CharacterWalk* walk, float degrees) {
  character->heading = WrapHeading(character->heading + degrees);
  // Keeping the target equal to the heading means no old turn-around target outlives a left or
  // right turn.
  walk->turnTarget = character->heading;
  walk->moving = 1;
}

}  // namespace

float WrapHeading(float heading) {
  // A single correction is enough for steps of 2 degrees: 361 becomes 1 and -1 becomes 359, but
  // 800 would only come down to 440.
  if (heading > kFullTurn) return heading - kFullTurn;
  if (heading < 0.0f) return heading + kFullTurn;
  return heading;
}

void CharacterKeys(PlacedModel* character, CharacterWalk* walk, const uint8_t keys[256]) {
  // During a turn-around this return also leaves `moving` at the 1 set by the down key, so
  // CharacterCamera does not end a walk in the middle of the turn.
  if (character == nullptr || walk->turning != 0) return;
  walk->moving = 0;
  if (Held(keys, kKeyLeft)) Turn(character, walk, kTurnPerFrame);
  if (Held(keys, kKeyUp)) {
    walk->moving = 1;
    // `walking` stays set until CharacterCamera clears it, so holding the key asks for the
    // animation once per walk, not every frame.
    if (walk->walking == 0) PlayAnimation(character, kWalkAnimation, kWalkPlaybackSpeed);
    walk->walking = 1;
  }
  if (Held(keys, kKeyRight)) Turn(character, walk, -kTurnPerFrame);
  if (Held(keys, kKeyDown)) {
    walk->moving = 1;
    // Picking the side by the half turn keeps the target within 0..360: 270 gives 90, 90 gives 270
    // and 180 gives 360.
    walk->turnTarget = character->heading > kHalfTurn ? character->heading - kHalfTurn
                                                      : character->heading + kHalfTurn;
    walk->turning = 1;
  }
}
