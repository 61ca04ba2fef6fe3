// A small world for the walking character without a device: the character and the models
// around it are loaded through the field view's loading pipeline from the fixture files of
// tests/fixtures/character (a capsule walker, a flat ground cell at height 10, walls, a deck).
// Their GPU models have no GPU objects; transforms and colliders work as in the tool.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fieldview/character/CharacterCamera.h"
#include "fieldview/character/CharacterKeys.h"
#include "fieldview/character/CharacterStep.h"
#include "fieldview/character/WalkingCharacter.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/LoadPlacedModel.h"
#include "fieldview/models/PlacedModel.h"
#include "model/CursorList.h"
#include "render/camera/Camera.h"

namespace character_test {

inline std::u16string Fixture(const std::string& name) {
  const std::string path = std::string(MG_TEST_FIXTURES) + "/character/" + name;
  return std::u16string(path.begin(), path.end());
}

// The arrow keys held in one frame.
struct Keys {
  bool up = false, left = false, right = false, down = false;
};

class CharacterWorld {
 public:
  CharacterWorld() : lists_(CreateFieldModelLists(nullptr)) {
    InitializeCamera(&camera);
    character = CreatePlacedModel();
    EXPECT_TRUE(LoadPlacedModel(character, nullptr, Fixture("walker.mdl"), kCharacterName, true));
    CursorListAppend(lists_->characters, character);
  }
  ~CharacterWorld() { DestroyFieldModelLists(lists_); }
  CharacterWorld(const CharacterWorld&) = delete;
  CharacterWorld& operator=(const CharacterWorld&) = delete;

  FieldModelLists* Lists() { return lists_; }
  CharacterSurroundings Surroundings() {
    return {lists_, &camera, &focusPoint, &characterLastPosition};
  }

  // The flat ground cell at height 10 over -500..500.
  void AddGround() { Load(lists_->fieldCells, "ground.mdl", u"Field14-13"); }
  // A placed model from a fixture file ("wall.mdl", "oblique_wall.mdl", "deck.mdl").
  PlacedModel* Place(const std::string& file, const char16_t* name = u"placed") {
    return Load(lists_->placedModels, file, name);
  }

  // The character standing at (x, y, z) as the unchecked viewpoint leaves it.
  void StandAt(float x, float y, float z) {
    focusPoint = {x, y, z, 0};
    StandCharacterAtFocus(Surroundings(), character);
    RefreshTransforms(lists_, nullptr);
  }

  // One frame with the skeleton viewpoint on, in the frame loop's order: keys, the character's
  // step, the focus point following it, the transform pass, the camera.
  void Frame(Keys keys = {}) {
    uint8_t state[256] = {};
    if (keys.up) state[kKeyUp] = 0x80;
    if (keys.left) state[kKeyLeft] = 0x80;
    if (keys.right) state[kKeyRight] = 0x80;
    if (keys.down) state[kKeyDown] = 0x80;
    CharacterKeys(character, &walk, state);
    CharacterStep(Surroundings(), character, &walk);
    const CharacterPosition p = CharacterPositionOf(character);
    focusPoint = {p.x, p.y, p.z, 0};
    RefreshTransforms(lists_, nullptr);
    CharacterCamera(Surroundings(), character, &walk);
  }
  void Frames(int count, Keys keys = {}) {
    for (int i = 0; i < count; ++i) Frame(keys);
  }
  CharacterPosition Position() const { return CharacterPositionOf(character); }

  PlacedModel* character;
  CharacterWalk walk{};
  Camera camera;
  Float4 focusPoint{};
  Float4 characterLastPosition{};

 private:
  PlacedModel* Load(CursorList* list, const std::string& file, const char16_t* name) {
    PlacedModel* entry = CreatePlacedModel();
    EXPECT_TRUE(LoadPlacedModel(entry, nullptr, Fixture(file), name, false));
    CursorListAppend(list, entry);
    return entry;
  }

  FieldModelLists* lists_;
};

}  // namespace character_test
