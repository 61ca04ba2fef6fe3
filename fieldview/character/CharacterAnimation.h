// The character's animations: loading an animation file into every part of the character under
// a name, and starting an animation by that name. Each part keeps a list of names; position j
// of that list is the animation read j-th into the part, and the same index selects the
// animation on the part's GPU model.
#pragma once

#include <string_view>

#include "platform/Warnings.h"

struct PlacedModel;

// For every part whose animation slot is empty, in order: reads the animation file at `path`
// into the part's model data and appends `name` to the part's names. A part whose read fails
// (missing file, another model's animation) gets neither. False without a character or when no
// part read the file. The caller hands the animations to the GPU models afterwards
// (BindCharacterAnimations).
bool LoadCharacterAnimation(PlacedModel* character, std::u16string_view path,
                            std::u16string_view name, WarningSink* warnings = nullptr);

// Hands every part's animations to its GPU model, so that the name indices select them there.
void BindCharacterAnimations(PlacedModel* character);

// Starts the animation named `name` (exact comparison) on the first part that has it, at
// `speed`, and records it as the character's current animation. False when the character is
// absent or not ready, or no part has the name.
bool PlayAnimation(PlacedModel* character, std::u16string_view name, float speed);
