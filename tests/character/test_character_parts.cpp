// The character's animations by name and its collisions with the models of the field lists.
#include <gtest/gtest.h>

#include <atomic>

#include "fieldview/character/CharacterAnimation.h"
#include "fieldview/character/CollideCharacters.h"
#include "model/GrowArray.h"
#include "render/GpuModel.h"
#include "tests/character/CharacterWorld.h"

namespace {

using character_test::CharacterWorld;
using character_test::Fixture;

// Checks how the character's animations are loaded, bound and chosen by name, and which models
// give it a floor when collisions run on their own. An animation's index follows the order of
// successful loads, and binding comes after them, before anything can be played. The collision
// tests place models, stand the character among them so that transforms are refreshed, then call
// CollideCharacters and read the floor result from the character.
constexpr character_test::Keys kUp{true, false, false, false};

int64_t GpuAnimationCount(const PlacedModel* model) {
  return GrowArrayCount(model->gpuModel->animations);
}

TEST(CharacterAnimation, NamesSelectTheAnimationsInLoadOrder) {
  CharacterWorld world;
  PlacedModel* c = world.character;
  EXPECT_TRUE(LoadCharacterAnimation(c, Fixture("walk.ani"), kWalkAnimation));
  // Another model's animation is refused and leaves no name behind.
  EXPECT_FALSE(LoadCharacterAnimation(c, Fixture("other.ani"), u"RUN"));
  EXPECT_TRUE(LoadCharacterAnimation(c, Fixture("stand.ani"), kStandAnimation));
  BindCharacterAnimations(c);
  ASSERT_EQ(GpuAnimationCount(c), 2);

  EXPECT_TRUE(PlayAnimation(c, kStandAnimation, kStandPlaybackSpeed));
  // The refused RUN took up no index, so STAND is 1, right after WALK at 0.
  EXPECT_EQ(c->gpuModel->currentAnimation, 1);
  EXPECT_FLOAT_EQ(c->gpuModel->playbackSpeed, 3.0f);
  EXPECT_TRUE(c->currentAnimation.Equals(u"STAND"));
  EXPECT_FALSE(PlayAnimation(c, u"RUN", 1));
  EXPECT_FALSE(PlayAnimation(c, u"walk", 1));  // names compare exactly

  // Up starts the walk once; letting go starts the stand.
  world.Frame(kUp);
  EXPECT_TRUE(c->currentAnimation.Equals(u"WALK"));
  EXPECT_EQ(c->gpuModel->currentAnimation, 0);
  EXPECT_FLOAT_EQ(c->gpuModel->playbackSpeed, 10.0f);
  world.Frame();
  EXPECT_TRUE(c->currentAnimation.Equals(u"STAND"));

  // A model that is not ready refuses to play even an animation it has loaded.
  c->ready.store(0);
  EXPECT_FALSE(PlayAnimation(c, kWalkAnimation, kWalkPlaybackSpeed));
}

TEST(CollideCharacters, SkipsTheMoversNameModelsNotReadyAndThoseOutOfCollisions) {
  struct Case {
    const char* what;
    const char16_t* name;
    bool ready, collides, floor;
  } const cases[] = {
      {"an ordinary model", u"deck", true, true, true},
      {"named like the character", u"SKELTON", true, true, false},
      {"not ready", u"deck", false, true, false},
      {"out of collisions", u"deck", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CharacterWorld world;
    PlacedModel* deck = world.Place("deck.mdl", c.name);  // height 16 from x = 20 to 40
    deck->ready.store(c.ready ? 1 : 0);
    deck->collides = c.collides ? 1 : 0;
    // The character stands at height 8, below the deck's 16, within its x range of 20 to 40.
    world.StandAt(28, 5, 8);
    CollideCharacters(world.Lists());
    EXPECT_EQ(world.character->floorHit, c.floor ? 1 : 0);
    if (c.floor) {
      EXPECT_FLOAT_EQ(world.character->floorHeight, 16);
    }
  }
}

TEST(CollideCharacters, APlacementCellRunAfterThePlacedModelsReplacesTheirFloor) {
  CharacterWorld world;
  world.Place("deck.mdl");  // 16
  CursorList* cellModels = CursorListCreate();
  PlacedModel* lower = CreatePlacedModel();
  ASSERT_TRUE(LoadPlacedModel(lower, nullptr, Fixture("ground.mdl"), u"cell_ground", false));
  CursorListAppend(cellModels, lower);
  // The cell is just an address to fill the list: the callback below ignores its argument and
  // returns the same models for any cell.
  int cell = 0;
  CursorListAppend(world.Lists()->placementCells, &cell);
  world.Lists()->placementCellModels = [cellModels](void*) { return cellModels; };

  world.StandAt(28, 5, 8);
  CollideCharacters(world.Lists());
  EXPECT_EQ(world.character->floorHit, 1);
  // Both floors lie at this spot. The cell's models are handled later, so their 10 replaces the
  // deck's 16 although it is lower.
  EXPECT_FLOAT_EQ(world.character->floorHeight, 10);

  // The list holds the address of a local variable, so it is emptied before that variable goes
  // away. The cell's model and its list were made here and are destroyed here.
  CursorListClear(world.Lists()->placementCells);
  DestroyPlacedModel(lower);
  CursorListDestroy(cellModels);
}

}  // namespace
