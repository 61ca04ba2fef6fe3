// The two models the field view has from the start: the walking character and the low-detail
// field, loaded on the user-interface thread before the frame thread starts.
#include <mutex>

#include "fieldview/character/CharacterStart.h"
#include "fieldview/character/WalkingCharacter.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/models/LoadPlacedModel.h"
#include "fieldview/models/PlacedModel.h"
#include "fieldview/view/VerolanthMainField.h"
#include "render/CommonDevice.h"

namespace {
constexpr char16_t kLowDetailPath[] = u"./model/main_field/field_low/field-low.mdl";
constexpr char16_t kLowDetailName[] = u"FIELD_LOW";
constexpr float kUnitScale[4] = {1, 1, 1, 1};
}  // namespace

// A new entry loaded from `path`; null (the entry destroyed) when it does not load.
PlacedModel* CVerolanthMainField::LoadStartModel(const char16_t* path, const char16_t* name,
                                                 bool animated) {
  PlacedModel* model = CreatePlacedModel();
  model->device = device_.get();
  if (!LoadPlacedModel(model, device_.get(), path, name, animated)) {
    DestroyPlacedModel(model);
    return nullptr;
  }
  return model;
}

void CVerolanthMainField::LoadStartModels() {
  if (!DeviceReady()) return;
  if (PlacedModel* character = LoadStartModel(kCharacterModelPath, kCharacterName, true)) {
    SetUpWalkingCharacter(character);
    std::lock_guard<std::mutex> lock(lists_->mutex);
    CursorListAppend(lists_->characters, character);
  }
  if (PlacedModel* field = LoadStartModel(kLowDetailPath, kLowDetailName, false)) {
    SetPlacedModelScale(field, kUnitScale);
    std::lock_guard<std::mutex> lock(lists_->mutex);
    CursorListAppend(lists_->lowDetailField, field);
  }
}
