// Skeleton animation playback: poses a GpuModel's skeleton every frame from its current
// animation and composes each bone's skinMatrix, and switches animations with a five-frame
// cross-fade from the pose the old animation had at the switch.
//
// The clock is the model's animationFrame (its owner adds to it): 50 frames are one unit of key
// time at playback speed 1. Every animation loops: when a sampled channel's time passes its
// last key, the clock goes back to 0 and that channel gives its last pose for this frame.
//
// Cost per frame: one hash look-up and one sample per channel of the current animation, one
// hash insertion per palette bone, and one 4 x 4 inverse and three products per bone of the
// hierarchy: linear in the skeleton and the channels. Nothing allocates once the per-thread
// scratch space (hierarchy walk, palette map) has grown to the skeleton's size.
// The math is pure functions over plain data (below) so it is tested without a GPU.
#pragma once

#include <cstdint>
#include <span>

#include "model/ModelData.h"
#include "render/GpuModel.h"

// Frames over which SwitchAnimation fades from the old pose into the new animation.
inline constexpr int32_t kCrossFadeFrames = 5;
// Frames per unit of key time at playback speed 1.
inline constexpr float kFramesPerKeyTime = 50.0f;

// The result of sampling keys: the pose, and whether the time lay past the last key (the clock
// restarts).
struct SampledPose {
  Matrix16 pose;
  bool restart;
};

// Samples ascending key times with one pose per key at time t. Only the first
// min(keyTimes, poses) keys are used; without any the pose is the identity. Past the last key
// the pose is the last one and `restart` is set. Otherwise the time is wrapped into the key range
// in steps of 1/10000 (c = (trunc(t x 10000) mod trunc(last x 10000)) / 10000, 0 when the range
// truncates to 0) and the two keys around it are blended element by element. Huge, negative or
// not-a-number times and key times give a pose of the keys without undefined behaviour.
SampledPose SampleKeys(std::span<const float> keyTimes, std::span<const Matrix16> poses, float t);

// One step of a cross-fade: start + (pose - start) x counter / frames, element by element.
Matrix16 BlendPoses(const Matrix16& start, const Matrix16& pose, int32_t counter, int32_t frames);

// A bone's final matrix from its local pose A, bind pose B and inverse bind I:
// (I x A) x inverse(I x B), times the parent's skin matrix when there is a parent. When I x B
// cannot be inverted its inverse counts as the identity; a result that is not finite gives the
// identity.
Matrix16 ComposeSkinMatrix(const Matrix16& animatedLocal, const Matrix16& bindLocal,
                           const Matrix16& inverseBind, const Matrix16* parentSkin);

// The channel's pose at time t (SampleKeys over its keys); restarts the model's clock
// (animationFrame = 0) when t lies past the channel's last key. A null channel gives the
// identity.
Matrix16 SampleChannel(GpuModel* model, const GpuAnimationChannel* channel, float t);

// Poses the skeleton for the current animationFrame. False (nothing changed) when the model is
// not animated, currentAnimation is not an index of animations, or there are no root bones;
// true when it posed the skeleton. A hierarchy that reaches a bone twice (a damaged model)
// composes that bone once, from the first parent that reached it.
bool AdvanceAnimation(GpuModel* model);

// Starts animation `index` at playback speed `speed` with a five-frame cross-fade from the
// current pose; switching to the current animation fades too. False when the index is out of
// range (nothing changes).
bool SwitchAnimation(GpuModel* model, int32_t index, float speed);
