// Render benchmark: one scene of N copies (1, 100, 1000) of a 5,000-triangle textured model,
// drawn headless at 1920 x 1080 with the Model pipeline. Prints per N the frames per second,
// the CPU time per frame of our own code (transforms, constant writes, command recording: from
// BeginCommands to SubmitCommands) and its share of the frame time; the goal is a share of at
// most 10 % at N = 1000.
//
// The copies share one upload of the vertices (as separate uploads would hold 1.7 GB at
// N = 1000); each copy has its own transform and its own per-draw constant regions, so the CPU
// work per copy is that of a separately loaded model.
//
//   bench_render [frames per N, default 20: 10 x that at N = 1, a fifth (at least 3) at N = 1000]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/CommonDevice.h"
#include "render/GpuModel.h"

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

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kGrid = 50;  // 50 x 50 quads = 5,000 triangles

// A textured, gently waved square of 5,000 triangles in the ground plane.
ModelData* BuildModel() {
  ModelData* model = CreateModelData();
  model->modelId.Assign(u"bench");
  const char* texture = MG_BENCH_TEXTURE;
  std::u16string directory;
  std::u16string file;
  const char* slash = std::strrchr(texture, '/');
  for (const char* p = texture; p <= slash; ++p) directory.push_back(static_cast<char16_t>(*p));
  for (const char* p = slash + 1; *p; ++p) file.push_back(static_cast<char16_t>(*p));
  model->directory.Assign(directory);
  ModelTexture* t = CreateModelTexture();
  t->id.Assign(u"tex");
  t->name.Assign(file);
  AppendRecord(model->textures, t);
  ModelMaterial* m = CreateModelMaterial();
  m->name.Assign(u"mat");
  m->textureName.Assign(u"tex");
  m->diffuse = {1, 1, 1, 1};
  AppendRecord(model->materials, m);
  ModelGeometry* g = CreateModelGeometry();
  FloatArray* positions = CreateFloatArray();
  positions->id.Assign(u"p");
  positions->tuples = GrowArrayCreate(12);
  FloatArray* normals = CreateFloatArray();
  normals->id.Assign(u"n");
  normals->tuples = GrowArrayCreate(12);
  FloatArray* uvs = CreateFloatArray();
  uvs->id.Assign(u"t");
  uvs->tuples = GrowArrayCreate(8);
  for (int y = 0; y <= kGrid; ++y)
    for (int x = 0; x <= kGrid; ++x) {
      float p[3] = {x / 10.0f - 2.5f, y / 10.0f - 2.5f, 0.2f * std::sin(x * 0.3f) * std::cos(y * 0.3f)};
      float n[3] = {0, 0, 1};
      float uv[2] = {x / 10.0f, y / 10.0f};
      GrowArrayAppend(positions->tuples, p);
      GrowArrayAppend(normals->tuples, n);
      GrowArrayAppend(uvs->tuples, uv);
    }
  AppendRecord(g->floatArrays, positions);
  AppendRecord(g->floatArrays, normals);
  AppendRecord(g->floatArrays, uvs);
  PolygonData* polygons = CreatePolygonData();
  polygons->materialId.Assign(u"mat");
  polygons->vertexSourceId = positions->id;
  polygons->normalSourceId = normals->id;
  polygons->vertexOffset = polygons->normalOffset = polygons->texOffset = 0;
  AppendTexSourceId(polygons, uvs->id.View());
  for (int y = 0; y < kGrid; ++y)
    for (int x = 0; x < kGrid; ++x) {
      int a = y * (kGrid + 1) + x, b = a + 1, c = a + kGrid + 1, d = c + 1;
      for (int i : {a, b, d, a, d, c}) GrowArrayPush<int32_t>(polygons->indices, i);
    }
  AppendRecord(g->polygons, polygons);
  AppendRecord(model->geometries, g);
  return model;
}

// A copy of `source` with its own constant buffers and transform, sharing meshes and textures.
void MakeCopy(CCommonDevice* device, const GpuModel& source, GpuModel* copy) {
  InitGpuModel(copy);
  GrowArrayDestroy(copy->meshes);
  copy->meshes = source.meshes;
  copy->device = device;
  copy->slotTable = device->SlotTable();
  copy->animated = false;
  copy->materialBuffer = device->CreateUploadBuffer(kMaterialRegionSize);
  copy->materialMapped = copy->materialBuffer->mapped;
  copy->materialRegionCount = 1;
  EnsureSkinRegions(copy, 1);
}

