// Images the tool decodes: the textures models name (an image that does not decode stops the
// tool with its missing-texture message when the model loads) and the shell's pictures under
// "./pict/" (a missing one leaves its button, check box or icon without a picture).
#pragma once

#include <string>
#include <vector>

#include "tools/validate-world/ModelCheck.h"
#include "tools/validate-world/Problem.h"
#include "tools/validate-world/World.h"

// The uses of one texture file, sorted by model file.
struct TextureGroup {
  std::string display;  // the texture file as reports show it
  std::vector<TextureUse> uses;
};

// Groups the uses by texture file (in file order).
std::vector<TextureGroup> GroupTextures(const World& world, std::vector<TextureUse> uses);

// Decodes the texture once; a failure is reported at the first model that names it.
Problems CheckTexture(const World& world, const TextureGroup& group);

// The pictures the shell loads, with what each one is for.
struct ShellPicture {
  std::u16string_view path;
  const char* use;  // what draws without it ("the close button draws")
};
const std::vector<ShellPicture>& ShellPictures();

Problems CheckPicture(const World& world, const ShellPicture& picture);
