// The walking character's record and its parts; see WalkingCharacter.h.
#include "fieldview/character/WalkingCharacter.h"

#include "collision/runtime/ColliderRuntime.h"
#include "fieldview/models/FieldModelLists.h"
#include "model/CursorList.h"
#include "render/GpuModel.h"

PlacedModel* FindCharacter(const FieldModelLists* lists) {
  return lists != nullptr ? FindModelByName(lists, kCharacterName) : nullptr;
}

CharacterPosition CharacterPositionOf(const PlacedModel* character) {
  // Cursor lists count from 1, so this is the first part. It can stand for the whole character
  // because PlaceCharacterAt gives all parts one position and MoveCharacterBy shifts them equally.
  const GpuModel* first = character != nullptr && character->gpuModelList != nullptr
                              ? static_cast<GpuModel*>(CursorListAt(character->gpuModelList, 1))
                              : nullptr;
  if (first == nullptr) return {0, 0, 0};
  return {first->position[0], first->position[1], first->position[2]};
}

void MoveCharacterBy(PlacedModel* character, float dx, float dy) {
  // Only the stored positions change, and the height stays as it was. RefreshCharacter must run
  // before a collision query, as MoveAndCollide does, or the query would still see the old place.
  ForEachInList<GpuModel>(character->gpuModelList, [dx, dy](GpuModel* g) {
    g->position[0] += dx;
    g->position[1] += dy;
  });
}

void PlaceCharacterAt(PlacedModel* character, float x, float y, float z) {
  ForEachInList<GpuModel>(character->gpuModelList, [x, y, z](GpuModel* g) {
    g->position[0] = x;
    g->position[1] = y;
    g->position[2] = z;
  });
}

void TurnCharacterTo(PlacedModel* character, float zDegrees) {
  ForEachInList<GpuModel>(character->gpuModelList, [zDegrees](GpuModel* g) {
    // The other two angles are reset, so the character stays upright whatever rotation the parts
    // had before.
    g->rotation[0] = 0;
    g->rotation[1] = 0;
    g->rotation[2] = zDegrees;
  });
}

void RefreshCharacter(PlacedModel* character) {
  // All transforms are rebuilt before the first collider is refreshed, so no collider is updated
  // while a part still has its old transform.
  ForEachInList<GpuModel>(character->gpuModelList, [](GpuModel* g) { UpdateTransform(g); });
  ForEachInList<Collider>(character->colliderList, [](Collider* c) {
    c->boundsDirty = 1;
    RefreshCollider(c);
  });
}
