// Render benchmark, headless at 1920 x 1080 with the Model pipeline, in two parts.
//
// 1. N copies (1, 100, 1000) of one 5,000-triangle textured model, copies of one shared asset:
//    per N the frames per second, the CPU time per frame of our own code (transforms, constant
//    writes, command recording: from the frame constants to SubmitCommands) and its share of the
//    frame time; the goal is a share of at most 10 % at N = 1000.
// 2. 10,000 copies of one textured demo-world model (the barrel, written by the demo world
//    generator into a temporary folder) loaded through LoadModelFile and placed on a 100 x 100
//    grid: device memory and resident memory per copy beyond the shared asset (goal: under
//    2 KB), the load time of the 10,000 copies against loading the file once plus creating
//    10,000 transforms (ratio), and frames per second with our CPU share, drawing every copy and
//    skipping the copies outside the view, with the count of pixels in which the two pictures
//    differ (0: the same picture).
//
//   bench_render [frames per case, default 20: 10 x that at N = 1, a fifth (at least 3) from
//   N = 1000 on]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <malloc.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/LoadModelFile.h"
#include "render/ModelAsset.h"
#include "render/SceneFrame.h"
#include "render/ViewCulling.h"
#include "render/math/Matrix.h"
#include "tests/support/ModelBuilder.h"
#include "tools/make-demo-world/DemoWorld.h"
#include "tools/make-demo-world/Models.h"

