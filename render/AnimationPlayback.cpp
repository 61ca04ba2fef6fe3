#include "render/AnimationPlayback.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/math/Matrix.h"

namespace {

// Key times are wrapped in steps of 1/10000.
constexpr float kKeyTimeSteps = 10000.0f;
// Truncated key times are held within +-2^62, which keeps the modulo defined.
constexpr double kTruncationLimit = 4611686018427387904.0;

Matrix4 ToMatrix4(const Matrix16& m) { return MatrixFromFloats(m.m); }

Matrix16 ToMatrix16(const Matrix4& m) {
  Matrix16 result;
  std::memcpy(result.m, m.m, sizeof(result.m));
  return result;
}

// Truncates toward zero, saturating far-out values; not-a-number gives 0.
int64_t TruncateSaturated(float value) {
  const double v = value;
  if (std::isnan(v)) return 0;
  if (v >= kTruncationLimit) return static_cast<int64_t>(kTruncationLimit);
  if (v <= -kTruncationLimit) return -static_cast<int64_t>(kTruncationLimit);
  return static_cast<int64_t>(v);
}

template <class T>
std::span<const T> ElementsOf(const GrowArray* array) {
  if (array == nullptr || array->count <= 0 ||
      array->elementSize != static_cast<int64_t>(sizeof(T))) {
    return {};
  }
  return {reinterpret_cast<const T*>(array->data), static_cast<size_t>(array->count)};
}

GpuBone* BoneAt(const GrowArray* bones, int64_t i) { return RecordAt<GpuBone>(bones, i); }

// The set of bones one hierarchy pass has reached: open addressing over pointers, kept between
// frames so that a pass does not allocate once it has grown to the skeleton's size.
class BoneVisits {
 public:
  void Clear() {
    std::fill(slots_.begin(), slots_.end(), nullptr);
    used_ = 0;
  }
  // True when the bone had not been reached in this pass.
  bool Insert(const GpuBone* bone) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    size_t i = Hash(bone) & (slots_.size() - 1);
    while (slots_[i] != nullptr) {
      if (slots_[i] == bone) return false;
      i = (i + 1) & (slots_.size() - 1);
    }
    slots_[i] = bone;
    ++used_;
    return true;
  }

 private:
  static size_t Hash(const GpuBone* bone) {
    auto v = reinterpret_cast<uintptr_t>(bone);
    v ^= v >> 17;
    v *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(v ^ (v >> 29));
  }
  void Grow() {
    std::vector<const GpuBone*> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 256 : old.size() * 2, nullptr);
    used_ = 0;
    for (const GpuBone* bone : old) {
      if (bone != nullptr) Insert(bone);
    }
  }
  std::vector<const GpuBone*> slots_;
  size_t used_ = 0;
};

struct HierarchyStep {
  GpuBone* bone;
  GpuBone* parent;  // the bone the pass came from; null for a root
};

// Visits every bone reachable from the root bones once, parents before children and children
// in order, calling visit(bone, parent).
template <class Visit>
void ForEachInHierarchy(GpuModel* model, Visit visit) {
  thread_local BoneVisits visits;
  thread_local std::vector<HierarchyStep> stack;
  visits.Clear();
  stack.clear();
  const int64_t rootCount = GrowArrayCount(model->rootBones);
  for (int64_t r = 0; r < rootCount; ++r) {
    GpuBone* root = BoneAt(model->rootBones, r);
    if (root == nullptr) continue;
    stack.push_back({root, nullptr});
    while (!stack.empty()) {
      const HierarchyStep step = stack.back();
      stack.pop_back();
      if (!visits.Insert(step.bone)) continue;
      visit(step.bone, step.parent);
      const int64_t childCount = GrowArrayCount(step.bone->children);
      for (int64_t c = childCount - 1; c >= 0; --c) {
        GpuBone* child = BoneAt(step.bone->children, c);
        if (child != nullptr) stack.push_back({child, step.bone});
      }
    }
  }
}

// Palette bones with a value each (the pose a channel gave it this frame), by pointer: one pass
// over the palette and one over the channels replace a search of every channel per bone.
// Kept between frames per thread, so a frame does not allocate once it has grown.
class PaletteMap {
 public:
  // Takes the model's palette; every bone starts without a value.
  void Reset(const GpuModel* model) {
    const int64_t count = GrowArrayCount(model->bones);
    const size_t wanted = RoomFor(static_cast<size_t>(count));
    if (slots_.size() < wanted || slots_.size() > 4 * wanted) slots_.assign(wanted, Slot{});
    std::fill(slots_.begin(), slots_.end(), Slot{});
    poses_.clear();
    for (int64_t i = 0; i < count; ++i) {
      if (const GpuBone* bone = BoneAt(model->bones, i)) *Locate(bone) = Slot{bone, -1};
    }
  }
  bool Contains(const GpuBone* bone) const { return bone != nullptr && LocateConst(bone)->bone == bone; }
  // Gives a palette bone its pose (the last one given wins); other bones are ignored.
  void Set(const GpuBone* bone, const Matrix16& pose) {
    if (bone == nullptr) return;
    Slot* slot = Locate(bone);
    if (slot->bone != bone) return;
    if (slot->pose < 0) {
      slot->pose = static_cast<int64_t>(poses_.size());
      poses_.push_back(pose);
    } else {
      poses_[static_cast<size_t>(slot->pose)] = pose;
    }
  }
  // The pose given to the bone this frame, or null.
  const Matrix16* PoseOf(const GpuBone* bone) const {
    const Slot* slot = LocateConst(bone);
    return slot->bone == bone && slot->pose >= 0 ? &poses_[static_cast<size_t>(slot->pose)] : nullptr;
  }

