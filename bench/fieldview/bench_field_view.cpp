// Field view benchmark on a demo world (default: build/demo-world, written by scripts/run or
// make-demo-world), headless at 1920 x 1080. Run it on two cores: taskset -c 0,1.
//
// 1. The first loader pass (49 cells: their models, textures and colliders on one thread per
//    cell, uploaded to the device) against reading the same files' bytes; goal ratio <= 1.5.
// 2. Frames per second with the 49 cells and the low-detail field in view (and at the start
//    view, with and without leaving out the cells outside it), and the CPU time of
//    the frame thread per frame (our Update, recording, submit and read-back hand-over; the
//    rasterizer's own threads are not counted) with its share of the frame; goal <= 10 %.
// 3. FieldHeight queries per second at random points over the 49 cells.
//
// A pane size other than 1920 x 1080 renders at that size on a CPU device (the tool's rule).
//
//   bench_field_view [WORLD_DIR] [FRAMES, default 60] [PANE_WIDTHxPANE_HEIGHT]
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fieldview/grid/FieldGrid.h"
#include "fieldview/grid/FieldHeight.h"
#include "fieldview/models/FieldModelLists.h"
#include "fieldview/view/VerolanthMainField.h"
#include "render/CommonDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Reads every byte of the 49 cells' model and collider files; returns the bytes read.
uint64_t ReadCellFiles(const CellWindow& window) {
  uint64_t total = 0;
  std::vector<char> buffer;
  for (int32_t r = window.rowMin; r <= window.rowMax; ++r) {
    for (int32_t c = window.columnMin; c <= window.columnMax; ++c) {
      const std::string stem =
          "model/main_field/field/" + std::to_string(r) + "-" + std::to_string(c);
      for (const char* suffix : {".mdl", ".col"}) {
        std::ifstream file(stem + suffix, std::ios::binary);
        buffer.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        total += buffer.size();
      }
    }
  }
  return total;
}

// Looks at the 49 cells around the origin from 45 degrees, the whole window in the picture.
Camera OverviewCamera() {
  Camera camera;
  InitializeCamera(&camera);
  CreateFieldCamera(&camera);
  camera.aspectRatio = 16.0f / 9.0f;
  camera.zoom = 6.0f;
  camera.pitch = 45.0f;
  const float distance = camera.zoom * camera.zoom * camera.zoom * camera.zoom;
  camera.eye[0] = 0;
  camera.eye[1] = -distance;
  camera.eye[2] = 0;
  PlaceEye(&camera);
  return camera;
}

bool gridShown = true;
bool culling = true;

