// The skeleton figure. It faces -y in model space (the tool turns it by its heading + 90
// degrees), stands with its feet at z = 0, and every vertex follows exactly one bone: bones are
// rigid, so the figure needs no blended weights. Palette entry 0 is a root bone at the origin
// that no vertex follows and no animation moves.
#include "tools/make-demo-world/Character.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/make-demo-world/ModelFiles.h"
#include "tools/make-demo-world/Textures.h"

namespace demo {

namespace {

// The values index the vector from Skeleton() and the poses in a Keyframe, and each vertex stores
// one as its bone. A new bone needs an entry here, a set() call in Skeleton() and, if it moves, a
// place in the lists passed to Tracks(). L is the +x side.
enum BoneIndex {
  kRoot,
  kHips,
  kSpine,
  kChest,
  kNeck,
  kHead,
  kUpperArmL,
  kForeArmL,
  kHandL,
  kUpperArmR,
  kForeArmR,
  kHandR,
  kThighL,
  kShinL,
  kFootL,
  kThighR,
  kShinR,
  kFootR,
  kBoneCount
};

constexpr double kWalkCycle = 6.0;  // key-time units per walk cycle (two steps)
// Counts intervals, not keys: the loop in WalkCycle() runs to k = 16 inclusive and so writes 17
// keys, 6 / 16 = 0.375 time units apart.
constexpr int kWalkKeys = 16;
constexpr double kStandCycle = 12.0;
constexpr int kStandKeys = 12;
constexpr double kModelScale = 0.4;  // the scale the tool shows the character at

// Each offset is relative to the parent joint. Summed up the chain they give the heights Figure()
// builds around: hips 22, spine 26, chest 31, neck 37, head 39.5, shoulders 35, elbows 27, hands
// 20, thighs 21, knees 11, feet 2. Moving a joint here means moving its geometry there too, or the
// part will turn about the wrong point.
std::vector<Bone> Skeleton() {
  std::vector<Bone> b(kBoneCount);
  auto set = [&](int i, const char* name, int parent, V3 offset) {
    b[i].name = name;
    b[i].parent = parent;
    b[i].joint = Translate(offset);
  };
  set(kRoot, "Root", -1, {0, 0, 0});
  set(kHips, "Hips", kRoot, {0, 0, 22});
  set(kSpine, "Spine", kHips, {0, 0, 4});
  set(kChest, "Chest", kSpine, {0, 0, 5});
  set(kNeck, "Neck", kChest, {0, 0, 6});
  set(kHead, "Head", kNeck, {0, 0, 2.5});
  set(kUpperArmL, "UpperArmL", kChest, {5.5, 0, 4});
  set(kForeArmL, "ForeArmL", kUpperArmL, {0, 0, -8});
  set(kHandL, "HandL", kForeArmL, {0, 0, -7});
  set(kUpperArmR, "UpperArmR", kChest, {-5.5, 0, 4});
  set(kForeArmR, "ForeArmR", kUpperArmR, {0, 0, -8});
  set(kHandR, "HandR", kForeArmR, {0, 0, -7});
  set(kThighL, "ThighL", kHips, {3, 0, -1});
  set(kShinL, "ShinL", kThighL, {0, 0, -10});
  set(kFootL, "FootL", kShinL, {0, 0, -9});
  set(kThighR, "ThighR", kHips, {-3, 0, -1});
  set(kShinR, "ShinR", kThighR, {0, 0, -10});
  set(kFootR, "FootR", kShinR, {0, 0, -9});
  return b;
}

// Shapes are placed in model space in the bind pose, not relative to their bones. Material 0 is
// the bone surface and material 1 the dark parts, matching the order of the materials in
// WriteCharacter().
Mesh Figure(int sides) {
  Mesh mesh;
  Style bone;
  bone.material = 0;
  bone.uvScale = 6;
  Style dark;
  dark.material = 1;
  dark.color = {1, 1, 1, 1};
  // Takes the style by value, so the shared styles keep their own bone and only the returned copy
  // changes.
  auto with = [](Style s, int b) {
    s.bone = b;
    return s;
  };
  // 4 sides give 3 rings and 8 sides give 5; the lower limit of 3 matters for fewer than 4 sides.
  int rings = std::max(3, sides / 2 + 1);
  // Skull, jaw and eye sockets.
  AddEllipsoid(&mesh, with(bone, kHead), {0, -0.4, 42.2}, {2.9, 3.3, 3.3}, sides + 2, rings + 1, 0,
               0);
  AddEllipsoid(&mesh, with(bone, kHead), {0, -1.7, 39.5}, {2.0, 1.8, 0.9}, sides + 2, rings, 0, 0);
  AddEllipsoid(&mesh, with(dark, kHead), {1.15, -3.0, 42.6}, {0.75, 0.6, 0.8}, sides, rings, 0, 0);
  AddEllipsoid(&mesh, with(dark, kHead), {-1.15, -3.0, 42.6}, {0.75, 0.6, 0.8}, sides, rings, 0, 0);
  AddBox(&mesh, with(dark, kHead), {-0.35, -3.45, 40.8}, {0.35, -2.9, 41.5});
  // Neck and spine with vertebra discs.
  AddCylinder(&mesh, with(bone, kNeck), {0, 0.3, 37}, {0, 0, 39.5}, 0.7, 0.7, sides, true);
  AddCylinder(&mesh, with(bone, kHips), {0, 0.6, 22}, {0, 0.6, 26}, 0.85, 0.85, sides, true);
  AddCylinder(&mesh, with(bone, kSpine), {0, 0.6, 26}, {0, 0.6, 31}, 0.85, 0.85, sides, true);
  AddCylinder(&mesh, with(bone, kChest), {0, 0.6, 31}, {0, 0.3, 37}, 0.85, 0.85, sides, true);
  // Nine discs, from z = 23 up to 36.6. The limits 26 and 31 are the spine and chest joints, so a
  // disc follows the same bone as the stretch of column it sits on: two on the hips, three on the
  // spine, four on the chest.
  for (double z = 23; z < 37; z += 1.7) {
    int b = z < 26 ? kHips : (z < 31 ? kSpine : kChest);
    AddCylinder(&mesh, with(bone, b), {0, 0.6, z}, {0, 0.6, z + 0.5}, 1.25, 1.25, sides, true);
  }
  // Rib cage: elliptic hoops narrowing towards the bottom, and the breastbone.
  const int hoopSegments = std::max(6, sides + 2);
  for (int k = 0; k < 5; ++k) {
    double z = 35.2 - k * 1.55;
    // Half-widths from the top hoop down are 3.6, 3.95, 4.3, 3.95 and 3.6.
    double rx = 3.6 + 0.35 * (k < 3 ? k : 4 - k);
    double ry = 2.6;
    for (int s = 0; s < hoopSegments; ++s) {
      double a0 = 2 * kPi * s / hoopSegments, a1 = 2 * kPi * (s + 1) / hoopSegments;
      // The sine term tilts the hoop: at the front (-y) the sine is -1, which raises the rib by
      // 0.4, and at the back it is lowered by as much.
      V3 p0{rx * std::cos(a0), 0.3 + ry * std::sin(a0), z - 0.4 * std::sin(a0)};
      V3 p1{rx * std::cos(a1), 0.3 + ry * std::sin(a1), z - 0.4 * std::sin(a1)};
      AddCylinder(&mesh, with(bone, kChest), p0, p1, 0.32, 0.32, 4, false);
    }
  }
  AddBox(&mesh, with(bone, kChest), {-0.6, -2.5, 29.5}, {0.6, -2.0, 35.5});
  // Collar bones and pelvis.
  AddCylinder(&mesh, with(bone, kChest), {0, -1.2, 36.2}, {5.3, 0, 36}, 0.4, 0.4, 4, true);
  AddCylinder(&mesh, with(bone, kChest), {0, -1.2, 36.2}, {-5.3, 0, 36}, 0.4, 0.4, 4, true);
  AddEllipsoid(&mesh, with(bone, kHips), {0, 0.3, 21.6}, {4.0, 2.4, 1.8}, sides + 2, rings, 0, 0);
  // Arms: upper bone with joint knobs, two forearm bones, a hand with fingers.
  for (int side = 0; side < 2; ++side) {
    // Must equal the x offset of the upper arm joints in Skeleton(), since the arm swings about
    // that point.
    double x = side == 0 ? 5.5 : -5.5;
    int upper = side == 0 ? kUpperArmL : kUpperArmR;
    int fore = side == 0 ? kForeArmL : kForeArmR;
    int hand = side == 0 ? kHandL : kHandR;
    // The knob is centred on the shoulder joint, so it stays in place while the arm swings and
    // hides the gap to the next part. The elbow, knee and ankle knobs work the same way.
    AddEllipsoid(&mesh, with(bone, upper), {x, 0, 35}, {1.1, 1.1, 1.1}, sides, rings, 0, 0);
    AddCylinder(&mesh, with(bone, upper), {x, 0, 34.5}, {x, 0, 27.5}, 0.75, 0.6, sides, false);
    AddEllipsoid(&mesh, with(bone, fore), {x, 0, 27}, {0.95, 0.95, 0.95}, sides, rings, 0, 0);
    AddCylinder(&mesh, with(bone, fore), {x + 0.35, 0, 26.5}, {x + 0.4, 0, 20.3}, 0.4, 0.35, sides,
                false);
    AddCylinder(&mesh, with(bone, fore), {x - 0.35, 0, 26.5}, {x - 0.3, 0, 20.3}, 0.35, 0.35, sides,
                false);
    AddBox(&mesh, with(bone, hand), {x - 0.8, -0.6, 18.3}, {x + 0.8, 0.4, 20.2});
    for (int f = 0; f < 4; ++f) {
      // Fingers lie at y = -0.45, -0.15, 0.15 and 0.45, and their tips lean 0.15 away from the
      // body.
      double fy = -0.45 + f * 0.3;
      AddCylinder(&mesh, with(bone, hand), {x, fy, 18.4},
                  {x + (side == 0 ? 0.15 : -0.15), fy - 0.1, 16.3}, 0.16, 0.13, 4, false);
    }
  }
  // Legs: thigh with knee cap, two shin bones, a foot.
  for (int side = 0; side < 2; ++side) {
    double x = side == 0 ? 3.0 : -3.0;
    int thigh = side == 0 ? kThighL : kThighR;
    int shin = side == 0 ? kShinL : kShinR;
    int foot = side == 0 ? kFootL : kFootR;
    AddEllipsoid(&mesh, with(bone, thigh), {x, 0, 21}, {1.2, 1.2, 1.2}, sides, rings, 0, 0);
    AddCylinder(&mesh, with(bone, thigh), {x, 0, 20.5}, {x, 0, 11.5}, 0.95, 0.8, sides, false);
    AddEllipsoid(&mesh, with(bone, shin), {x, -0.2, 11}, {1.15, 1.15, 1.0}, sides, rings, 0, 0);
    AddCylinder(&mesh, with(bone, shin), {x + 0.3, 0, 10.5}, {x + 0.3, 0, 2.6}, 0.6, 0.5, sides,
                false);
    AddCylinder(&mesh, with(bone, shin), {x - 0.45, 0.2, 10.5}, {x - 0.45, 0.2, 2.6}, 0.35, 0.35,
                sides, false);
    AddEllipsoid(&mesh, with(bone, foot), {x, 0, 2.0}, {0.9, 0.9, 0.8}, sides, rings, 0, 0);
    // Centre height and vertical radius are both 0.75, which puts the sole exactly at z = 0. The
    // foot reaches from y = 1.1 behind to -4.7 in front.
    AddEllipsoid(&mesh, with(bone, foot), {x, -1.8, 0.75}, {1.1, 2.9, 0.75}, sides, rings, 0, 0);
  }
  return mesh;
}

// Local pose of bone `i`: its bind offset (plus `lift`) followed by the rotations.
Mat4 Pose(const std::vector<Bone>& bones, int i, double rx, double rz, V3 lift = {}) {
  // Only the translation column of the joint is read, so a bind rotation would be lost; Skeleton()
  // sets none.
  V3 t{bones[i].joint.m[0][3] + lift.x, bones[i].joint.m[1][3] + lift.y,
       bones[i].joint.m[2][3] + lift.z};
  // Read from the right: the bone first tips about x, then turns about z, both around its own
  // joint, and is then moved to its place in the parent. Angles are in degrees.
  return Translate(t) * RotateZ(Radians(rz)) * RotateX(Radians(rx));
}

// One moment of an animation, with poses indexed by BoneIndex and relative to the parent bone.
struct Keyframe {
  std::vector<Mat4> pose;  // per bone
};

// Turns poses grouped by time into one track per bone, each with its own copy of the times. The
// times and keys must be equally long, and each key must hold a pose for every bone listed. Bones
// not listed get no track.
std::vector<AnimationTrack> Tracks(const std::vector<Bone>& bones, const std::vector<double>& times,
                                   const std::vector<Keyframe>& keys,
                                   const std::vector<int>& animated) {
  std::vector<AnimationTrack> tracks;
  for (int b : animated) {
    AnimationTrack t;
    t.bone = bones[b].name;
    t.times = times;
    for (const auto& k : keys) t.poses.push_back(k.pose[b]);
    tracks.push_back(t);
  }
  return tracks;
}

// The last key has phase 2 pi and repeats the first up to rounding, so the cycle loops without a
// jump. At k = 4 the sine is 1: the left thigh is at -36 degrees, fully forward, and the right at
// 36, fully back.
std::vector<AnimationTrack> WalkCycle(const std::vector<Bone>& bones) {
  std::vector<double> times;
  std::vector<Keyframe> keys;
  for (int k = 0; k <= kWalkKeys; ++k) {
    double phase = 2 * kPi * k / kWalkKeys;
    double s = std::sin(phase), c = std::cos(phase);
    Keyframe f;
    f.pose.resize(bones.size());
    // Starting from the bind pose leaves no bone with an unset matrix, even those that are not
    // posed below.
    for (std::size_t i = 0; i < bones.size(); ++i) f.pose[i] = bones[i].joint;
    // A negative turn about x swings a limb forward (towards -y).
    double thighL = -36 * s, thighR = 36 * s;
    // The knee bends while its leg swings forward: the left one reaches 50 degrees at k = 0 and
    // stays at 8 once the cosine is negative. Clamping at zero is essential, because a negative
    // base with the power 1.5 gives NaN.
    double kneeL = 8 + 42 * std::pow(std::max(0.0, c), 1.5);
    double kneeR = 8 + 42 * std::pow(std::max(0.0, -c), 1.5);
    // The hips drop while the legs are spread, so that both feet stay near the ground.
    f.pose[kHips] = Pose(bones, kHips, 0, 6 * s, {0, 0, -3.0 * s * s});
    // Turns add up along the chain. With the sine at 1 the hips turn 6 degrees, the spine and
    // chest take back 7, and the head adds 2, so the face ends within about a degree of straight
    // ahead.
    f.pose[kSpine] = Pose(bones, kSpine, 3, -3 * s);
    f.pose[kChest] = Pose(bones, kChest, 3, -4 * s);
    f.pose[kHead] = Pose(bones, kHead, -4, 2 * s);
    f.pose[kThighL] = Pose(bones, kThighL, thighL, 0);
    f.pose[kThighR] = Pose(bones, kThighR, thighR, 0);
    f.pose[kShinL] = Pose(bones, kShinL, kneeL, 0);
    f.pose[kShinR] = Pose(bones, kShinR, kneeR, 0);
    // Takes back part of the leg's tilt. For the forward left leg, thigh -36 and knee 8 give 26.8,
    // leaving the foot almost level at -1.2; for the trailing leg the toes point down.
    f.pose[kFootL] = Pose(bones, kFootL, -0.6 * (thighL + kneeL) + 10, 0);
    f.pose[kFootR] = Pose(bones, kFootR, -0.6 * (thighR + kneeR) + 10, 0);
    // Each arm swings against the leg on its own side.
    f.pose[kUpperArmL] = Pose(bones, kUpperArmL, 28 * s, 0);
    f.pose[kUpperArmR] = Pose(bones, kUpperArmR, -28 * s, 0);
    // The elbow goes from -18 to -30 degrees only while its arm is in front of the body.
    f.pose[kForeArmL] = Pose(bones, kForeArmL, -18 - 12 * std::max(0.0, -s), 0);
    f.pose[kForeArmR] = Pose(bones, kForeArmR, -18 - 12 * std::max(0.0, s), 0);
    keys.push_back(f);
    times.push_back(kWalkCycle * k / kWalkKeys);
  }
  return Tracks(bones, times, keys,
                {kHips, kSpine, kChest, kHead, kUpperArmL, kForeArmL, kUpperArmR, kForeArmR,
                 kThighL, kShinL, kFootL, kThighR, kShinR, kFootR});
}

// Thirteen keys, one time unit apart. The slow wave turns the head once per cycle while the one at
// double speed drives the breathing twice; both end where they began, so the loop closes.
std::vector<AnimationTrack> IdleCycle(const std::vector<Bone>& bones) {
  std::vector<double> times;
  std::vector<Keyframe> keys;
  for (int k = 0; k <= kStandKeys; ++k) {
    double phase = 2 * kPi * k / kStandKeys;
    double s = std::sin(phase), b = std::sin(2 * phase);
    Keyframe f;
    f.pose.resize(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) f.pose[i] = bones[i].joint;
    // The offset stays between -0.24 and 0, so the hips never rise above their bind height.
    f.pose[kHips] = Pose(bones, kHips, 0, 0, {0, 0, -0.12 + 0.12 * b});
    f.pose[kChest] = Pose(bones, kChest, 1.5 + 1.5 * b, 0);
    // The added 1.0 radian shifts the nod against the turn of the head without breaking the loop.
    f.pose[kHead] = Pose(bones, kHead, -2 + 2 * std::sin(phase + 1.0), 10 * s);
    f.pose[kUpperArmL] = Pose(bones, kUpperArmL, 2 * b, 0);
    f.pose[kUpperArmR] = Pose(bones, kUpperArmR, -2 * b, 0);
    f.pose[kForeArmL] = Pose(bones, kForeArmL, -6 - 2 * b, 0);
    f.pose[kForeArmR] = Pose(bones, kForeArmR, -6 + 2 * b, 0);
    keys.push_back(f);
    times.push_back(kStandCycle * k / kStandKeys);
  }
  return Tracks(bones, times, keys,
                {kHips, kChest, kHead, kUpperArmL, kForeArmL, kUpperArmR, kForeArmR});
}

}  // namespace

// Stops at the first write that fails; files written before it stay on disk. The error text is set
// only on failure, so the pointer must then be valid.
bool WriteCharacter(const std::string& root, const WorldOptions& options, std::string* error) {
  const std::string folder = root + "/model/character/skelton";
  TextModel model;
  model.modelId = "skelton";
  model.colliderFile = "skelton.col";
  Material boneMat;
  boneMat.name = "bone";
  boneMat.texture = "bone.png";
  boneMat.diffuse = {0.93, 0.90, 0.82, 1};
  Material socket;
  socket.name = "socket";
  socket.texture = "bone.png";
  socket.diffuse = {0.12, 0.10, 0.09, 1};
  // The order gives the material numbers used in Figure(): 0 is bone, 1 is socket.
  model.materials = {boneMat, socket};
  model.bones = Skeleton();
  model.mesh = Figure(options.small ? 4 : 8);
  // Sockets are dark by their vertex colour as well as by their material.
  if (model.mesh.triangles.size() > 1) {
    // Replaces the white that Figure() gave these vertices. A vertex shared by several triangles
    // just gets the same colour again.
    for (const int index : model.mesh.triangles[1])
      model.mesh.colors[index] = {0.15, 0.12, 0.11, 1};
  }
  model.numberDecimals = 4;
  ColliderShape capsule;
  capsule.kind = ColliderShape::kCapsule;
  capsule.id = "body";
  // Control points are in model space (the tool scales them by 0.4); the radius is in world units.
  capsule.a = {0, 0, 7.5};
  capsule.b = {0, 0, 37.5};
  // 8 model units make 3.2 world units. The upper control point scales to 15, so the capsule ends
  // at 18.2, level with the top of the skull at 45.5 * 0.4.
  capsule.radius = 8.0 * kModelScale;
  bool ok = WriteWholeFile(folder + "/skelton.mdl", TextModelText(model)) &&
            WriteWholeFile(folder + "/skelton.col", ColliderText("skelton", {capsule}, 3)) &&
            WriteWholeFile(folder + "/walk.ani",
                           AnimationText("skelton", "walk", WalkCycle(model.bones))) &&
            WriteWholeFile(folder + "/stand.ani",
                           AnimationText("skelton", "stand", IdleCycle(model.bones))) &&
            WriteTexture(folder + "/bone.png", TextureKind::kBone, options.small ? 16 : 64,
                         options.seed + 1);
  if (!ok) *error = "cannot write the walking character";
  return ok;
}

}  // namespace demo
