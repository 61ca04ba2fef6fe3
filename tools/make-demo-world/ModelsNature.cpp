// Trees, pines and rocks. Sizes are set against the 18-unit walking character: a broadleaf tree
// about 40 units tall, a pine about 48, a rock about 8.
#include "tools/make-demo-world/Models.h"

namespace demo {

namespace {

// Builds the plans for the tree, the rock and the pine, which differ between levels only in
// geometry. Each maker turns the level into a quality, uses it to choose side counts and optional
// parts, and appends solids to that level's mesh. The material number given to a style is a
// position in that level's material list, so the two must be changed together. Tree and rock add
// one simple collision shape shared by their levels; the pine has none.
Style With(int material, V4 color, double uvScale) {
  Style s;
  s.material = material;
  s.color = color;
  s.uvScale = uvScale;
  return s;
}

}  // namespace

FamilyPlan TreeFamily(bool small) {
  FamilyPlan plan;
  plan.folder = "nature/tree";
  plan.id = "tree";
  plan.listNumber = 1;
  plan.textures = {{"bark.png", TextureKind::kBark}, {"leaves.png", TextureKind::kLeaves}};
  const int levels = 3;
  for (int l = 0; l < levels; ++l) {
    int q = Quality(l, levels, small);
    int sides = Sides(q);
    Level level;
    level.text.materials = {MakeMaterial("bark", "bark.png", {0.62, 0.50, 0.38, 1}),
                            MakeMaterial("leaves", "leaves.png", {0.75, 0.95, 0.60, 1})};
    Mesh& m = level.text.mesh;
    Style bark = With(0, {1, 1, 1, 1}, 6);
    Style leaves = With(1, {1, 1, 1, 1}, 8);
    // The trunk has no caps: its foot is sunk half a unit below zero, and its top at 24 ends
    // inside the main crown, which spans 20 to 40 before jitter.
    AddCylinder(&m, bark, {0, 0, -0.5}, {0, 0, 24}, 2.2, 1.3, sides, false);
    if (q > 0) {
      // Branches start on the trunk's axis and end inside the foliage, so their open ends stay
      // hidden. Qualities 1 and 2 give them 6 and 8 sides.
      AddCylinder(&m, bark, {0, 0, 17}, {5, 2, 25}, 0.8, 0.4, sides / 2 + 2, false);
      AddCylinder(&m, bark, {0, 0, 19}, {-4.5, -2.5, 27}, 0.8, 0.4, sides / 2 + 2, false);
      AddCylinder(&m, bark, {0, 0, 21}, {1, -5, 29}, 0.7, 0.35, sides / 2 + 2, false);
    }
    struct Blob {
      V3 c, r;
      double tint;
    };
    // The crown has one blob at quality 0, three at 1 and four at 2. The large one comes first and
    // is present in each level, keeping the outline similar.
    std::vector<Blob> blobs = {{{0, 0, 30}, {12, 12, 10}, 1.0}};
    if (q > 0) {
      blobs.push_back({{7, 3, 25}, {8, 8, 6.5}, 0.9});
      blobs.push_back({{-6.5, -3, 27}, {8, 8, 6.5}, 0.95});
    }
    if (q > 1) blobs.push_back({{2, -6.5, 34}, {7, 7, 6}, 1.05});
    // The seed restarts at 11 for each level, so a given blob keeps the same seed at whatever
    // detail it is drawn.
    std::uint64_t seed = 11;
    for (const auto& b : blobs) {
      Style s = leaves;
      s.color = {b.tint, b.tint, b.tint, 1};
      AddEllipsoid(&m, s, b.c, b.r, sides + 2, sides / 2 + 2, 0.25, seed++);
    }
    plan.levels.push_back(level);
  }
  // The capsule has the radius of the trunk's foot and leaves the crown without collision.
  ColliderShape trunk;
  trunk.kind = ColliderShape::kCapsule;
  trunk.id = "trunk";
  trunk.a = {0, 0, 1};
  trunk.b = {0, 0, 22};
  trunk.radius = 2.2;
  plan.collider = {trunk};
  return plan;
}

FamilyPlan RockFamily(bool small) {
  FamilyPlan plan;
  plan.folder = "nature/rock";
  plan.id = "rock";
  plan.listNumber = 2;
  plan.textures = {{"rock.png", TextureKind::kRock}};
  const int levels = 3;
  for (int l = 0; l < levels; ++l) {
    int q = Quality(l, levels, small);
    Level level;
    level.text.materials = {MakeMaterial("rock", "rock.png", {0.92, 0.90, 0.86, 1})};
    Style s = With(0, {1, 1, 1, 1}, 6);
    // Quality 2 gives 12 sides and 8 rings, quality 0 gives 6 and 4. The fixed seed makes the rock
    // repeatable between runs.
    AddEllipsoid(&level.text.mesh, s, {0, 0, 2.5}, {7, 5.5, 5.5}, 6 + 3 * q, 4 + 2 * q, 0.3, 77);
    if (q > 0)
      AddEllipsoid(&level.text.mesh, s, {5, 3, 1}, {3, 2.5, 2.5}, 5 + 2 * q, 3 + q, 0.3, 78);
    plan.levels.push_back(level);
  }
  // One sphere stands in for the main stone, its radius of 6.5 lying between the stone's radii of
  // 7 and 5.5.
  ColliderShape sphere;
  sphere.kind = ColliderShape::kSphere;
  sphere.id = "boulder";
  sphere.a = {0, 0, 3};
  sphere.radius = 6.5;
  plan.collider = {sphere};
  return plan;
}

FamilyPlan PineFamily(bool small) {
  FamilyPlan plan;
  plan.folder = "nature/pine";
  plan.id = "pine";
  plan.listNumber = 1;
  plan.textures = {{"bark.png", TextureKind::kBark}, {"needles.png", TextureKind::kNeedles}};
  const int levels = 2;
  for (int l = 0; l < levels; ++l) {
    int q = Quality(l, levels, small);
    int sides = Sides(q);
    Level level;
    level.collada = true;
    level.colladaModel.materials = {
        MakeMaterial("pine_bark", "bark.png", {0.45, 0.33, 0.24, 1}),
        MakeMaterial("pine_needles", "needles.png", {0.22, 0.42, 0.25, 1})};
    Mesh& m = level.colladaModel.mesh;
    AddCylinder(&m, With(0, {1, 1, 1, 1}, 6), {0, 0, -0.5}, {0, 0, 14}, 1.5, 1.0, sides, false);
    int tiers = q > 0 ? 4 : 2;
    for (int t = 0; t < tiers; ++t) {
      // The cast keeps this a fraction; integer division would give 0 for each tier and stack them
      // all at the bottom.
      double f = static_cast<double>(t) / tiers;
      // Tiers overlap: with four, they start 8 units apart and are 16 tall. The last has f = 0.75
      // and runs from 32 to 48 with a base radius of about 5.
      double z0 = 8 + f * 32, z1 = z0 + 40.0 / tiers + 6;
      double r = 11.5 * (1 - 0.75 * f);
      double k = 0.85 + 0.05 * t;
      // The cap closes the broad underside of the cone, which can be seen from the ground. The
      // trunk's open top at 14 lies inside the lowest tier.
      AddCylinder(&m, With(1, {k, k, k, 1}, 8), {0, 0, z0}, {0, 0, z1}, r, 0.3, sides + 2, true);
    }
    plan.levels.push_back(level);
  }
  return plan;
}

}  // namespace demo