namespace {

// Resident memory of the process in MB (Linux /proc/self/statm).
double ResidentMegabytes() {
  FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  long pages = 0, resident = 0;
  if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(file);
  return resident * 4096.0 / (1024.0 * 1024.0);
}

// Bytes the process's heap has handed out and not taken back (glibc).
double HeapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kGrid = 50;  // 50 x 50 quads = 5,000 triangles

// A textured, gently waved square of 5,000 triangles in the ground plane.
ModelData* BuildModel() {
  using namespace modelbuilder;
  ModelData* model = CreateModelData();
  model->modelId.Assign(u"bench");
  const std::string texture = MG_BENCH_TEXTURE;
  const size_t slash = texture.rfind('/');
  model->directory.Assign(std::u16string(texture.begin(), texture.begin() + static_cast<long>(slash) + 1));
  AddTexture(model, u"tex", std::u16string(texture.begin() + static_cast<long>(slash) + 1, texture.end()));
  const float white[4] = {1, 1, 1, 1};
  AddMaterial(model, u"mat", white, u"tex");
  ModelGeometry* g = CreateModelGeometry();
  std::vector<float> positions, normals, uvs;
  for (int y = 0; y <= kGrid; ++y)
    for (int x = 0; x <= kGrid; ++x) {
      positions.insert(positions.end(), {x / 10.0f - 2.5f, y / 10.0f - 2.5f,
                                         0.2f * std::sin(x * 0.3f) * std::cos(y * 0.3f)});
      normals.insert(normals.end(), {0, 0, 1});
      uvs.insert(uvs.end(), {x / 10.0f, y / 10.0f});
    }
  AddFloatArray(g, u"p", 3, positions);
  AddFloatArray(g, u"n", 3, normals);
  AddFloatArray(g, u"t", 2, uvs);
  std::vector<int32_t> indices;
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) {
      int a = y * (kGrid + 1) + x, b = a + 1, c = a + kGrid + 1, d = c + 1;
      indices.insert(indices.end(), {a, b, d, a, d, c});
    }
  AddTriangles(g, u"mat", u"p", u"n", u"t", indices);
  AppendRecord(model->geometries, g);
  return model;
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The camera of part 1: above and behind the grid of copies.
FrameCameraValues OverviewCamera() {
  FrameCameraValues camera{};
  camera.viewportWidth = kWidth;
  camera.viewportHeight = kHeight;
  camera.aspectRatio = 16.0f / 9.0f;
  camera.fieldOfView = 45.0f;
  camera.lightIntensity = 0.8f;
  camera.eye[1] = -60;
  camera.eye[2] = 60;
  camera.sunEye[0] = -10000;
  camera.sunEye[1] = 10000;
  camera.sunEye[2] = 10000;
  return camera;
}

// What one measured run of frames gives.
struct FrameFigures {
  int frames = 0;
  double framesPerSecond = 0;
  double frameMs = 0;
  double ourMs = 0;     // frame constants, updates, culling and recording, per frame
  double updateMs = 0;  // of which UpdateModel and the view test
  int drawn = 0;     // copies drawn in the last frame
  std::vector<uint8_t> picture;  // the last frame as presented
};

// Renders `frames` frames (after one warm-up frame that compiles the shaders) of `copies`, each
// frame calling `place` for every copy before it is updated and drawn; with `cull`, copies
// outside the view are not drawn.
template <class Place>
FrameFigures RunFrames(CCommonDevice* device, std::vector<GpuModel*>& copies,
                       const FrameCameraValues& camera, int frames, bool cull, Place place) {
  FrameFigures figures;
  figures.frames = frames;
  device->SetPresentHandler([&](const uint8_t* bgra, int, int height, int stride) {
    figures.picture.assign(bgra, bgra + static_cast<size_t>(stride) * height);
  });
  const float clear[4] = {0.8f, 0.8f, 0.8f, 1};
  double ourSeconds = 0;
  double updateSeconds = 0;
  Clock::time_point start = Clock::now();
  for (int f = -1; f < frames; ++f) {
    if (f == 0) {
      start = Clock::now();
      ourSeconds = 0;
      updateSeconds = 0;
    }
    const Clock::time_point ourStart = Clock::now();
    device->ComputeFrameConstants(camera);
    device->ComputeShadowView(camera);
    const ViewFrustum frustum = FrustumOf(device->CurrentFrameConstants());
    int drawn = 0;
    RecordSceneFrame(device, clear, [&](CommandList* commands) {
      commands->SetPipeline(PipelineRole::kModel);
      std::vector<GpuModel*> visible;
      visible.reserve(copies.size());
      const Clock::time_point updateStart = Clock::now();
      for (size_t i = 0; i < copies.size(); ++i) {
        GpuModel* copy = copies[i];
        place(copy, static_cast<int>(i), f);
        UpdateModel(copy);
        if (!cull || ModelInView(*copy, frustum)) visible.push_back(copy);
      }
      updateSeconds += SecondsSince(updateStart);
      for (GpuModel* copy : visible) DrawModel(copy, commands);
      drawn = static_cast<int>(visible.size());
    });
    ourSeconds += SecondsSince(ourStart);
    device->PresentAndWait();
    figures.drawn = drawn;
  }
  const double total = SecondsSince(start);
  figures.framesPerSecond = frames / total;
  figures.frameMs = total / frames * 1000.0;
  figures.ourMs = ourSeconds / frames * 1000.0;
  figures.updateMs = updateSeconds / frames * 1000.0;
  device->SetPresentHandler(nullptr);
  return figures;
}

int FramesFor(int n, int frames) {
  return n >= 1000 ? std::max(3, frames / 5) : n >= 100 ? frames : frames * 10;
}

// Part 1: N copies of the generated model, copies of one asset.
void RunCopies(CCommonDevice1* device, int frames) {
  ModelData* data = BuildModel();
  ModelAsset* asset = BuildModelAsset(device, device->SlotTable(), data);
  ReleaseModelData(data);  // the asset holds the record
  std::printf("part 1: N copies of one 5,000-triangle textured model\n");
  std::printf("%6s %8s %12s %14s %14s %10s %16s\n", "N", "frames", "frames/s", "frame ms",
              "our CPU ms", "CPU share", "RSS growth MB");
  for (int n : {1, 100, 1000}) {
    std::vector<GpuModel> records(static_cast<size_t>(n));
    std::vector<GpuModel*> copies;
    for (GpuModel& copy : records) {
      InitGpuModel(&copy);
      AcquireModelAsset(asset);
      InstantiateModel(&copy, asset, false);
      copies.push_back(&copy);
    }
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const double residentStart = ResidentMegabytes();
    const FrameFigures figures =
        RunFrames(device, copies, OverviewCamera(), FramesFor(n, frames), false,
                  [side](GpuModel* copy, int i, int f) {
                    copy->position[0] = static_cast<float>((i % side - side / 2) * 6);
                    copy->position[1] = static_cast<float>((i / side - side / 2) * 6);
                    copy->rotation[2] = static_cast<float>(f + i);
                  });
    std::printf("%6d %8d %12.2f %14.2f %14.3f %9.2f%% %16.1f\n", n, figures.frames,
                figures.framesPerSecond, figures.frameMs, figures.ourMs,
                100.0 * figures.ourMs / figures.frameMs, ResidentMegabytes() - residentStart);
    std::fflush(stdout);
    for (GpuModel& copy : records) ReleaseGpuModel(&copy);
  }
  ReleaseModelAsset(asset);
  std::printf("goal: our CPU time per frame <= 10%% of the frame time at N = 1000\n\n");
}

constexpr int kGridSide = 100;
constexpr int kGridCopies = kGridSide * kGridSide;

// Writes the demo world's placeable models into a temporary folder; returns the barrel's path.
std::string WriteDemoModels(std::string* folder) {
  *folder = (std::filesystem::temp_directory_path() /
             ("mg_bench_render_" + std::to_string(getpid())))
                .string();
  std::vector<demo::Family> families;
  std::string error;
  if (!demo::WriteModels(*folder, demo::WorldOptions{}, &families, &error)) {
    std::fprintf(stderr, "bench_render: demo models: %s\n", error.c_str());
    return {};
  }
  return *folder + "/model/village/barrel/barrel.mdl";
}

std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The time of creating `count` world transforms of grid positions: what a copy has to compute
// of its own at the least.
double TransformSeconds(int count) {
  std::vector<Matrix4> transforms(static_cast<size_t>(count));
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const Float4 position{static_cast<float>(i % kGridSide), static_cast<float>(i / kGridSide), 0, 1};
    transforms[static_cast<size_t>(i)] =
        Multiply(Multiply(Scaling({1, 1, 1, 1}), RotationZ(0.0f)), Translation(position));
  }
  const double seconds = SecondsSince(start);
  volatile float keep = transforms.back().m[12];
  (void)keep;
  return seconds;
}

