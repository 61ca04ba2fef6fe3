#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "render/AnimationPlayback.h"
#include "render/GpuModel.h"
#include "render/math/Matrix.h"

namespace {

Matrix16 M16(const Matrix4& m) {
  Matrix16 r;
  std::memcpy(r.m, m.m, sizeof(r.m));
  return r;
}
Matrix4 M4(const Matrix16& m) { return MatrixFromFloats(m.m); }

Matrix16 Moved(float x, float y = 0, float z = 0) { return M16(Translation({x, y, z, 1})); }

float MoveX(const Matrix16& m) { return m.m[12]; }

void ExpectNearMatrix(const Matrix16& a, const Matrix16& b, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

// A GpuModel built by hand: bones, hierarchy and animations, without a device. Frees all it
// made.
class Skeleton {
 public:
  Skeleton() {
    model = GpuModel{};
    model.animated = true;
    model.playbackSpeed = 1.0f;
    model.bones = GrowArrayCreate(sizeof(void*));
    model.rootBones = GrowArrayCreate(sizeof(void*));
    model.animations = GrowArrayCreate(sizeof(void*));
  }
  ~Skeleton() {
    for (GpuBone* bone : ownedBones) {
      GrowArrayDestroy(bone->children);
      delete bone;
    }
    for (int64_t a = 0; a < GrowArrayCount(model.animations); ++a) {
      GpuAnimation* animation = RecordAt<GpuAnimation>(model.animations, a);
      for (int64_t c = 0; c < GrowArrayCount(animation->channels); ++c) {
        GpuAnimationChannel* channel = RecordAt<GpuAnimationChannel>(animation->channels, c);
        GrowArrayDestroy(channel->keyTimes);
        GrowArrayDestroy(channel->poses);
        delete channel;
      }
      GrowArrayDestroy(animation->channels);
      delete animation;
    }
    GrowArrayDestroy(model.bones);
    GrowArrayDestroy(model.rootBones);
    GrowArrayDestroy(model.animations);
  }

  // A bone with bind pose `bind` and inverse bind `inverseBind`; in the palette unless told.
  GpuBone* Bone(GpuBone* parent, const Matrix16& bind, const Matrix16& inverseBind,
                bool inPalette = true) {
    auto* bone = new GpuBone();
    ownedBones.push_back(bone);
    bone->bindLocal = bind;
    bone->inverseBind = inverseBind;
    bone->animatedLocal = kIdentityMatrix16;
    bone->skinMatrix = kIdentityMatrix16;
    bone->children = GrowArrayCreate(sizeof(void*));
    bone->parent = parent;
    if (parent != nullptr) {
      AppendRecord(parent->children, bone);
    } else {
      AppendRecord(model.rootBones, bone);
    }
    if (inPalette) AppendRecord(model.bones, bone);
    return bone;
  }

  GpuAnimation* Animation() {
    auto* animation = new GpuAnimation();
    animation->channels = GrowArrayCreate(sizeof(void*));
    AppendRecord(model.animations, animation);
    return animation;
  }

  static GpuAnimationChannel* Channel(GpuAnimation* animation, GpuBone* bone,
                                      std::vector<float> times, std::vector<Matrix16> poses) {
    auto* channel = new GpuAnimationChannel();
    channel->bone = bone;
    channel->keyTimes = GrowArrayCreate(sizeof(float));
    channel->poses = GrowArrayCreate(sizeof(Matrix16));
    for (float t : times) GrowArrayPush(channel->keyTimes, t);
    for (const Matrix16& p : poses) GrowArrayPush(channel->poses, p);
    AppendRecord(animation->channels, channel);
    return channel;
  }

  // Sets the clock and poses the skeleton.
  bool At(int64_t frame) {
    model.animationFrame = frame;
    return AdvanceAnimation(&model);
  }

  GpuModel model;
  std::vector<GpuBone*> ownedBones;
};

TEST(SampleKeys, InterpolatesWrapsAndRestarts) {
  const std::vector<float> times = {0, 1, 2};
  const std::vector<Matrix16> poses = {Moved(0), Moved(10), Moved(30)};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float t;
    float expectedX;
    bool restart;
  };
  const Case cases[] = {
      {0.0f, 0, false},     // first key
      {0.5f, 5, false},     //
      {1.0f, 10, false},    // a key exactly
      {1.5f, 20, false},    //
      {1.99f, 29.8f, false},
      {2.0f, 0, false},     // the last key wraps to the start of the range
      {2.01f, 30, true},    // past the last key: its pose, and the clock restarts
      {-0.5f, 0, false},    // before the first key
      {nan, 0, false},
      {1e30f, 30, true},
      {-1e30f, 0, false},
      {-std::numeric_limits<float>::infinity(), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const SampledPose sampled = SampleKeys(times, poses, c.t);
    EXPECT_NEAR(MoveX(sampled.pose), c.expectedX, 1e-3f);
    EXPECT_EQ(sampled.restart, c.restart);
  }
}

TEST(SampleKeys, UsesTheSmallerOfKeyAndPoseCounts) {
  const std::vector<float> threeTimes = {0, 1, 2};
  const std::vector<Matrix16> twoPoses = {Moved(0), Moved(10)};
  // Only keys 0 and 1 count: time 1 is the last one.
  SampledPose sampled = SampleKeys(threeTimes, twoPoses, 1.5f);
  EXPECT_TRUE(sampled.restart);
  EXPECT_EQ(MoveX(sampled.pose), 10);

  const std::vector<float> oneTime = {0};
  const std::vector<Matrix16> threePoses = {Moved(1), Moved(2), Moved(3)};
  sampled = SampleKeys(oneTime, threePoses, 0.0f);
  EXPECT_FALSE(sampled.restart);
  EXPECT_EQ(MoveX(sampled.pose), 1);
  // A single key at time 0: any later time restarts the clock with that key's pose.
  sampled = SampleKeys(oneTime, threePoses, 0.02f);
  EXPECT_TRUE(sampled.restart);
  EXPECT_EQ(MoveX(sampled.pose), 1);
}

TEST(SampleKeys, EmptyAndDamagedKeysGiveAPoseWithoutFaults) {
  const std::vector<Matrix16> poses = {Moved(4), Moved(8)};
  ExpectNearMatrix(SampleKeys({}, poses, 0.5f).pose, kIdentityMatrix16, 0);
  const std::vector<float> times = {0, 1};
  ExpectNearMatrix(SampleKeys(times, {}, 0.5f).pose, kIdentityMatrix16, 0);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> nanTimes = {nan, nan};
  EXPECT_EQ(MoveX(SampleKeys(nanTimes, poses, 0.5f).pose), 8);

  // A key range that overflows the 1/10000 steps still wraps and interpolates.
  const std::vector<float> hugeTimes = {0, 1e30f};
  const SampledPose huge = SampleKeys(hugeTimes, poses, 0.5f);
  EXPECT_FALSE(huge.restart);
  EXPECT_NEAR(MoveX(huge.pose), 4, 1e-3f);

  // Negative key times: the wrapped time lies after every key, which gives the last pose.
  const std::vector<float> negativeTimes = {-3, -1};
  EXPECT_EQ(MoveX(SampleKeys(negativeTimes, poses, -2.0f).pose), 8);
  EXPECT_TRUE(SampleKeys(negativeTimes, poses, 0.0f).restart);
}

TEST(AdvanceAnimation, RefusesWhatCannotPlay) {
  Skeleton skeleton;
  EXPECT_FALSE(skeleton.At(0));  // no animation
  skeleton.Animation();
  EXPECT_FALSE(skeleton.At(0));  // no root bones
  skeleton.Bone(nullptr, Moved(1), Moved(-1));
  EXPECT_TRUE(skeleton.At(0));
  skeleton.model.currentAnimation = 1;
  EXPECT_FALSE(skeleton.At(0));
  skeleton.model.currentAnimation = -1;
  EXPECT_FALSE(skeleton.At(0));
  skeleton.model.currentAnimation = 0;
  skeleton.model.animated = false;
  EXPECT_FALSE(skeleton.At(0));
}

TEST(AdvanceAnimation, ClockReachesKeyOneAtFrameFiftyAndRestartsAfterFrameHundred) {
  Skeleton skeleton;
  GpuBone* root = skeleton.Bone(nullptr, kIdentityMatrix16, kIdentityMatrix16);
  GpuAnimation* walk = skeleton.Animation();
  Skeleton::Channel(walk, root, {0, 1, 2}, {Moved(0), Moved(10), Moved(30)});

  ASSERT_TRUE(skeleton.At(50));
  EXPECT_NEAR(MoveX(root->animatedLocal), 10, 1e-4f);
  EXPECT_NEAR(MoveX(root->skinMatrix), 10, 1e-4f);
  EXPECT_EQ(skeleton.model.animationFrame, 50);

  ASSERT_TRUE(skeleton.At(100));  // t = 2 wraps to the start
  EXPECT_NEAR(MoveX(root->animatedLocal), 0, 1e-4f);
  EXPECT_EQ(skeleton.model.animationFrame, 100);

  ASSERT_TRUE(skeleton.At(101));
  EXPECT_NEAR(MoveX(root->animatedLocal), 30, 1e-4f);
  EXPECT_EQ(skeleton.model.animationFrame, 0);

  // Speed 2 halves the frames per key.
  skeleton.model.playbackSpeed = 2.0f;
  ASSERT_TRUE(skeleton.At(25));
  EXPECT_NEAR(MoveX(root->animatedLocal), 10, 1e-4f);
}

// A root rotated and moved, a child placed on it; inverse binds are the inverses of the bones'
// world bind poses, as a model's skin gives them.
struct TwoBoneArm {
  Matrix4 rootBind = Multiply(RotationZ(0.3f), Translation({2, 1, 0, 1}));
  Matrix4 childBind = Multiply(RotationX(0.5f), Translation({0, 4, 1, 1}));
  Matrix4 childWorldBind = Multiply(childBind, rootBind);
  GpuBone* root;
  GpuBone* child;

  explicit TwoBoneArm(Skeleton* skeleton) {
    root = skeleton->Bone(nullptr, M16(rootBind), M16(Inverse(rootBind)));
    child = skeleton->Bone(root, M16(childBind), M16(Inverse(childWorldBind)));
  }
};

TEST(AdvanceAnimation, BindPoseGivesIdentitySkins) {
  Skeleton skeleton;
  TwoBoneArm arm(&skeleton);
  GpuAnimation* still = skeleton.Animation();
  // A channel whose target names no bone of the palette moves nothing.
  Skeleton::Channel(still, nullptr, {0, 1}, {Moved(50), Moved(60)});
  ASSERT_TRUE(skeleton.At(20));
  ExpectNearMatrix(arm.root->animatedLocal, arm.root->bindLocal, 0);
  ExpectNearMatrix(arm.child->animatedLocal, arm.child->bindLocal, 0);
  ExpectNearMatrix(arm.root->skinMatrix, kIdentityMatrix16, 1e-5f);
  ExpectNearMatrix(arm.child->skinMatrix, kIdentityMatrix16, 1e-5f);
}

TEST(AdvanceAnimation, SkinMovesBindPointsToTheirPosedPlaces) {
  Skeleton skeleton;
  TwoBoneArm arm(&skeleton);
  const Matrix4 rootPose = Multiply(RotationZ(1.2f), Translation({2, 1, 3, 1}));
  const Matrix4 childPose = Multiply(RotationY(-0.7f), Translation({0, 4, 1, 1}));
  GpuAnimation* wave = skeleton.Animation();
  Skeleton::Channel(wave, arm.root, {0}, {M16(rootPose)});
  Skeleton::Channel(wave, arm.child, {0}, {M16(childPose)});
  ASSERT_TRUE(skeleton.At(0));

  // A point given in the child's bone space sits at p x childWorldBind in the bind pose; the
  // skin takes it to p x childPose x rootPose.
  const Float4 local = {0.5f, -1, 2, 1};
  const Float4 bound = TransformPoint(local, arm.childWorldBind);
  const Float4 skinned = TransformPoint(bound, M4(arm.child->skinMatrix));
  const Float4 expected = TransformPoint(TransformPoint(local, childPose), rootPose);
  EXPECT_NEAR(skinned.x, expected.x, 1e-4f);
  EXPECT_NEAR(skinned.y, expected.y, 1e-4f);
  EXPECT_NEAR(skinned.z, expected.z, 1e-4f);
  EXPECT_NEAR(skinned.w, 1, 1e-5f);

  const Float4 rootLocal = {1, 2, 3, 1};
  const Float4 rootSkinned =
      TransformPoint(TransformPoint(rootLocal, arm.rootBind), M4(arm.root->skinMatrix));
  const Float4 rootExpected = TransformPoint(rootLocal, rootPose);
  EXPECT_NEAR(rootSkinned.x, rootExpected.x, 1e-4f);
  EXPECT_NEAR(rootSkinned.y, rootExpected.y, 1e-4f);
  EXPECT_NEAR(rootSkinned.z, rootExpected.z, 1e-4f);
}

TEST(AdvanceAnimation, LastChannelOfABoneWins) {
  Skeleton skeleton;
  GpuBone* root = skeleton.Bone(nullptr, kIdentityMatrix16, kIdentityMatrix16);
  GpuAnimation* animation = skeleton.Animation();
  Skeleton::Channel(animation, root, {0}, {Moved(3)});
  Skeleton::Channel(animation, root, {0}, {Moved(7)});
  ASSERT_TRUE(skeleton.At(0));
  EXPECT_EQ(MoveX(root->animatedLocal), 7);
}

TEST(AdvanceAnimation, RootOutsideThePaletteLeavesTheBindPoseAlone) {
  Skeleton skeleton;
  // The skeleton's top node carries a transform but is no joint of the skin.
  const Matrix4 top = Multiply(RotationX(1.5707963f), Translation({0, 0, 5, 1}));
  GpuBone* root = skeleton.Bone(nullptr, M16(top), kIdentityMatrix16, /*inPalette=*/false);
  const Matrix4 jointBind = Translation({1, 0, 0, 1});
  GpuBone* joint =
      skeleton.Bone(root, M16(jointBind), M16(Inverse(Multiply(jointBind, top))));
  skeleton.Animation();
  ASSERT_TRUE(skeleton.At(0));
  ExpectNearMatrix(root->skinMatrix, kIdentityMatrix16, 1e-5f);
  ExpectNearMatrix(joint->skinMatrix, kIdentityMatrix16, 1e-5f);
}

TEST(AdvanceAnimation, DamagedHierarchiesEnd) {
  Skeleton skeleton;
  GpuBone* root = skeleton.Bone(nullptr, Moved(1), kIdentityMatrix16);
  GpuBone* child = skeleton.Bone(root, Moved(2), kIdentityMatrix16);
  // The child lists its parent as a child (a cycle), and itself many times over.
  AppendRecord(child->children, root);
  for (int i = 0; i < 60; ++i) AppendRecord(child->children, child);
  GpuBone* chain = child;
  for (int depth = 0; depth < 40; ++depth) {
    GpuBone* next = skeleton.Bone(chain, Moved(0.5f), kIdentityMatrix16);
    AppendRecord(chain->children, next);  // every link twice: 2^40 paths without a guard
    chain = next;
  }
  // Singular bind poses, not-a-number keys and poses whose products overflow give no
  // infinities, neither to the bone nor to its children.
  Matrix16 zero{};
  GpuBone* flat = skeleton.Bone(root, zero, zero);
  Matrix16 nanPose = Moved(1);
  nanPose.m[5] = std::numeric_limits<float>::quiet_NaN();
  GpuBone* notANumber = skeleton.Bone(root, Moved(1), kIdentityMatrix16);
  GpuBone* tiny = skeleton.Bone(root, M16(Scaling({1e-30f, 1e-30f, 1e-30f, 1})), kIdentityMatrix16);
  GpuBone* belowTiny = skeleton.Bone(tiny, Moved(1), kIdentityMatrix16);
  GpuAnimation* animation = skeleton.Animation();
  Skeleton::Channel(animation, notANumber, {0}, {nanPose});
  Skeleton::Channel(animation, tiny, {0}, {M16(Scaling({1e30f, 1e30f, 1e30f, 1}))});
  ASSERT_TRUE(skeleton.At(0));
  for (const GpuBone* bone : {flat, chain, notANumber, tiny, belowTiny}) {
    for (float v : bone->skinMatrix.m) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(SwitchAnimation, FadesOverFiveFramesFromTheOldPose) {
  Skeleton skeleton;
  GpuBone* root = skeleton.Bone(nullptr, kIdentityMatrix16, kIdentityMatrix16);
  GpuBone* onlyNew = skeleton.Bone(root, kIdentityMatrix16, kIdentityMatrix16);
  GpuAnimation* stand = skeleton.Animation();
  Skeleton::Channel(stand, root, {0, 1}, {Moved(0), Moved(0)});
  GpuAnimation* walk = skeleton.Animation();
  Skeleton::Channel(walk, root, {0, 1}, {Moved(10), Moved(10)});
  Skeleton::Channel(walk, onlyNew, {0, 1}, {Moved(4), Moved(4)});

  ASSERT_TRUE(skeleton.At(10));
  ASSERT_TRUE(SwitchAnimation(&skeleton.model, 1, 1.0f));
  EXPECT_EQ(skeleton.model.currentAnimation, 1);
  EXPECT_TRUE(root->blending);
  EXPECT_EQ(root->blendFrames, kCrossFadeFrames);

  const float expected[] = {2, 4, 6, 8, 10, 10};
  for (int call = 0; call < 6; ++call) {
    ASSERT_TRUE(skeleton.At(10));
    EXPECT_NEAR(MoveX(root->animatedLocal), expected[call], 1e-4f);
    // The fifth call ends the fade.
    EXPECT_EQ(root->blending, call < 4) << "call " << call;
    // A bone only the new animation moves starts its fade at the new pose: no jump.
    EXPECT_NEAR(MoveX(onlyNew->animatedLocal), 4, 1e-4f);
  }
  EXPECT_EQ(root->blendCounter, 0);
}

TEST(SwitchAnimation, SameAnimationStillFadesAndBadIndexChangesNothing) {
  Skeleton skeleton;
  GpuBone* root = skeleton.Bone(nullptr, kIdentityMatrix16, kIdentityMatrix16);
  GpuAnimation* walk = skeleton.Animation();
  Skeleton::Channel(walk, root, {0, 1, 2}, {Moved(0), Moved(10), Moved(20)});

  skeleton.model.animationFrame = 50;
  ASSERT_TRUE(SwitchAnimation(&skeleton.model, 0, 2.0f));
  EXPECT_EQ(skeleton.model.playbackSpeed, 2.0f);
  EXPECT_TRUE(root->blending);
  // The fade starts at the pose of the switch time, taken at the new speed (t = 2 wraps to 0).
  EXPECT_NEAR(MoveX(root->blendStart), 0, 1e-4f);

  for (int32_t bad : {-1, 1, 1000}) {
    EXPECT_FALSE(SwitchAnimation(&skeleton.model, bad, 5.0f));
  }
  EXPECT_EQ(skeleton.model.currentAnimation, 0);
  EXPECT_EQ(skeleton.model.playbackSpeed, 2.0f);
  EXPECT_TRUE(root->blending);
}

// The switch samples every channel, one that moves no bone too: one past its last key restarts
// the clock, as it would during playback.
TEST(SwitchAnimation, AnyChannelPastItsLastKeyRestartsTheClock) {
  Skeleton skeleton;
  GpuBone* root = skeleton.Bone(nullptr, kIdentityMatrix16, kIdentityMatrix16);
  GpuAnimation* walk = skeleton.Animation();
  Skeleton::Channel(walk, root, {0, 10}, {Moved(0), Moved(10)});
  Skeleton::Channel(walk, nullptr, {0, 1}, {Moved(50), Moved(60)});
  skeleton.model.animationFrame = 100;  // t = 2: past the bone-less channel's last key only
  ASSERT_TRUE(SwitchAnimation(&skeleton.model, 0, 1.0f));
  EXPECT_EQ(skeleton.model.animationFrame, 0);
  EXPECT_NEAR(MoveX(root->blendStart), 2, 1e-4f);
}

}  // namespace
