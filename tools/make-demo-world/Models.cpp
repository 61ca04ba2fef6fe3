// Writing the model families: model files per level, the shared collider, the textures and the
// model definition file.
#include "tools/make-demo-world/Models.h"

namespace demo {

// Drives the model output: each family maker returns a plan, and the plan is written as one file
// per level, an optional collider, the textures and a definition file. Paths and animation flags
// gathered while the levels are written feed the definition, which is why it comes last. The first
// failed write ends the run with a message, leaving earlier files in place. The small helpers at
// the top are shared by the makers for detail levels, materials and collision walls.
int Quality(int level, int levels, bool small) {
  // A single level would divide by zero below, so it gets the simplest quality, as small worlds
  // do.
  if (small || levels <= 1) return 0;
  // Three levels give 2, 1, 0 and two levels give 2, 0. Multiplying before dividing keeps the
  // middle step from being lost to integer division.
  return (levels - 1 - level) * 2 / (levels - 1);
}

int Sides(int quality) {
  static const int kSides[] = {5, 8, 12};
  // Qualities outside 0 to 2 are clamped, so the table is never read out of range.
  return kSides[quality < 0 ? 0 : (quality > 2 ? 2 : quality)];
}

Material MakeMaterial(const std::string& name, const std::string& texture, V4 diffuse) {
  Material m;
  m.name = name;
  m.texture = texture;
  m.diffuse = diffuse;
  // Ambient is 40 percent of the diffuse colour, with alpha fixed at 1 whatever the diffuse alpha
  // is.
  m.ambient = {diffuse.x * 0.4, diffuse.y * 0.4, diffuse.z * 0.4, 1};
  return m;
}

// The four quads are one-sided and wound to face outwards. Growth applies to x and y only: a box
// from -5 to 5 grown by 1 spans -6 to 6 at unchanged height.
void AddWallSides(Mesh* mesh, V3 lo, V3 hi, double grow, const Mat4& transform) {
  Style s;
  s.transform = transform;
  V3 a{lo.x - grow, lo.y - grow, lo.z}, b{hi.x + grow, hi.y + grow, hi.z};
  AddQuad(mesh, s, {a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, a.y, b.z}, {a.x, a.y, b.z}, false);
  AddQuad(mesh, s, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {b.x, b.y, b.z}, {b.x, a.y, b.z}, false);
  AddQuad(mesh, s, {b.x, b.y, a.z}, {a.x, b.y, a.z}, {a.x, b.y, b.z}, {b.x, b.y, b.z}, false);
  AddQuad(mesh, s, {a.x, b.y, a.z}, {a.x, a.y, a.z}, {a.x, a.y, b.z}, {a.x, b.y, b.z}, false);
}

namespace {

// Indexed by level, so its three entries match the limit of three in WriteFamily.
const char* kLevelSuffix[] = {"", "_lod1", "_lod2"};

std::string DefinitionText(const FamilyPlan& plan, const Family& family) {
  std::string out;
  for (std::size_t l = 0; l < family.paths.size(); ++l) {
    out += "LOD: ";
    AppendInt(&out, static_cast<long long>(l));
    out += "\nSHADER: ";
    AppendInt(&out, family.shader);
    out += "\nLIST_NUMBER: ";
    AppendInt(&out, plan.listNumber);
    out += "\nANIMATED: ";
    AppendInt(&out, family.animated[l]);
    out += "\nPATH: " + family.paths[l] + "\n";
  }
  return out;
}

// The plan is a copy, so filling in names and the collider path below leaves the caller's plan
// alone.
bool WriteFamily(const std::string& root, const WorldOptions& options, FamilyPlan plan,
                 Family* family, std::string* error) {
  const std::string folder = root + "/model/" + plan.folder;
  const std::string rel = "./model/" + plan.folder + "/";
  family->id = plan.id;
  family->definition = rel + plan.id + ".mdf";
  family->listNumber = plan.listNumber;
  family->shader = 1;
  const std::string colliderFile = plan.id + ".col";
  for (std::size_t l = 0; l < plan.levels.size() && l < 3; ++l) {
    Level& level = plan.levels[l];
    std::string base = plan.id + kLevelSuffix[l];
    std::string file = base + (level.collada ? ".dae" : ".mdl");
    std::string text;
    if (level.collada) {
      level.colladaModel.name = base;
      text = ColladaText(level.colladaModel);
    } else {
      // Text levels all carry the family id, which the collider file repeats, while COLLADA levels
      // are named after their own file.
      level.text.modelId = plan.id;
      if (!plan.collider.empty()) level.text.colliderFile = colliderFile;
      text = TextModelText(level.text);
    }
    if (!WriteWholeFile(folder + "/" + file, text)) {
      *error = "cannot write " + folder + "/" + file;
      return false;
    }
    // Both lists grow together and only after a successful write, since DefinitionText reads them
    // with one index.
    family->paths.push_back(rel + file);
    family->animated.push_back(level.animated ? 1 : 0);
  }
  if (!plan.collider.empty() &&
      !WriteWholeFile(folder + "/" + colliderFile, ColliderText(plan.id, plan.collider, 3))) {
    *error = "cannot write the collider of " + plan.id;
    return false;
  }
  const int size = options.small ? 16 : 64;
  // Seeds run from seed + 100 upwards in list order, so reordering a family's textures changes the
  // seed each one gets.
  std::uint64_t salt = 0;
  for (const auto& [file, kind] : plan.textures) {
    if (!WriteTexture(folder + "/" + file, kind, size, options.seed + 100 + salt++)) {
      *error = "cannot write " + folder + "/" + file;
      return false;
    }
  }
  if (!WriteWholeFile(folder + "/" + plan.id + ".mdf", DefinitionText(plan, *family))) {
    *error = "cannot write the definition of " + plan.id;
    return false;
  }
  return true;
}

}  // namespace

bool WriteModels(const std::string& root, const WorldOptions& options,
                 std::vector<Family>* families, std::string* error) {
  bool small = options.small;
  // This order is the order of `families`, so moving an entry changes the result for callers that
  // index it.
  FamilyPlan (*makers[])(bool) = {TreeFamily,     PineFamily,   RockFamily,   HouseFamily,
                                  FenceFamily,    LampFamily,   BarrelFamily, CrateFamily,
                                  SignpostFamily, BridgeFamily, WellFamily,   WindmillFamily};
  for (auto maker : makers) {
    // A fresh record for each maker is needed because WriteFamily appends to its lists.
    Family family;
    if (!WriteFamily(root, options, maker(small), &family, error)) return false;
    families->push_back(family);
  }
  return true;
}

}  // namespace demo