 private:
  struct Slot {
    const GpuBone* bone = nullptr;
    int64_t pose = -1;  // index into poses_, -1 until a channel gives the bone a pose
  };
  static size_t RoomFor(size_t count) {
    size_t room = 16;
    while (room < count * 2) room *= 2;
    return room;
  }
  static size_t Hash(const GpuBone* bone) {
    auto v = reinterpret_cast<uintptr_t>(bone);
    v ^= v >> 17;
    v *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(v ^ (v >> 29));
  }
  // The bone's slot, or the empty slot where it would go (the table is never full).
  Slot* Locate(const GpuBone* bone) { return const_cast<Slot*>(LocateConst(bone)); }
  const Slot* LocateConst(const GpuBone* bone) const {
    size_t i = Hash(bone) & (slots_.size() - 1);
    while (slots_[i].bone != nullptr && slots_[i].bone != bone) i = (i + 1) & (slots_.size() - 1);
    return &slots_[i];
  }
  std::vector<Slot> slots_;
  std::vector<Matrix16> poses_;
};

PaletteMap& ThreadPalette() {
  thread_local PaletteMap palette;
  return palette;
}

// Samples every channel of `animation` that moves a palette bone, in channel order, so that the
// last channel of a bone gives its pose.
void SampleChannels(GpuModel* model, const GpuAnimation* animation, float t, PaletteMap* palette) {
  const int64_t channelCount = GrowArrayCount(animation->channels);
  for (int64_t c = 0; c < channelCount; ++c) {
    const GpuAnimationChannel* channel = RecordAt<GpuAnimationChannel>(animation->channels, c);
    if (channel == nullptr || !palette->Contains(channel->bone)) continue;
    palette->Set(channel->bone, SampleChannel(model, channel, t));
  }
}

// Marks every palette bone the animation moves as fading from its pose at time t. Every
// channel is sampled, one that moves no bone too, so any of them past its last key restarts
// the clock.
void StartFade(GpuModel* model, const GpuAnimation* animation, float t, const PaletteMap& palette) {
  const int64_t channelCount = GrowArrayCount(animation->channels);
  for (int64_t c = 0; c < channelCount; ++c) {
    const GpuAnimationChannel* channel = RecordAt<GpuAnimationChannel>(animation->channels, c);
    if (channel == nullptr) continue;
    const Matrix16 pose = SampleChannel(model, channel, t);
    if (!palette.Contains(channel->bone)) continue;
    GpuBone* bone = channel->bone;
    bone->blendStart = pose;
    bone->blending = true;
    bone->blendFrames = kCrossFadeFrames;
    bone->blendCounter = 0;
  }
}

float ClockTime(const GpuModel* model, float speed) {
  return static_cast<float>(model->animationFrame) * speed / kFramesPerKeyTime;
}

}  // namespace

SampledPose SampleKeys(std::span<const float> keyTimes, std::span<const Matrix16> poses,
                       float t) {
  const size_t count = std::min(keyTimes.size(), poses.size());
  if (count == 0) return {kIdentityMatrix16, false};
  const float last = keyTimes[count - 1];
  if (t > last) return {poses[count - 1], true};

  const int64_t range = TruncateSaturated(last * kKeyTimeSteps);
  const float c = range == 0 ? 0.0f
                             : static_cast<float>(TruncateSaturated(t * kKeyTimeSteps) % range) /
                                   kKeyTimeSteps;
  size_t i = 0;
  while (i < count && !(c <= keyTimes[i])) ++i;
  // Key times that do not ascend (a damaged file) may leave no key at or after c.
  if (i == count) return {poses[count - 1], false};
  if (i == 0) return {poses[0], false};

  float w = (c - keyTimes[i - 1]) / (keyTimes[i] - keyTimes[i - 1]);
  if (!(w >= 0.0f)) w = 0.0f;
  if (w > 1.0f) w = 1.0f;
  SampledPose result{poses[i - 1], false};
  for (int e = 0; e < 16; ++e) {
    result.pose.m[e] = poses[i - 1].m[e] + (poses[i].m[e] - poses[i - 1].m[e]) * w;
  }
  return result;
}

