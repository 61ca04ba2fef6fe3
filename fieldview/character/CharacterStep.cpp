// One frame of the walking character; see CharacterStep.h.
#include "fieldview/character/CharacterStep.h"

#include <algorithm>
#include <cmath>

#include "collision/runtime/ColliderRuntime.h"
#include "fieldview/character/CharacterMath.h"
#include "fieldview/character/CollideCharacters.h"
#include "fieldview/character/WalkingCharacter.h"
#include "fieldview/grid/FieldHeight.h"
#include "render/camera/Camera.h"

namespace {

// The model faces -y in its own space; this turns it to face its heading.
constexpr float kModelFacingOffset = 90.0f;
// The shadow light looks at the character from this offset.
constexpr float kShadowOffset[3] = {100.0f, 100.0f, 60.0f};

// One step of a turn-around towards turnTarget; the last one snaps onto it.
void TurnAroundStep(PlacedModel* c, CharacterWalk* walk) {
  c->heading += c->heading - walk->turnTarget < 0.0f ? kTurnAroundStep : -kTurnAroundStep;
  if (std::fabs(c->heading - walk->turnTarget) < kTurnAroundSnap) {
    c->heading = walk->turnTarget;
    walk->turning = 0;
  }
}

void MoveAndCollide(const CharacterSurroundings& s, PlacedModel* c, float dx, float dy) {
  MoveCharacterBy(c, dx, dy);
  RefreshCharacter(c);
  CollideCharacters(s.lists);
}

void ReturnToLastPosition(const CharacterSurroundings& s, PlacedModel* c) {
  PlaceCharacterAt(c, s.characterLastPosition->x, s.characterLastPosition->y,
                   s.characterLastPosition->z);
}

// After a wall hit: back to where the move began, then a shorter move along the wall; if that
// hits a wall too, the character stays where it was. A head-on hit slides nowhere.
void SlideAlongWall(const CharacterSurroundings& s, PlacedModel* c) {
  ReturnToLastPosition(s, c);
  const Planar along = SlideDirection({c->velocity[0], c->velocity[1]},
                                      {c->wallNormal[0], c->wallNormal[1]});
  const float length = c->walkBlend * kWallSlideFactor;
  MoveAndCollide(s, c, along.x * length, along.y * length);
  if (c->wallHit != 0) ReturnToLastPosition(s, c);
}

void Walk(const CharacterSurroundings& s, PlacedModel* c, const CharacterPosition& p,
          float fieldHeight) {
  TurnCharacterTo(c, c->heading + kModelFacingOffset);
  *s.characterLastPosition = {p.x, p.y, p.z, 1};
  c->walkBlend = std::min(c->walkBlend + kWalkBlendStep, 1.0f);
  const Planar u = HeadingVector(c->heading);
  c->velocity[0] = u.x * c->walkBlend;
  c->velocity[1] = u.y * c->walkBlend;

  RememberColliderState(c->collider);
  MoveAndCollide(s, c, c->velocity[0], c->velocity[1]);
  float floor = c->floorHit != 0 ? c->floorHeight : fieldHeight;
  if (c->floorHit == 0 && fieldHeight == kNoFieldHeight) floor = p.z;  // no ground: keep height
  if (c->wallHit != 0) SlideAlongWall(s, c);

  const CharacterPosition now = CharacterPositionOf(c);
  PlaceCharacterAt(c, now.x, now.y, floor);
  s.focusPoint->z = floor;
}

}  // namespace

void CharacterStep(const CharacterSurroundings& s, PlacedModel* c, CharacterWalk* walk) {
  if (c == nullptr) return;
  const CharacterPosition p = CharacterPositionOf(c);
  Float4 ground{p.x, p.y, 0, 0};
  FieldHeight(s.lists, &ground);

  if (walk->turning != 0) {
    TurnAroundStep(c, walk);
    return;
  }
  if (walk->walking != 0) Walk(s, c, p, ground.z);

  s.camera->shadowEye[0] = p.x + kShadowOffset[0];
  s.camera->shadowEye[1] = p.y + kShadowOffset[1];
  s.camera->shadowEye[2] = p.z + kShadowOffset[2];
  s.camera->shadowTarget[0] = p.x;
  s.camera->shadowTarget[1] = p.y;
  s.camera->shadowTarget[2] = p.z;
}
