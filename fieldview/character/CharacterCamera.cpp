// The camera behind the walking character; see CharacterCamera.h.
#include "fieldview/character/CharacterCamera.h"

#include <algorithm>

#include "fieldview/character/CharacterAnimation.h"
#include "fieldview/character/CharacterMath.h"
#include "fieldview/character/WalkingCharacter.h"
#include "render/camera/Camera.h"

namespace {

// Camera distance behind the character: standing, plus what full walking speed adds.
constexpr float kStandingDistance = 30.0f;
constexpr float kWalkingExtraDistance = 20.0f;
// Camera height above the averaged height: standing, minus what full walking speed takes.
constexpr float kStandingHeight = 20.0f;
constexpr float kWalkingLowering = 10.0f;

// Pushes the newest height and returns the mean of the ten kept.
float AverageHeight(CharacterWalk* walk, float newest) {
  float* history = walk->heightHistory;
  std::copy(history + 1, history + kHeightHistoryLength, history);
  history[kHeightHistoryLength - 1] = newest;
  float sum = 0.0f;
  for (int i = 0; i < kHeightHistoryLength; ++i) sum += history[i];
  return sum / static_cast<float>(kHeightHistoryLength);
}

}  // namespace

void CharacterCamera(const CharacterSurroundings& s, PlacedModel* c, CharacterWalk* walk) {
  if (c == nullptr) return;
  const CharacterPosition p = CharacterPositionOf(c);
  const float height = AverageHeight(walk, p.z);
  Camera* camera = s.camera;
  camera->target[0] = p.x;
  camera->target[1] = p.y;
  camera->target[2] = height;
  const Planar u = HeadingVector(c->heading);
  const float distance = c->walkBlend * kWalkingExtraDistance + kStandingDistance;
  camera->eye[0] = p.x - u.x * distance;
  camera->eye[1] = p.y - u.y * distance;
  camera->eye[2] = height + kStandingHeight - c->walkBlend * kWalkingLowering;
  RefreshCharacter(c);

  if (walk->moving != 0) return;
  if (walk->walking != 0) PlayAnimation(c, kStandAnimation, kStandPlaybackSpeed);
  walk->walking = 0;
  c->walkBlend = std::max(c->walkBlend - kWalkBlendStep, 0.0f);
}

void StandCharacterAtFocus(const CharacterSurroundings& s, PlacedModel* c) {
  if (c == nullptr) return;
  const Float4& focus = *s.focusPoint;
  PlaceCharacterAt(c, focus.x, focus.y, focus.z);
  *s.characterLastPosition = focus;
}
