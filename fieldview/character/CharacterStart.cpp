// The walking character's start-up; see CharacterStart.h.
#include "fieldview/character/CharacterStart.h"

#include <string>

#include "fieldview/character/CharacterAnimation.h"
#include "fieldview/character/WalkingCharacter.h"
#include "fieldview/models/PlacedModel.h"

namespace {

std::u16string UnderRoot(std::u16string_view root, std::u16string_view path) {
  std::u16string full(root);
  full.append(path);
  return full;
}

}  // namespace

void SetUpWalkingCharacter(PlacedModel* character, std::u16string_view dataRoot,
                           WarningSink* warnings) {
  if (character == nullptr) return;
  LoadCharacterAnimation(character, UnderRoot(dataRoot, kWalkAnimationPath), kWalkAnimation,
                         warnings);
  LoadCharacterAnimation(character, UnderRoot(dataRoot, kStandAnimationPath), kStandAnimation,
                         warnings);
  BindCharacterAnimations(character);
  const float scale[4] = {kCharacterScale, kCharacterScale, kCharacterScale, kCharacterScale};
  const float origin[4] = {0, 0, 0, 1};
  SetPlacedModelScale(character, scale);
  SetPlacedModelPosition(character, origin);
  PlayAnimation(character, kStandAnimation, kStandPlaybackSpeed);
}
