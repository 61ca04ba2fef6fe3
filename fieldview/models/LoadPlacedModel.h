// LoadPlacedModel: loads one part of a field model entry - the model through the suffix rule of
// the model loading pipeline, its first transform update, and its collider (read from the file
// the model names, bound to the new GPU model and refreshed once) - and marks the entry ready.
#pragma once

#include <string_view>

class CCommonDevice;
struct PlacedModel;

// Longest model path and name the entry takes; longer ones are cut.
inline constexpr size_t kPlacedModelTextLimit = 1023;

// False, creating nothing, for a missing path, one shorter than five characters, or one that
// ends in neither ".mdl" nor ".dae" (lower case only). Otherwise true: the entry has one more
// part (a missing or unreadable file gives an empty model, a missing collider file an empty
// collider), its name is `name`, and `ready` is set last.
bool LoadPlacedModel(PlacedModel* entry, CCommonDevice* device, std::u16string_view path,
                     std::u16string_view name, bool animated);
