// bench_skeleton [BONES]: a skeleton of BONES bones (100,000 by default; bone i is a child of
// bone (i - 1) / 2) with one animation that moves every bone, uploaded on a device that was never
// initialised (so only the CPU work is timed: the palette, the hierarchy links, the channel
// bindings) and then played for ten frames. Prints the upload time, the time per frame and the
// ratio of upload plus one frame to the one-second limit, next to the same figures for a
// skeleton a fifth of the size (the work should grow with the bones, not with their square).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/model/BestSeconds.h"
#include "render/AnimationPlayback.h"
#include "render/CommonDevice.h"
#include "render/GpuModel.h"

namespace {

constexpr double kLimitSeconds = 1.0;
constexpr int kFrames = 10;

ModelData* Skeleton(int bones) {
  ModelData* model = CreateModelData();
  model->modelId.Assign(u"skeleton");
  for (int i = 0; i < bones; ++i) {
    ModelBone* bone = CreateModelBone();
    std::string id = "bone" + std::to_string(i);
    bone->id.Assign(std::u16string(id.begin(), id.end()));
    bone->name.Assign(bone->id.View());
    bone->jointMatrix = kIdentityMatrix16;
    bone->jointMatrix.m[12] = 1.0f;
    bone->invBindMatrix = kIdentityMatrix16;
    AppendRecord(model->boneArray, bone);
    if (i == 0) {
      AppendRecord(model->rootBones, bone);
    } else {
      AppendRecord(RecordAt<ModelBone>(model->boneArray, (i - 1) / 2)->children, bone);
    }
  }
  ModelAnimation* animation = CreateModelAnimation();
  animation->id.Assign(u"wave");
  for (int i = 0; i < bones; ++i) {
    AnimationChannel* channel = CreateAnimationChannel();
    channel->target = RecordAt<ModelBone>(model->boneArray, i)->id;
    for (float t : {0.0f, 1.0f}) {
      GrowArrayPush(channel->keyTimes, t);
      Matrix16 pose = kIdentityMatrix16;
      pose.m[13] = t;
      GrowArrayPush(channel->poses, pose);
    }
    AppendRecord(animation->channels, channel);
  }
  AppendRecord(model->animations, animation);
  return model;
}

struct Figures {
  double uploadSeconds;
  double frameSeconds;
};

Figures Measure(int bones) {
  ModelData* model = Skeleton(bones);
  CCommonDevice1 device;  // never initialised: no GPU object is made
  GpuModel gpu{};
  Figures figures{};
  figures.uploadSeconds = BestSeconds(1, [&] {
    InitGpuModel(&gpu);
    UploadModel(&gpu, &device, model, nullptr, true);
  });
  figures.frameSeconds = BestSeconds(1, [&] {
                           for (int frame = 0; frame < kFrames; ++frame) {
                             gpu.animationFrame += 5;
                             AdvanceAnimation(&gpu);
                           }
                         }) / kFrames;
  ReleaseGpuModel(&gpu);
  ReleaseModelData(model);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const int bones = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (bones < 5) {
    std::fprintf(stderr, "usage: bench_skeleton [BONES (at least 5)]\n");
    return 2;
  }
  const Figures small = Measure(bones / 5);
  const Figures large = Measure(bones);
  std::printf("bones     upload s   frame s    upload+frame / 1 s limit\n");
  for (const auto& [count, f] : {std::pair{bones / 5, small}, std::pair{bones, large}}) {
    std::printf("%-9d %-10.4f %-10.4f %.4f\n", count, f.uploadSeconds, f.frameSeconds,
                (f.uploadSeconds + f.frameSeconds) / kLimitSeconds);
  }
  std::printf("growth for 5x the bones: %.1fx (linear work: about 5x)\n",
              (large.uploadSeconds + large.frameSeconds) / (small.uploadSeconds + small.frameSeconds));
  return 0;
}
