// Village models: a house with a door 25 units high, fence segments, lamp posts, barrels, crates
// and a signpost. Several material names are Japanese and are stored as CP932.
#include "tools/make-demo-world/Models.h"

namespace demo {

namespace {

// material is an index into the level's materials list, so reordering a list means changing the
// With calls that go with it.
Style With(int material, double uvScale, V4 color = {1, 1, 1, 1}) {
  Style s;
  s.material = material;
  s.uvScale = uvScale;
  s.color = color;
  return s;
}

ColliderShape Capsule(const char* id, V3 a, V3 b, double r) {
  ColliderShape c;
  c.kind = ColliderShape::kCapsule;
  c.id = id;
  c.a = a;
  c.b = b;
  c.radius = r;
  return c;
}

// House footprint and heights.
constexpr double kHouseX = 20, kHouseY = 15, kWall = 1.0, kWallHeight = 32, kRoofTop = 46;
constexpr double kDoorHalf = 6, kDoorHeight = 25, kFloorTop = 0.6;

}  // namespace

// Builds the visible shell afresh for every level and adds detail by the value of q, then makes
// one collider after the loop that does not depend on the level.
FamilyPlan HouseFamily(bool small) {
  FamilyPlan plan;
  plan.folder = "village/house";
  plan.id = "house";
  plan.listNumber = 3;
  plan.textures = {{"plaster.png", TextureKind::kPlaster},
                   {"roof.png", TextureKind::kRoof},
                   {"wood.png", TextureKind::kWood},
                   {"metal.png", TextureKind::kMetal}};
  const int levels = 3;
  for (int l = 0; l < levels; ++l) {
    int q = Quality(l, levels, small);
    Level level;
    level.text.materials = {MakeMaterial("壁", "plaster.png", {0.95, 0.92, 0.85, 1}),
                            MakeMaterial("屋根", "roof.png", {0.85, 0.45, 0.38, 1}),
                            MakeMaterial("木枠", "wood.png", {0.70, 0.52, 0.36, 1}),
                            MakeMaterial("窓", "metal.png", {0.35, 0.42, 0.55, 1})};
    Mesh& m = level.text.mesh;
    Style wall = With(0, 12), roof = With(1, 10), wood = With(2, 8), glass = With(3, 6);
    const double X = kHouseX, Y = kHouseY, H = kWallHeight, t = kWall;
    // Back and side walls, and the front wall around the door.
    AddBoxNoBottom(&m, wall, {-X, Y - t, 0}, {X, Y, H});
    // The side walls stop at Y - t, where the back wall begins, and the front pieces start at -X +
    // t, so the boxes meet without overlapping. The left front piece runs from x = -19 to -6.
    AddBoxNoBottom(&m, wall, {-X, -Y, 0}, {-X + t, Y - t, H});
    AddBoxNoBottom(&m, wall, {X - t, -Y, 0}, {X, Y - t, H});
    AddBoxNoBottom(&m, wall, {-X + t, -Y, 0}, {-kDoorHalf, -Y + t, H});
    AddBoxNoBottom(&m, wall, {kDoorHalf, -Y, 0}, {X - t, -Y + t, H});
    // The lintel fills z 25 to 32 above the opening. It is a full box because its underside can be
    // seen from the doorway.
    AddBox(&m, wall, {-kDoorHalf, -Y, kDoorHeight}, {kDoorHalf, -Y + t, H});
    AddBox(&m, wood, {-X + t, -Y + t, 0}, {X - t, Y - t, kFloorTop});
    AddRoof(&m, roof, {-X, -Y, H}, {X, Y, kRoofTop}, q > 0 ? 2.5 : 1.0);
    if (q > 0) {
      // Door frame, an open door leaf, windows and a chimney.
      AddBox(&m, wood, {-kDoorHalf - 1, -Y - 0.4, 0}, {-kDoorHalf, -Y + t + 0.2, kDoorHeight + 1});
      // The posts stand beside the opening, from 6 to 7, so its width of 12 stays clear. They
      // reach 0.4 in front of the wall and 0.2 behind it, which keeps their faces from lying in
      // the same plane as the wall's.
      AddBox(&m, wood, {kDoorHalf, -Y - 0.4, 0}, {kDoorHalf + 1, -Y + t + 0.2, kDoorHeight + 1});
      AddBox(&m, wood, {-kDoorHalf - 1, -Y - 0.4, kDoorHeight},
             {kDoorHalf + 1, -Y + t + 0.2, kDoorHeight + 1});
      // The leaf stands at a right angle to the wall, from y = -26.5 to -15. The collider repeats
      // these x and y numbers below, so move both together.
      AddBox(&m, wood, {-kDoorHalf - 0.2, -Y - 11.5, 0.2},
             {-kDoorHalf + 0.6, -Y, kDoorHeight - 0.5});
      for (double wx : {-14.0, 13.0}) {
        AddBox(&m, wood, {wx - 3.6, -Y - 0.5, 13.4}, {wx + 3.6, -Y + 0.2, 22.6});
        // The pane comes 0.1 further forward than the wood behind it and is 0.6 smaller on every
        // side, so the wood shows as a border around it.
        AddBox(&m, glass, {wx - 3, -Y - 0.6, 14}, {wx + 3, -Y + 0.1, 22});
      }
      for (double wy : {-6.0, 6.0}) {
        // The panes sink 0.1 into a wall that is 1 thick, so they show on the outside and not in
        // the room.
        AddBox(&m, glass, {-X - 0.6, wy - 3, 14}, {-X + 0.1, wy + 3, 22});
        AddBox(&m, glass, {X - 0.1, wy - 3, 14}, {X + 0.6, wy + 3, 22});
      }
      // The chimney starts at 36, between the wall top at 32 and the roof top at 46, and ends at
      // 50.
      AddBox(&m, wall, {8, 4, 36}, {12, 8, kRoofTop + 4});
    }
    if (q > 1) {
      // Corner beams.
      for (double cx : {-X - 0.5, X - 0.5}) {
        for (double cy : {-Y - 0.5, Y - 0.5})
          AddBox(&m, wood, {cx, cy, 0}, {cx + 1, cy + 1, H - 3});
      }
      AddBox(&m, wood, {-X - 0.5, -Y - 0.5, H - 4}, {X + 0.5, -Y + 0.5, H - 3});
    }
    plan.levels.push_back(level);
  }
  // Collider: wall sides grown by the character's radius (its capsule has no width against
  // meshes), a door gap it can walk through, and the floor. No roof, so that standing inside
  // finds the floor rather than the roof.
  Mesh c;
  const double X = kHouseX, Y = kHouseY, H = kWallHeight, g = 2.0;
  AddWallSides(&c, {-X, Y - kWall, 0}, {X, Y, H}, g);
  // Unlike the visible side walls, these run the full depth and overlap the back and front pieces,
  // so the corners stay closed.
  AddWallSides(&c, {-X, -Y, 0}, {-X + kWall, Y, H}, g);
  AddWallSides(&c, {X - kWall, -Y, 0}, {X, Y, H}, g);
  AddWallSides(&c, {-X, -Y, 0}, {-kDoorHalf, -Y + kWall, H}, g);
  AddWallSides(&c, {kDoorHalf, -Y, 0}, {X, -Y + kWall, H}, g);
  // The leaf grows by 1.5 rather than g. The walls leave x from -4 to 4 free in the doorway, and
  // the leaf reaches -3.9; grown by 2 it would reach -3.4 and narrow the way in.
  AddWallSides(&c, {-kDoorHalf - 0.2, -Y - 11.5, 0}, {-kDoorHalf + 0.6, -Y, kDoorHeight}, 1.5);
  Style floor;
  // The floor starts 1 in front of the front wall, at y = -16, so there is ground in the doorway
  // as well. It shares kFloorTop with the visible slab, which keeps feet level with the boards.
  AddQuad(&c, floor, {-X + kWall, -Y - 1, kFloorTop}, {X - kWall, -Y - 1, kFloorTop},
          {X - kWall, Y - kWall, kFloorTop}, {-X + kWall, Y - kWall, kFloorTop}, false);
  plan.collider = {MeshCollider("walls", c)};
  return plan;
}

FamilyPlan FenceFamily(bool small) {
  FamilyPlan plan;
  plan.folder = "village/fence";
  plan.id = "fence";
  plan.listNumber = 4;
  plan.textures = {{"wood.png", TextureKind::kWood}};
  const int levels = 2;
  for (int l = 0; l < levels; ++l) {
    int q = Quality(l, levels, small);
    Level level;
    level.text.materials = {MakeMaterial("fence_wood", "wood.png", {0.66, 0.50, 0.36, 1})};
    Mesh& m = level.text.mesh;
    Style wood = With(0, 6);
    // The end posts sit exactly at the ends of the 30-unit segment, so segments placed 30 apart in
    // a row share a post position and their rails meet. The posts start 0.5 below ground, which
    // hides their open bottoms.
    for (double x : {-15.0, 0.0, 15.0}) {
      AddBoxNoBottom(&m, wood, {x - 0.6, -0.6, -0.5}, {x + 0.6, 0.6, 9});
    }
    AddBox(&m, wood, {-15, -0.3, 6.8}, {15, 0.3, 8.0});
    if (q > 0) AddBox(&m, wood, {-15, -0.3, 3.0}, {15, 0.3, 4.2});
    plan.levels.push_back(level);
  }
  Mesh c;
  // One solid block up to the post tops, with no gap between the rails. Its ends at 15.6 are the
  // outer faces of the end posts.
  AddWallSides(&c, {-15.6, -0.6, 0}, {15.6, 0.6, 9}, 1.5);
  plan.collider = {MeshCollider("fence", c)};
  return plan;
}

FamilyPlan LampFamily(bool small) {
  FamilyPlan plan;
  plan.folder = "village/lamp";
  plan.id = "lamp";
  plan.listNumber = 4;
  plan.textures = {{"metal.png", TextureKind::kMetal}, {"glass.png", TextureKind::kPlaster}};
  const int levels = 2;
  for (int l = 0; l < levels; ++l) {
    int q = Quality(l, levels, small);
    int sides = Sides(q);
    Level level;
    level.text.materials = {MakeMaterial("lamp_iron", "metal.png", {0.35, 0.36, 0.40, 1}),
                            MakeMaterial("lamp_light", "glass.png", {1.0, 0.92, 0.55, 1})};
    // The ambient colour is raised close to the diffuse one, so the lamp box looks bright even
    // where little light falls on it. Index 1 relies on the order of the list above.
    level.text.materials[1].ambient = {1.0, 0.9, 0.5, 1};
    Mesh& m = level.text.mesh;
    Style iron = With(0, 4), light = With(1, 4, {1, 0.95, 0.7, 1});
    // The parts are stacked by height: base to 2, pole to 26, light to 30, cap to 32. Changing one
    // height means moving its neighbour too.
    AddCylinder(&m, iron, {0, 0, -0.5}, {0, 0, 2}, 1.6, 1.2, sides, true);
    AddCylinder(&m, iron, {0, 0, 2}, {0, 0, 26}, 0.5, 0.4, sides, false);
    AddBox(&m, light, {-1.5, -1.5, 26}, {1.5, 1.5, 30});
    AddCylinder(&m, iron, {0, 0, 30}, {0, 0, 32}, 2.2, 0.3, sides, true);
    if (q > 0) {
      // Low edges again: bars 0.2 wide straddle the light box's corners at 1.5, standing 0.1 proud
      // of its faces.
      for (double dx : {-1.6, 1.4}) {
        for (double dy : {-1.6, 1.4}) AddBox(&m, iron, {dx, dy, 26}, {dx + 0.2, dy + 0.2, 30});
      }
    }
    plan.levels.push_back(level);
  }
  plan.collider = {Capsule("pole", {0, 0, 1}, {0, 0, 29}, 1.2)};
  return plan;
}

FamilyPlan BarrelFamily(bool small) {
  FamilyPlan plan;
  plan.folder = "village/barrel";
  plan.id = "barrel";
  plan.listNumber = 5;
  plan.textures = {{"wood.png", TextureKind::kWood}, {"metal.png", TextureKind::kMetal}};
  const int levels = 3;
  for (int l = 0; l < levels; ++l) {
    int q = Quality(l, levels, small);
    int sides = Sides(q) + 2;
    Level level;
    level.text.materials = {MakeMaterial("barrel_staves", "wood.png", {0.68, 0.50, 0.34, 1}),
                            MakeMaterial("barrel_hoops", "metal.png", {0.30, 0.30, 0.32, 1})};
    Mesh& m = level.text.mesh;
    Style wood = With(0, 4), iron = With(1, 4);
    wood.swapUv = true;  // staves run from top to bottom
    // The three sections share height and radius where they meet (3.2 at 2.5 and at 5.5), so the
    // bulging outline has no step.
    AddCylinder(&m, wood, {0, 0, 0}, {0, 0, 2.5}, 2.7, 3.2, sides, true);
    AddCylinder(&m, wood, {0, 0, 2.5}, {0, 0, 5.5}, 3.2, 3.2, sides, false);
    AddCylinder(&m, wood, {0, 0, 5.5}, {0, 0, 8}, 3.2, 2.7, sides, true);
    if (q > 0) {
      // The staves' radius at height z near the bottom is 2.7 + 0.2 * z, or 2.96 at the hoop's
      // upper edge of 1.3, so a hoop of 3.05 stays outside. Centred higher than about 1.45 it
      // would start to sink into the wood.
      for (double z : {1.0, 7.0})
        AddCylinder(&m, iron, {0, 0, z - 0.3}, {0, 0, z + 0.3}, 3.05, 3.05, sides, false);
    }
    plan.levels.push_back(level);
  }
  plan.collider = {Capsule("body", {0, 0, 1}, {0, 0, 7}, 3.3)};
  return plan;
}

FamilyPlan CrateFamily(bool small) {
  FamilyPlan plan;
  plan.folder = "village/crate";
  plan.id = "crate";
  plan.listNumber = 5;
  plan.textures = {{"wood.png", TextureKind::kWood}};
  const int levels = 2;
  for (int l = 0; l < levels; ++l) {
    int q = Quality(l, levels, small);
    Level level;
    level.text.materials = {MakeMaterial("crate_wood", "wood.png", {0.80, 0.64, 0.42, 1})};
    Mesh& m = level.text.mesh;
    Style wood = With(0, 6);
    AddBox(&m, wood, {-3, -3, 0}, {3, 3, 6});
    if (q > 0) {
      Style frame = With(0, 6, {0.8, 0.75, 0.7, 1});
      // The slats are centred on the crate's faces, from 2.85 to 3.15, so they stand out by 0.15.
      for (double y : {-3.15, 2.85}) {
        AddBox(&m, frame, {-3.1, y, 0}, {3.1, y + 0.3, 0.8});
        AddBox(&m, frame, {-3.1, y, 5.2}, {3.1, y + 0.3, 6.0});
      }
      for (double x : {-3.15, 2.85}) {
        AddBox(&m, frame, {x, -3.1, 0}, {x + 0.3, 3.1, 0.8});
        AddBox(&m, frame, {x, -3.1, 5.2}, {x + 0.3, 3.1, 6.0});
      }
    }
    plan.levels.push_back(level);
  }
  Mesh c;
  AddWallSides(&c, {-3, -3, 0}, {3, 3, 6}, 1.5);
  Style top;
  // The walls give the collider its sides; this quad adds a surface at z = 6 to stand on.
  AddQuad(&c, top, {-3, -3, 6}, {3, -3, 6}, {3, 3, 6}, {-3, 3, 6}, false);
  plan.collider = {MeshCollider("box", c)};
  return plan;
}

FamilyPlan SignpostFamily(bool small) {
  FamilyPlan plan;
  plan.folder = "village/signpost";
  plan.id = "signpost";
  plan.listNumber = 4;
  plan.textures = {{"wood.png", TextureKind::kWood}};
  const int levels = 2;
  for (int l = 0; l < levels; ++l) {
    int q = Quality(l, levels, small);
    Level level;
    level.text.materials = {MakeMaterial("柱", "wood.png", {0.55, 0.42, 0.30, 1}),
                            MakeMaterial("看板", "wood.png", {0.85, 0.72, 0.50, 1})};
    Mesh& m = level.text.mesh;
    AddCylinder(&m, With(0, 5), {0, 0, -0.5}, {0, 0, 16}, 0.6, 0.5, Sides(q), true);
    Style board = With(1, 5);
    board.transform = RotateZ(Radians(20));
    AddBox(&m, board, {-0.5, -0.3, 12.5}, {7, 0.3, 14.8});
    if (q > 0) {
      Style arrow = board;
      // This replaces the board's turn rather than adding to it. The arrow's box extends towards
      // -x, so it points at 110 degrees against the board's 20, a right angle apart. Its top at
      // 11.8 stays below the board's underside at 12.5.
      arrow.transform = RotateZ(Radians(-70));
      AddBox(&m, arrow, {-7, -0.3, 9.5}, {0.5, 0.3, 11.8});
    }
    plan.levels.push_back(level);
  }
  // The boards are left out of the collider, so the post alone blocks the way.
  plan.collider = {Capsule("post", {0, 0, 0.5}, {0, 0, 15}, 1.0)};
  return plan;
}

}  // namespace demo
