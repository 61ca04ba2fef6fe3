// The walking character's start-up, once its model has loaded (UI thread, before the frame
// thread starts): its two animations, its size and place, and the standing animation. Paths
// are relative to the working directory, the game's data folder.
#pragma once

#include <string_view>

#include "platform/Warnings.h"

struct PlacedModel;

inline constexpr char16_t kCharacterModelPath[] = u"./model/character/skelton/skelton.mdl";
inline constexpr std::u16string_view kWalkAnimationPath = u"./model/character/skelton/walk.ani";
inline constexpr std::u16string_view kStandAnimationPath = u"./model/character/skelton/stand.ani";

// Loads "WALK" and then "STAND" into every part, hands the animations to the GPU models, scales
// every part by 0.4 on all four components, puts it at the origin and starts "STAND". A missing
// animation file leaves that name out; PlayAnimation then finds nothing for it.
void SetUpWalkingCharacter(PlacedModel* character, WarningSink* warnings = nullptr);
