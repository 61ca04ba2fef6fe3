// Larger structures: a footbridge the character can walk over, a well and a windmill whose
// sails turn (a skinned, animated COLLADA document).
#include "tools/make-demo-world/Models.h"

namespace demo {

namespace {

// Builds the plans for the bridge, the well and the windmill out of boxes, cylinders and quads.
// The bridge is a text model with a separately built walking surface, while the other two are
// COLLADA models without a collider. Shared constants tie parts together: the bridge's drawn ramps
// and its collision ramps use the same edges, and the windmill's sails and their joint use the
// same hub position. Only the windmill's first level has bones and a track; its second level is
// the same kind of mesh standing still.
Style With(int material, double uvScale, V4 color = {1, 1, 1, 1}) {
  Style s;
  s.material = material;
  s.uvScale = uvScale;
  s.color = color;
  return s;
}

// Bridge: deck along x from -30 to 30 at height 6, ramps down to the ground out to +-45.
constexpr double kDeckHalf = 30, kRampEnd = 45, kDeckTop = 6, kDeckWidth = 8, kRail = 8;
// Height of the ramp's outer edge, slightly above zero. The drawn ramp and the collider both use
// it, so the visible and the walkable slope agree.
constexpr double kRampFoot = 0.2;

}  // namespace

FamilyPlan BridgeFamily(bool small) {
  FamilyPlan plan;
  plan.folder = "village/bridge";
  plan.id = "bridge";
  plan.listNumber = 6;
  plan.textures = {{"wood.png", TextureKind::kWood}};
  const int levels = 2;
  for (int l = 0; l < levels; ++l) {
    int q = Quality(l, levels, small);
    Level level;
    level.text.materials = {MakeMaterial("planks", "wood.png", {0.70, 0.55, 0.38, 1}),
                            MakeMaterial("beams", "wood.png", {0.50, 0.38, 0.27, 1})};
    Mesh& m = level.text.mesh;
    Style planks = With(0, 8), beams = With(1, 6);
    const double w = kDeckWidth;
    AddBox(&m, planks, {-kDeckHalf, -w, kDeckTop - 1}, {kDeckHalf, w, kDeckTop});
    // One pass per end of the bridge, with the sign mirroring the x coordinates from 30 and 45 to
    // -30 and -45.
    for (int side = -1; side <= 1; side += 2) {
      double x0 = side * kDeckHalf, x1 = side * kRampEnd;
      // Ramp top and its two side faces.
      V3 a{x0, -w, kDeckTop}, b{x1, -w, kRampFoot}, c{x1, w, kRampFoot}, d{x0, w, kDeckTop};
      // Mirroring reverses the winding, so the corners are given in the opposite order on the
      // negative side to keep the first face pointing up.
      if (side > 0) {
        AddQuad(&m, planks, a, b, c, d, true);
      } else {
        AddQuad(&m, planks, d, c, b, a, true);
      }
      // The side faces taper from the deck's full thickness to half a unit at the foot, their
      // lower edge ending at -0.3, below ground level.
      AddQuad(&m, beams, {x0, -w, kDeckTop - 1}, {x1, -w, kRampFoot - 0.5}, b, a, true);
      AddQuad(&m, beams, {x0, w, kDeckTop - 1}, {x1, w, kRampFoot - 0.5}, c, d, true);
    }
    // Railings: posts and a hand rail on both sides of the deck.
    for (double y : {-w + 0.5, w - 0.5}) {
      AddBox(&m, beams, {-kDeckHalf, y - 0.4, kDeckTop + kRail - 1},
             {kDeckHalf, y + 0.4, kDeckTop + kRail});
      // Spacing of 10 gives seven posts and spacing of 30 gives three, both including the two
      // ends. The small margin keeps rounding from dropping the last post.
      for (double x = -kDeckHalf; x <= kDeckHalf + 0.01; x += (q > 0 ? 10 : 30)) {
        AddBox(&m, beams, {x - 0.5, y - 0.5, kDeckTop}, {x + 0.5, y + 0.5, kDeckTop + kRail});
      }
      if (q > 0)
        AddBox(&m, beams, {-kDeckHalf, y - 0.3, kDeckTop + 3},
               {kDeckHalf, y + 0.3, kDeckTop + 3.8});
    }
    // Piers standing in the ditch.
    for (double x : {-12.0, 12.0}) {
      // Piers reach from -6 up to the underside of the deck at 5, and stand one unit inside its
      // edges.
      AddBox(&m, beams, {x - 1, -w + 1, -6}, {x + 1, -w + 3, kDeckTop - 1});
      AddBox(&m, beams, {x - 1, w - 3, -6}, {x + 1, w - 1, kDeckTop - 1});
    }
    plan.levels.push_back(level);
  }
  // Collider: the deck and the ramps to walk on, and the railings to bump into.
  Mesh c;
  // The collider is built once, outside the level loop, so what the character walks on does not
  // change with detail. The style's material does not matter, because MeshCollider merges all
  // triangle lists.
  Style s;
  const double w = kDeckWidth;
  // Deck and ramps are one-sided and wound to face up. Neighbouring quads share the same edge
  // coordinates, leaving no step between them.
  AddQuad(&c, s, {-kDeckHalf, -w, kDeckTop}, {kDeckHalf, -w, kDeckTop}, {kDeckHalf, w, kDeckTop},
          {-kDeckHalf, w, kDeckTop}, false);
  AddQuad(&c, s, {kDeckHalf, -w, kDeckTop}, {kRampEnd, -w, kRampFoot}, {kRampEnd, w, kRampFoot},
          {kDeckHalf, w, kDeckTop}, false);
  AddQuad(&c, s, {-kRampEnd, -w, kRampFoot}, {-kDeckHalf, -w, kDeckTop}, {-kDeckHalf, w, kDeckTop},
          {-kRampEnd, w, kRampFoot}, false);
  // The collision railings stand at y = -6 and 6, well inside the drawn ones at -7.5 and 7.5. The
  // character's capsule has no radius against meshes, so this distance is what keeps the body out
  // of the rails. They are two-sided, facing both the deck and the outside.
  for (double y : {-w + 2.0, w - 2.0}) {
    AddQuad(&c, s, {-kDeckHalf, y, kDeckTop}, {kDeckHalf, y, kDeckTop},
            {kDeckHalf, y, kDeckTop + kRail}, {-kDeckHalf, y, kDeckTop + kRail}, true);
  }
  plan.collider = {MeshCollider("deck", c)};
  return plan;
}

FamilyPlan WellFamily(bool small) {
  FamilyPlan plan;
  plan.folder = "village/well";
  plan.id = "well";
  plan.listNumber = 6;
  plan.textures = {{"stone.png", TextureKind::kStone},
                   {"wood.png", TextureKind::kWood},
                   {"roof.png", TextureKind::kRoof},
                   {"water.png", TextureKind::kWater}};
  const int levels = 2;
  for (int l = 0; l < levels; ++l) {
    int q = Quality(l, levels, small);
    // The result is 16 sides at quality 2 and 9 at quality 0. Walls, coping and water all use this
    // count, so their corners line up.
    int sides = Sides(q) + 4;
    Level level;
    level.collada = true;
    level.colladaModel.materials = {MakeMaterial("well_stone", "stone.png", {0.62, 0.60, 0.56, 1}),
                                    MakeMaterial("well_wood", "wood.png", {0.52, 0.38, 0.26, 1}),
                                    MakeMaterial("well_roof", "roof.png", {0.66, 0.30, 0.24, 1}),
                                    MakeMaterial("well_water", "water.png", {0.25, 0.35, 0.5, 1})};
    Mesh& m = level.colladaModel.mesh;
    Style stone = With(0, 6), wood = With(1, 5), roof = With(2, 8), water = With(3, 10);
    // An open shaft: the outer wall, the inner wall facing the water, and a coping ring on top.
    Style shaft = stone;
    // Without this the shaft's faces would point away from the axis and could not be seen when
    // looking down into the well.
    shaft.inside = true;
    AddCylinder(&m, stone, {0, 0, -0.5}, {0, 0, 5}, 6, 6, sides, false);
    AddCylinder(&m, shaft, {0, 0, -0.5}, {0, 0, 5.6}, 4.8, 4.8, sides, false);
    AddCylinder(&m, stone, {0, 0, 5}, {0, 0, 5.6}, 6.3, 6.3, sides, false);
    // The ring's radii repeat those of the inner wall and the coping, closing the top between them
    // at the same height of 5.6.
    AddRing(&m, stone, {0, 0, 5.6}, 4.8, 6.3, sides);
    // The water is a thin capped disc with the shaft's own radius, so no gap shows along the wall.
    AddCylinder(&m, water, {0, 0, 2.0}, {0, 0, 2.1}, 4.8, 4.8, sides, true);
    // The posts end at 17, half a unit above the roof's lower edge, which hides their tops.
    for (double x : {-5.5, 5.5}) AddBox(&m, wood, {x - 0.5, -0.5, 5}, {x + 0.5, 0.5, 17});
    AddRoof(&m, roof, {-6.5, -4, 16.5}, {6.5, 4, 21}, 1.0);
    if (q > 0) {
      // The crossbar spans -5 to 5, exactly the distance between the inner faces of the two posts.
      AddCylinder(&m, wood, {-5, 0, 13}, {5, 0, 13}, 0.4, 0.4, sides / 2, true);
      AddCylinder(&m, wood, {0, 0, 8}, {0, 0, 10}, 1.0, 1.2, sides / 2 + 2, true);
    }
    plan.levels.push_back(level);
  }
  return plan;
}

namespace {

constexpr double kHubHeight = 44, kHubFront = -9.5;
constexpr double kSailTurnCycle = 8.0;  // key-time units per turn
// 24 steps make 15 degrees per key. The track stores one key more than this.
constexpr int kSailKeys = 24;

// Vertices are placed in model space around the hub, not around the origin; the joint at the same
// point makes them turn in place. `bone` is -1 for a mesh without a skin.
void AddSails(Mesh* m, int woodMaterial, int clothMaterial, int sides, int bone) {
  Style wood = With(woodMaterial, 5), cloth = With(clothMaterial, 8);
  wood.bone = bone;
  cloth.bone = bone;
  V3 hub{0, kHubFront, kHubHeight};
  AddCylinder(m, wood, {0, kHubFront + 3, kHubHeight}, {0, kHubFront - 1.5, kHubHeight}, 1.6, 1.6,
              sides, true);
  for (int k = 0; k < 4; ++k) {
    // Arms are 90 degrees apart and start at 45, so the resting sails form a diagonal cross.
    double a = kPi / 2 * k + kPi / 4;
    V3 dir{std::cos(a), 0, std::sin(a)};
    // `side` is `dir` turned by 90 degrees within the x-z plane, so the cloth lies in the plane
    // the sails turn in.
    V3 side{-std::sin(a), 0, std::cos(a)};
    V3 y{0, -0.6, 0};
    AddCylinder(m, wood, hub + y, hub + y + dir * 32, 0.45, 0.35, 4, true);
    // Cloth covers 5 to 31 of the arm's 32 units, leaving both ends bare, and sits 0.9 in front of
    // the hub point where the arm's axis sits 0.6.
    V3 p0 = hub + dir * 5 + y * 1.5, p1 = hub + dir * 31 + y * 1.5;
    AddQuad(m, cloth, p0, p1, p1 + side * 5.5, p0 + side * 5.5, true);
  }
}

}  // namespace

FamilyPlan WindmillFamily(bool small) {
  FamilyPlan plan;
  plan.folder = "village/windmill";
  plan.id = "windmill";
  plan.listNumber = 6;
  plan.textures = {{"plaster.png", TextureKind::kPlaster},
                   {"roof.png", TextureKind::kRoof},
                   {"wood.png", TextureKind::kWood},
                   {"cloth.png", TextureKind::kCloth}};
  const int levels = 2;
  for (int l = 0; l < levels; ++l) {
    int q = Quality(l, levels, small);
    int sides = Sides(q) + 2;
    Level level;
    level.collada = true;
    ColladaModel& cm = level.colladaModel;
    cm.materials = {MakeMaterial("mill_wall", "plaster.png", {0.88, 0.84, 0.76, 1}),
                    MakeMaterial("mill_cap", "roof.png", {0.62, 0.30, 0.24, 1}),
                    MakeMaterial("mill_wood", "wood.png", {0.48, 0.34, 0.23, 1}),
                    MakeMaterial("mill_sail", "cloth.png", {0.92, 0.89, 0.80, 1})};
    Mesh& m = cm.mesh;
    // With `small` set the first level is still skinned, since this depends on the level and not
    // on the quality.
    const bool skinned = l == 0;
    Style wall = With(0, 10), cap = With(1, 8), wood = With(2, 6);
    if (skinned) wall.bone = cap.bone = wood.bone = 0;
    AddCylinder(&m, wall, {0, 0, -0.5}, {0, 0, 40}, 11, 7, sides, false);
    AddCylinder(&m, cap, {0, 0, 40}, {0, 0, 52}, 8.5, 0.5, sides, true);
    AddBox(&m, wood, {-3.5, -11.2, 0}, {3.5, -9.0, 14});
    // The bone number is the position of the sails in `cm.bones` below, and 2 and 3 are the wood
    // and cloth materials above.
    AddSails(&m, 2, 3, sides, skinned ? 1 : -1);
    if (skinned) {
      // Two joints: the tower (the root, still) and the sails turning about the hub's axis.
      Bone tower;
      tower.name = "Tower";
      Bone sails;
      sails.name = "Sails";
      sails.parent = 0;
      // The parent index 0 refers to the tower, which must therefore stay first in the bone list.
      // This offset puts the pivot on the hub.
      sails.joint = Translate({0, kHubFront, kHubHeight});
      cm.bones = {tower, sails};
      AnimationTrack turn;
      // The track finds its bone by name, so this must equal the name given to the joint above.
      turn.bone = "Sails";
      // The inclusive bound stores 25 keys. The last, at time 8, is a full turn and matches the
      // first pose, so a repeated cycle closes without a jump.
      for (int k = 0; k <= kSailKeys; ++k) {
        turn.times.push_back(kSailTurnCycle * k / kSailKeys);
        // A pose is the whole local transform, so the hub offset has to be included. The rotation
        // stands on the right and acts first, turning the sails about their own joint; key 6 is a
        // quarter turn at time 2.
        turn.poses.push_back(sails.joint * RotateY(2 * kPi * k / kSailKeys));
      }
      cm.tracks = {turn};
      // Reaches the definition file as ANIMATED 1 for this level, while the other level keeps 0.
      level.animated = true;
    }
    plan.levels.push_back(level);
  }
  return plan;
}

}  // namespace demo
