// The character's animations; see CharacterAnimation.h.
#include "fieldview/character/CharacterAnimation.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <type_traits>

#include "fieldview/models/PlacedModel.h"
#include "model/AnimationReader.h"
#include "model/CursorList.h"
#include "model/GrowArray.h"
#include "platform/FixedText.h"
#include "render/AnimationPlayback.h"
#include "render/GpuModel.h"

namespace {

// One entry of a part's name list: up to 511 UTF-16 units and a terminator, held by value.
struct AnimationName {
  char16_t units[512];

  void Assign(std::u16string_view text) {
    // A text of 512 or more units is cut to 511, which leaves the last unit for the terminator:
    // 600 units give length 511, and only units[511] is then filled with zero.
    const std::size_t length = std::min<std::size_t>(text.size(), std::size(units) - 1);
    std::copy_n(text.begin(), length, units);
    // The whole tail is cleared, not just one unit, so the bytes copied into a name list are all
    // defined and nothing of a longer earlier name remains: "WALK" over "STAND" reads back as
    // "WALK", not "WALKD".
    std::fill(units + length, std::end(units), u'\0');
  }
  // The stored name ends at its first zero unit. A name that was cut on entry therefore does not
  // equal the longer text it came from.
  bool Equals(std::u16string_view other) const { return std::u16string_view(units) == other; }
};
static_assert(sizeof(AnimationName) == 1024, "animation names are 1024-byte entries");
static_assert(std::is_trivially_copyable_v<AnimationName>, "the name lists copy entries bytewise");

// The name list of part `part` (from 0), or null.
GrowArray* NamesOfPart(const PlacedModel* character, int64_t part) {
  GrowArray** names = GrowArrayGet<GrowArray*>(character->animationNames, part);
  return names != nullptr ? *names : nullptr;
}

bool SlotIsEmpty(const PlacedModel* character, int64_t part) {
  void** slot = GrowArrayGet<void*>(character->partSlots, part);
  // A part with no slot entry counts as occupied, so loading passes over it.
  return slot != nullptr && *slot == nullptr;
}

}  // namespace

bool LoadCharacterAnimation(PlacedModel* character, std::u16string_view path,
                            std::u16string_view name, WarningSink* warnings) {
  if (character == nullptr) return false;
  bool loaded = false;
  for (int32_t position = 1; position <= character->modelDataList->count; ++position) {
    auto* data = static_cast<ModelData*>(CursorListAt(character->modelDataList, position));
    // The cursor lists count from 1 and the grow arrays from 0, so position 1 goes with part 0.
    const int64_t part = position - 1;
    GrowArray* names = NamesOfPart(character, part);
    if (data == nullptr || names == nullptr || !SlotIsEmpty(character, part)) continue;
    // A name without its animation would shift every later name onto the wrong animation.
    if (!ReadAnimationFile(data, path, warnings)) continue;
    AnimationName entry{};
    entry.Assign(name);
    GrowArrayPush(names, entry);
    // One part that read the file is enough for true; the result does not say that every part has
    // the animation.
    loaded = true;
  }
  return loaded;
}

void BindCharacterAnimations(PlacedModel* character) {
  if (character == nullptr) return;
  const int32_t parts = character->modelDataList->count;
  for (int32_t position = 1; position <= parts; ++position) {
    auto* data = static_cast<ModelData*>(CursorListAt(character->modelDataList, position));
    auto* gpu = static_cast<GpuModel*>(CursorListAt(character->gpuModelList, position));
    if (data != nullptr && gpu != nullptr) BindAnimations(gpu, data);
  }
}

bool PlayAnimation(PlacedModel* character, std::u16string_view name, float speed) {
  // The acquire load keeps the list reads below from being moved ahead of the readiness test.
  if (character == nullptr || character->ready.load(std::memory_order_acquire) == 0) return false;
  for (int32_t position = 1; position <= character->gpuModelList->count; ++position) {
    GrowArray* names = NamesOfPart(character, position - 1);
    for (int64_t j = 0; j < GrowArrayCount(names); ++j) {
      // The lowest index wins when a part holds the same name twice.
      if (!GrowArrayGet<AnimationName>(names, j)->Equals(name)) continue;
      // The name is recorded before the GPU model is looked up, so a part without one still makes
      // this the current animation and returns true. Later parts are not switched, even if they
      // have the name.
      character->currentAnimation.Assign(name);
      auto* gpu = static_cast<GpuModel*>(CursorListAt(character->gpuModelList, position));
      if (gpu != nullptr) SwitchAnimation(gpu, static_cast<int32_t>(j), speed);
      return true;
    }
  }
  return false;
}
