// What the field view's picture depends on besides the camera and the overlays: which models
// are drawable and where the movable ones are. Two equal signatures mean the same models at the
// same places; a drawn model that plays an animation makes every frame new.
#pragma once

#include <cstdint>

struct FieldModelLists;

struct SceneSignature {
  uint64_t models = 0;    // hash of the drawn models, their drawable flags and transforms
  bool animated = false;  // a drawn model plays an animation: the picture changes every frame
};

// The caller holds lists->mutex. Characters count only while they are drawn (skeleton view).
SceneSignature ComputeSceneSignature(const FieldModelLists* lists, bool charactersDrawn);
