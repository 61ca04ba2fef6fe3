// The collisions of the walking character; see CollideCharacters.h.
#include "fieldview/character/CollideCharacters.h"

#include <atomic>

#include "collision/query/CollisionQuery.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/PlacedModel.h"

namespace {

CollisionResults ResultsOf(const PlacedModel* model) {
  return {model->floorHit, model->wallHit, model->floorHeight,
          {model->wallNormal[0], model->wallNormal[1]}};
}

void StoreResults(const CollisionResults& results, PlacedModel* model) {
  model->floorHit = results.floorHit;
  model->wallHit = results.wallHit;
  model->floorHeight = results.floorHeight;
  model->wallNormal[0] = results.wallNormal[0];
  model->wallNormal[1] = results.wallNormal[1];
}

bool Ready(const PlacedModel* model) {
  return model->ready.load(std::memory_order_acquire) != 0;
}

}  // namespace

bool CollideWithModels(PlacedModel* mover, const CursorList* list) {
  if (mover == nullptr || mover->collider == nullptr) return false;
  // Starting from the mover's stored results lets calls for several lists add up. Starting from
  // zero would let a last list without a hit wipe out a floor found in an earlier one.
  CollisionResults results = ResultsOf(mover);
  CollisionRun run = BeginCollisionRun();
  ForEachInList<PlacedModel>(list, [&](PlacedModel* other) {
    // The name test leaves out the mover itself as well as any other model that shares its name.
    if (other->name == mover->name || !Ready(other) || other->collider == nullptr ||
        other->collides == 0) {
      return;
    }
    CollideColliders(*mover->collider, *other->collider, &run, &results);
  });
  StoreResults(results, mover);
  return true;
}

void CollideCharacters(FieldModelLists* lists) {
  ForEachInList<PlacedModel>(lists->characters, [lists](PlacedModel* character) {
    if (!Ready(character) || character->collides == 0) return;
    // Cleared once per character, before the first list, since the calls below only add hits. A
    // wall hit from an earlier move would otherwise survive, and SlideAlongWall would take its
    // second move for blocked.
    CollisionResults cleared{};
    StoreResults(cleared, character);
    CollideWithModels(character, lists->placedModels);
    // The function that yields a cell's models is optional; without it only the placed models are
    // tested.
    if (!lists->placementCellModels) return;
    ForEachInList<void>(lists->placementCells, [&](void* cell) {
      CollideWithModels(character, lists->placementCellModels(cell));
    });
  });
}
