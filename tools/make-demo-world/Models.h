// The placeable models: families of models with two or three levels of detail (level 0 the
// most detailed), each with its model definition file, collider and textures, in a few folders
// under "model/". Most are text models; the pine, the well and the windmill are COLLADA documents,
// the windmill skinned and animated. A COLLADA material holds either a colour or a texture, so a
// textured one imports with a zero diffuse colour and draws its texture as it is: the textures of
// the COLLADA models carry their own colours, and their vertex colours only shade them.
#pragma once

#include <string>
#include <vector>

#include "tools/make-demo-world/DemoWorld.h"
#include "tools/make-demo-world/ModelFiles.h"
#include "tools/make-demo-world/Textures.h"

namespace demo {

// What the placement files need to know of a family.
struct Family {
  std::string id;                  // model identifier of level 0
  std::string definition;          // "./model/.../id.mdf"
  std::vector<std::string> paths;  // one model path per level, "./model/..."
  std::vector<int> animated;       // ANIMATED of each level
  int shader = 1;
  int listNumber = 0;
};

// One level of a family as built by a family's maker.
struct Level {
  bool collada = false;
  TextModel text;             // when !collada
  ColladaModel colladaModel;  // when collada
  bool animated = false;
};

struct FamilyPlan {
  std::string folder;  // under "model/", e.g. "nature/tree"
  std::string id;
  int listNumber = 0;
  std::vector<Level> levels;
  std::vector<ColliderShape> collider;  // empty for none (COLLADA models carry no collider)
  std::vector<std::pair<std::string, TextureKind>> textures;
};

// Quality of level `level` of `levels`: 2 for level 0, down to 0 for the last; 0 when small.
int Quality(int level, int levels, bool small);
// Sides of a round solid at a quality.
int Sides(int quality);

// Builders of each family; `small` builds every level at the simplest quality.
FamilyPlan TreeFamily(bool small);
FamilyPlan RockFamily(bool small);
FamilyPlan PineFamily(bool small);
FamilyPlan HouseFamily(bool small);
FamilyPlan FenceFamily(bool small);
FamilyPlan LampFamily(bool small);
FamilyPlan BarrelFamily(bool small);
FamilyPlan CrateFamily(bool small);
FamilyPlan SignpostFamily(bool small);
FamilyPlan BridgeFamily(bool small);
FamilyPlan WellFamily(bool small);
FamilyPlan WindmillFamily(bool small);

// Writes every family under `root`; fills `families` in a fixed order.
bool WriteModels(const std::string& root, const WorldOptions& options,
                 std::vector<Family>* families, std::string* error);

// Collider mesh of the vertical sides of the box lo-hi grown by `grow` on x and y: what the
// walking character bumps into (its capsule has no radius against meshes).
void AddWallSides(Mesh* mesh, V3 lo, V3 hi, double grow, const Mat4& transform = Mat4());

// Material with a texture and a colour.
Material MakeMaterial(const std::string& name, const std::string& texture, V4 diffuse);

}  // namespace demo