Matrix16 BlendPoses(const Matrix16& start, const Matrix16& pose, int32_t counter,
                    int32_t frames) {
  if (frames <= 0) return pose;
  Matrix16 result;
  for (int e = 0; e < 16; ++e) {
    result.m[e] = start.m[e] + (pose.m[e] - start.m[e]) * static_cast<float>(counter) /
                                   static_cast<float>(frames);
  }
  return result;
}

Matrix16 ComposeSkinMatrix(const Matrix16& animatedLocal, const Matrix16& bindLocal,
                           const Matrix16& inverseBind, const Matrix16* parentSkin) {
  const Matrix4 inverse = ToMatrix4(inverseBind);
  const Matrix4 posed = Multiply(inverse, ToMatrix4(animatedLocal));
  // Inverse gives the identity for a singular matrix, so a damaged bind pose cannot produce
  // infinities here.
  const Matrix4 unbind = Inverse(Multiply(inverse, ToMatrix4(bindLocal)));
  Matrix4 skin = Multiply(posed, unbind);
  if (parentSkin != nullptr) skin = Multiply(skin, ToMatrix4(*parentSkin));
  // Damaged poses (not-a-number keys, values whose products overflow) leave the bone in its
  // bind pose rather than carry NaN into the draws and the collider shapes.
  for (float v : skin.m) {
    if (!std::isfinite(v)) return kIdentityMatrix16;
  }
  return ToMatrix16(skin);
}

Matrix16 SampleChannel(GpuModel* model, const GpuAnimationChannel* channel, float t) {
  if (channel == nullptr) return kIdentityMatrix16;
  const SampledPose sampled =
      SampleKeys(ElementsOf<float>(channel->keyTimes), ElementsOf<Matrix16>(channel->poses), t);
  if (sampled.restart && model != nullptr) model->animationFrame = 0;
  return sampled.pose;
}

bool AdvanceAnimation(GpuModel* model) {
  if (model == nullptr || !model->animated) return false;
  const int32_t a = model->currentAnimation;
  if (a < 0 || a >= GrowArrayCount(model->animations)) return false;
  if (GrowArrayCount(model->rootBones) == 0) return false;
  const GpuAnimation* animation = RecordAt<GpuAnimation>(model->animations, a);
  if (animation == nullptr) return false;

  const float t = ClockTime(model, model->playbackSpeed);

  // Every bone of the hierarchy starts from its bind pose, roots included, so that a root that
  // is not in the palette (and so is never posed below) leaves its children in the bind pose.
  ForEachInHierarchy(model, [](GpuBone* bone, GpuBone*) {
    bone->skinMatrix = kIdentityMatrix16;
    bone->animatedLocal = bone->bindLocal;
  });

  PaletteMap& palette = ThreadPalette();
  palette.Reset(model);
  SampleChannels(model, animation, t, &palette);
  const int64_t boneCount = GrowArrayCount(model->bones);
  for (int64_t i = 0; i < boneCount; ++i) {
    GpuBone* bone = BoneAt(model->bones, i);
    if (bone == nullptr) continue;
    const Matrix16* sampled = palette.PoseOf(bone);
    Matrix16 pose = sampled != nullptr ? *sampled : bone->bindLocal;
    if (bone->blending) {
      ++bone->blendCounter;
      if (bone->blendCounter < bone->blendFrames) {
        pose = BlendPoses(bone->blendStart, pose, bone->blendCounter, bone->blendFrames);
      } else {
        bone->blending = false;
        bone->blendFrames = 0;
        bone->blendCounter = 0;
      }
    }
    bone->animatedLocal = pose;
  }

  ForEachInHierarchy(model, [](GpuBone* bone, GpuBone* parent) {
    bone->skinMatrix = ComposeSkinMatrix(bone->animatedLocal, bone->bindLocal, bone->inverseBind,
                                         parent != nullptr ? &parent->skinMatrix : nullptr);
  });
  return true;
}

bool SwitchAnimation(GpuModel* model, int32_t index, float speed) {
  if (model == nullptr || index < 0 || index >= GrowArrayCount(model->animations)) return false;
  const int32_t previous = model->currentAnimation;
  model->playbackSpeed = speed;
  const float t = ClockTime(model, speed);

  const int64_t boneCount = GrowArrayCount(model->bones);
  for (int64_t i = 0; i < boneCount; ++i) {
    GpuBone* bone = BoneAt(model->bones, i);
    if (bone == nullptr) continue;
    bone->blending = false;
    bone->blendFrames = 0;
    bone->blendCounter = 0;
  }

  PaletteMap& palette = ThreadPalette();
  palette.Reset(model);
  if (const GpuAnimation* next = RecordAt<GpuAnimation>(model->animations, index)) {
    StartFade(model, next, t, palette);
  }
  // The old animation's pose wins for bones both animations move.
  if (previous >= 0 && previous < GrowArrayCount(model->animations)) {
    if (const GpuAnimation* old = RecordAt<GpuAnimation>(model->animations, previous)) {
      StartFade(model, old, t, palette);
    }
  }
  model->currentAnimation = index;
  return true;
}