void ReleaseCopy(CCommonDevice* device, GpuModel* copy) {
  copy->meshes = GrowArrayCreate(8);  // the shared meshes stay with the source
  device->ReleaseBuffer(copy->materialBuffer);
  copy->materialBuffer = nullptr;
  ReleaseGpuModel(copy);
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 20;
  // MG_BENCH_TRACE=1 prints the resident memory every 50 frames (it must level off).
  const bool trace = std::getenv("MG_BENCH_TRACE") != nullptr;
  if (frames < 3) frames = 3;
  CCommonDevice1 device;
  device.SetShaderDirectory(MG_SHADER_DIR);
  if (!device.InitializeAll(nullptr, kWidth, kHeight)) {
    std::fprintf(stderr, "bench_render: no device: %s\n", device.LastError().c_str());
    return 1;
  }
  ModelData* data = BuildModel();
  GpuModel source;
  InitGpuModel(&source);
  UploadModel(&source, &device, data, device.SlotTable(), false);
  std::printf("device: %s, %d x %d, model: 5000 triangles, textured\n",
              device.AdapterName().c_str(), kWidth, kHeight);
  std::printf("%6s %8s %12s %14s %14s %10s %16s\n", "N", "frames", "frames/s", "frame ms",
              "our CPU ms", "CPU share", "RSS growth MB");
  using Clock = std::chrono::steady_clock;
  for (int n : {1, 100, 1000}) {
    std::vector<GpuModel> copies(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) MakeCopy(&device, source, &copies[i]);
    FrameCameraValues camera{};
    camera.viewportWidth = kWidth;
    camera.viewportHeight = kHeight;
    camera.aspectRatio = 16.0f / 9.0f;
    camera.fieldOfView = 45.0f;
    camera.lightIntensity = 0.8f;
    camera.eye[0] = 0;
    camera.eye[1] = -60;
    camera.eye[2] = 60;
    camera.sunEye[0] = -10000;
    camera.sunEye[1] = 10000;
    camera.sunEye[2] = 10000;
    const int runFrames = n >= 1000 ? std::max(3, frames / 5) : n >= 100 ? frames : frames * 10;
    double ourSeconds = 0;
    // One warm-up frame compiles the shaders.
    auto start = Clock::now();
    double residentStart = 0;
    for (int f = -1; f < runFrames; ++f) {
      if (f == 0) {
        start = Clock::now();
        ourSeconds = 0;
        residentStart = ResidentMegabytes();
      }
      auto ourStart = Clock::now();
      device.ComputeFrameConstants(camera);
      device.ComputeShadowView(camera);
      device.BeginCommands();
      RenderTargetHandle target;
      DepthTargetHandle depth;
      device.BeginScenePass(&target, &depth);
      CommandList* commands = device.Commands();
      const float clear[4] = {0.8f, 0.8f, 0.8f, 1};
      commands->ClearRenderTarget(target, clear);
      commands->ClearDepth(depth, 1.0f);
      commands->SetPipeline(PipelineRole::kModel);
      const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
      for (int i = 0; i < n; ++i) {
        GpuModel& copy = copies[i];
        copy.position[0] = (i % side - side / 2) * 6.0f;
        copy.position[1] = (i / side - side / 2) * 6.0f;
        copy.rotation[2] = static_cast<float>(f + i);
        UpdateModel(&copy);
        DrawModel(&copy, commands);
      }
      device.ComposeToBackBuffer();
      device.SubmitCommands();
      ourSeconds += std::chrono::duration<double>(Clock::now() - ourStart).count();
      device.PresentAndWait();
      if (trace && f >= 0 && f % 50 == 0)
        std::printf("  N %d frame %d: resident %.1f MB\n", n, f, ResidentMegabytes());
    }
    const double total = std::chrono::duration<double>(Clock::now() - start).count();
    const double frameMs = total / runFrames * 1000.0;
    const double ourMs = ourSeconds / runFrames * 1000.0;
    std::printf("%6d %8d %12.2f %14.2f %14.3f %9.2f%% %16.1f\n", n, runFrames, runFrames / total,
                frameMs, ourMs, 100.0 * ourMs / frameMs, ResidentMegabytes() - residentStart);
    std::fflush(stdout);
    for (GpuModel& copy : copies) ReleaseCopy(&device, &copy);
  }
  std::printf("goal: our CPU time per frame <= 10%% of the frame time at N = 1000\n");
  device.WaitIdle();
  ReleaseGpuModel(&source);
  ReleaseModelData(data);
  return 0;
}