// Part 2: 10,000 copies of the demo barrel through the loading pipeline.
void RunGrid(CCommonDevice1* device, int frames) {
  std::string folder;
  const std::string path = WriteDemoModels(&folder);
  if (path.empty()) return;
  const std::u16string file = Utf16(path);
  auto load = [&](LoadedModel* out) {
    LoadModelFile(file, ReaderRule::kSuffix, device, device->SlotTable(),
                  AnimatedChoice::kNotAnimated, out);
  };
  // The peer: the file loaded once (nothing shared yet), plus 10,000 transforms.
  Clock::time_point start = Clock::now();
  LoadedModel once;
  load(&once);
  const double onceSeconds = SecondsSince(start);
  ReleaseLoadedModel(&once);
  device->DrainReleases();
  const double transformSeconds = TransformSeconds(kGridCopies);

  // 10,000 copies on a grid, the first one reading the file.
  std::vector<LoadedModel> loaded(kGridCopies);
  const uint64_t pooledBefore = device->PooledBytes();
  start = Clock::now();
  load(&loaded[0]);
  const double firstSeconds = SecondsSince(start);
  const double residentOne = ResidentMegabytes();
  const double heapOne = HeapBytesInUse();
  const uint64_t pooledOne = device->PooledBytes();
  for (int i = 1; i < kGridCopies; ++i) load(&loaded[static_cast<size_t>(i)]);
  const float spacing = std::max(1.0f, loaded[0].gpuModel->radius * 3.0f);
  std::vector<GpuModel*> copies;
  for (int i = 0; i < kGridCopies; ++i) {
    GpuModel* copy = loaded[static_cast<size_t>(i)].gpuModel;
    copy->position[0] = (i % kGridSide - kGridSide / 2) * spacing;
    copy->position[1] = (i / kGridSide - kGridSide / 2) * spacing;
    UpdateTransform(copy);
    copies.push_back(copy);
  }
  const double loadSeconds = SecondsSince(start);
  const double residentAll = ResidentMegabytes();
  const double heapAll = HeapBytesInUse();
  const uint64_t pooledAll = device->PooledBytes();
  (void)pooledBefore;

  // The camera stands inside the grid at a quarter of its depth, looking across it: the copies
  // behind and beside it are outside the view.
  const float span = spacing * kGridSide;
  FrameCameraValues camera = OverviewCamera();
  camera.eye[0] = 0;
  camera.eye[1] = -span / 4;
  camera.eye[2] = span / 12;
  camera.target[1] = span / 8;
  auto still = [](GpuModel*, int, int) {};
  const int runFrames = FramesFor(kGridCopies, frames);
  const FrameFigures all = RunFrames(device, copies, camera, runFrames, false, still);
  const uint64_t ringPerCopy = device->ConstantRingUsedBytes() / kGridCopies;
  const FrameFigures culled = RunFrames(device, copies, camera, runFrames, true, still);
  int differing = 0;
  for (size_t i = 0; i + 3 < all.picture.size() && i + 3 < culled.picture.size(); i += 4)
    if (std::memcmp(&all.picture[i], &culled.picture[i], 3) != 0) ++differing;

  const double perCopyResident = (residentAll - residentOne) * 1024.0 * 1024.0 / (kGridCopies - 1);
  const double perCopyHeap = (heapAll - heapOne) / (kGridCopies - 1);
  const double perCopyPool =
      static_cast<double>(pooledAll - pooledOne) / (kGridCopies - 1);
  std::printf("part 2: %d copies of %s (radius %.1f) on a %d x %d grid\n", kGridCopies,
              "model/village/barrel/barrel.mdl", loaded[0].gpuModel->radius, kGridSide, kGridSide);
  // Resident memory grows in pages and reuses what the first part freed; the heap's own count
  // is exact.
  std::printf("  memory per copy beyond the asset: heap %.0f bytes, resident %.0f bytes "
              "(GpuModel record %zu bytes; goal < 2048): %s\n",
              perCopyHeap, perCopyResident, sizeof(GpuModel),
              std::max(perCopyHeap, perCopyResident) < 2048 ? "met" : "missed");
  std::printf("  device memory per copy: pooled %.0f bytes + per-draw constants %llu bytes "
              "(goal < 2048): %s\n",
              perCopyPool, static_cast<unsigned long long>(ringPerCopy),
              perCopyPool + static_cast<double>(ringPerCopy) < 2048 ? "met" : "missed");
  std::printf("  load: file once %.2f ms, first copy %.2f ms, %d transforms %.3f ms; "
              "%d copies %.2f ms; ratio %.2f\n",
              onceSeconds * 1e3, firstSeconds * 1e3, kGridCopies, transformSeconds * 1e3,
              kGridCopies, loadSeconds * 1e3, loadSeconds / (onceSeconds + transformSeconds));
  std::printf("  %-22s %8s %10s %12s %14s %12s %10s\n", "", "drawn", "frames/s", "frame ms",
              "our CPU ms", "update ms", "CPU share");
  for (const auto& [name, figures] : {std::pair<const char*, const FrameFigures*>{"every copy", &all},
                                      {"copies in view", &culled}})
    std::printf("  %-22s %8d %10.2f %12.2f %14.3f %12.3f %9.2f%%\n", name, figures->drawn,
                figures->framesPerSecond, figures->frameMs, figures->ourMs, figures->updateMs,
                100.0 * figures->ourMs / figures->frameMs);
  std::printf("  frames/s skipping / drawing all: %.2f; pixels that differ: %d (goal 0)\n",
              culled.framesPerSecond / all.framesPerSecond, differing);
  for (LoadedModel& copy : loaded) ReleaseLoadedModel(&copy);
  device->DrainReleases();
  std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 20;
  if (frames < 3) frames = 3;
  CCommonDevice1 device;
  device.SetShaderDirectory(MG_SHADER_DIR);
  if (!device.InitializeAll(nullptr, kWidth, kHeight)) {
    std::fprintf(stderr, "bench_render: no device: %s\n", device.LastError().c_str());
    return 1;
  }
  std::printf("device: %s, %d x %d\n\n", device.AdapterName().c_str(), kWidth, kHeight);
  RunCopies(&device, frames);
  RunGrid(&device, frames);
  device.DrainReleases();
  return 0;
}
