// bench_upload: the upload of an imported 1 M-triangle model (the grid document of bench_collada)
// against its import, measured in the same run on a headless device: best wall time of each and
// the ratio upload / import, whose limit is 2. The upload covers the vertex expansion, the buffers
// and the copy into them (no texture); the device is created once before.
//
//   bench_upload [runs, default 3]   (run under taskset -c 0,1 for the two-core figure)
#include <unistd.h>

#include "bench/BenchTempFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/collada/GridDocument.h"
#include "model/collada/ImportCollada.h"
#include "platform/TextEncoding.h"
#include "render/CommonDevice.h"
#include "render/GpuModel.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Resident memory of the process in MB (Linux /proc/self/statm).
double ResidentMegabytes() {
  FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  long pages = 0, resident = 0;
  if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(file);
  return resident * 4096.0 / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const BenchTempFolder folder;
  const std::string path = folder.File("grid.dae");
  if (!WriteGridDocument(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  CCommonDevice1 device;
  device.SetShaderDirectory(MG_SHADER_DIR);
  if (!device.InitializeAll(nullptr, 64, 64)) {
    std::fprintf(stderr, "no render device: %s\n", device.LastError().c_str());
    std::remove(path.c_str());
    return 1;
  }
  double bestImport = 1e30, bestUpload = 1e30, peakGrowth = 0;
  int64_t vertices = 0;
  for (int run = 0; run < runs; ++run) {
    ModelData* data = CreateModelData();
    auto start = std::chrono::steady_clock::now();
    ImportCollada(data, Utf8ToUtf16(path));
    bestImport = std::min(bestImport, Seconds(start));
    const double before = ResidentMegabytes();
    GpuModel model;
    InitGpuModel(&model);
    start = std::chrono::steady_clock::now();
    UploadModel(&model, &device, data, device.SlotTable(), false);
    bestUpload = std::min(bestUpload, Seconds(start));
    peakGrowth = std::max(peakGrowth, ResidentMegabytes() - before);
    const GpuMesh* mesh = RecordAt<GpuMesh>(model.meshes, 0);
    vertices = mesh ? *GrowArrayGet<int64_t>(mesh->vertexCounts, 0) : 0;
    ReleaseGpuModel(&model);
    ReleaseModelData(data);
  }
  std::remove(path.c_str());
  std::printf("1 M-triangle grid, best of %d: import %.1f ms, upload %.1f ms (%lld corners drawn), "
              "resident growth of the upload %.0f MB\n",
              runs, bestImport * 1000, bestUpload * 1000, static_cast<long long>(vertices), peakGrowth);
  std::printf("ratio: upload / import = %.2f (limit 2)\n", bestUpload / bestImport);
  return 0;
}