// Frames per second and the frame thread's CPU time per frame over `frames` frames.
void MeasureFrames(CVerolanthMainField* view, int frames, const char* what) {
  const auto frameStart = Clock::now();
  const double cpuStart = ThreadCpuSeconds();
  for (int i = 0; i < frames; ++i) view->RunOneFrame();
  const double frameSeconds = Seconds(frameStart) / frames;
  const double cpuSeconds = (ThreadCpuSeconds() - cpuStart) / frames;
  std::printf("frames %s: %.2f per second (%.1f ms); frame thread CPU %.2f ms per frame, %.1f %% "
              "of the frame (goal <= 10 %%)\n",
              what, 1.0 / frameSeconds, frameSeconds * 1e3, cpuSeconds * 1e3,
              100.0 * cpuSeconds / frameSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string world = argc > 1 ? argv[1] : "build/demo-world";
  const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
  int paneWidth = 1920, paneHeight = 1080;
  if (argc > 3 && std::sscanf(argv[3], "%dx%d", &paneWidth, &paneHeight) != 2) {
    std::fprintf(stderr, "bench_field_view: pane size as WIDTHxHEIGHT\n");
    return 2;
  }
  std::error_code error;
  std::filesystem::current_path(world, error);
  if (error || !std::filesystem::exists("model/main_field/field")) {
    std::fprintf(stderr, "bench_field_view: no demo world in %s\n", world.c_str());
    return 2;
  }
  const FieldGridSize grid;
  const CellWindow window = WindowAround(LoadingIndex(0, 0, grid), grid.loadRadius, grid);

  ReadCellFiles(window);  // the page cache holds the files for both measurements
  const auto readStart = Clock::now();
  const uint64_t bytes = ReadCellFiles(window);
  const double readSeconds = Seconds(readStart);

  FieldViewOptions options;
  options.shaderDirectory = MG_BENCH_SHADERS;
  options.gridShown = [] { return gridShown; };
  options.redrawUnchanged = true;
  options.cullOutsideView = [] { return culling; };
  CVerolanthMainField view(options);
  view.Create(nullptr, 0, 0, paneWidth, paneHeight);
  if (!view.DeviceReady()) {
    std::fprintf(stderr, "bench_field_view: no device: %s\n", view.DeviceDescription().c_str());
    return 1;
  }
  view.LoadStartModels();
  const auto loadStart = Clock::now();
  view.RunTerrainPass();
  const double loadSeconds = Seconds(loadStart);
  int32_t cells = 0;
  view.WithLists([&](FieldModelLists* lists) { cells = lists->fieldCells->count; });
  std::printf("device: %s, render %d x %d\n", view.DeviceDescription().c_str(),
              view.RenderWidth(), view.RenderHeight());
  std::printf("first loader pass: %d cells in %.3f s; reading their %.1f MB: %.3f s; ratio %.2f "
              "(goal <= 1.5)\n",
              cells, loadSeconds, static_cast<double>(bytes) / 1e6, readSeconds,
              loadSeconds / readSeconds);

  view.SetClientSize(paneWidth, paneHeight);
  view.SetCameraAndFocus(OverviewCamera(), {0, 0, 0, 0});
  view.RunOneFrame();  // hands the pass over and compiles the shaders
  view.RunOneFrame();
  MeasureFrames(&view, frames, "with the grid");
  gridShown = false;
  MeasureFrames(&view, frames, "without the grid");
  view.WithLists([](FieldModelLists* lists) {
    std::swap(lists->fieldCells, lists->spareModels);  // the cells aside: not drawn
  });
  MeasureFrames(&view, frames, "low-detail field only, no grid");
  view.WithLists([](FieldModelLists* lists) { std::swap(lists->fieldCells, lists->spareModels); });
  gridShown = true;

  // The start view (81 units from the origin at pitch 20): most cells lie outside it.
  Camera start;
  InitializeCamera(&start);
  CreateFieldCamera(&start);
  start.aspectRatio = static_cast<float>(paneWidth) / static_cast<float>(paneHeight);
  view.SetCameraAndFocus(start, {0, 0, 0, 0});
  MeasureFrames(&view, frames, "at the start view, cells outside the view left out");
  culling = false;
  MeasureFrames(&view, frames, "at the start view, every cell drawn");
  culling = true;

  std::mt19937 random(1234);
  const float half = kFieldHalfExtent;
  const float cell = 2.0f * half / static_cast<float>(grid.cellsX);
  std::uniform_real_distribution<float> xs((window.columnMin - 1) * cell - half,
                                           window.columnMax * cell - half);
  std::uniform_real_distribution<float> ys(half - window.rowMax * cell,
                                           half - (window.rowMin - 1) * cell);
  const int queries = 20000;
  int hits = 0;
  const auto queryStart = Clock::now();
  view.WithLists([&](FieldModelLists* lists) {
    for (int i = 0; i < queries; ++i) {
      Float4 p{xs(random), ys(random), 0, 0};
      if (FieldHeight(lists, &p)) ++hits;
    }
  });
  const double querySeconds = Seconds(queryStart);
  std::printf("FieldHeight: %.0f queries per second over %d cells (%d of %d found ground)\n",
              queries / querySeconds, cells, hits, queries);
  return 0;
}
