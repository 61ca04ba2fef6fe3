// The walking character's start-up; see CharacterStart.h.
#include "fieldview/character/CharacterStart.h"

#include "fieldview/character/CharacterAnimation.h"
#include "fieldview/character/WalkingCharacter.h"
#include "fieldview/models/PlacedModel.h"

void SetUpWalkingCharacter(PlacedModel* character, WarningSink* warnings) {
  if (character == nullptr) return;
  // Both files are read before the bind below, which hands each part's animations over in one go.
  // With empty name lists and both reads succeeding, "WALK" gets index 0 and "STAND" index 1.
  LoadCharacterAnimation(character, kWalkAnimationPath, kWalkAnimation, warnings);
  LoadCharacterAnimation(character, kStandAnimationPath, kStandAnimation, warnings);
  BindCharacterAnimations(character);
  const float scale[4] = {kCharacterScale, kCharacterScale, kCharacterScale, kCharacterScale};
  const float origin[4] = {0, 0, 0, 1};
  SetPlacedModelScale(character, scale);
  SetPlacedModelPosition(character, origin);
  // This has to follow the loads and the bind, because it looks up the name and selects its index
  // on the GPU model.
  PlayAnimation(character, kStandAnimation, kStandPlaybackSpeed);
}
