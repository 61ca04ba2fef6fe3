// bench_collada: wall time and peak memory of ImportCollada against assimp's COLLADA import (no
// post-processing) on a generated mesh of about one million triangles with normals and UVs, and on
// a skinned, animated character. Each import runs in a forked child, so that its peak resident
// size (ru_maxrss) is its own; the best of several runs is reported with the ratios.
//
// Usage: bench_collada [runs] [character.dae]. The generated document is written to /tmp.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <algorithm>
#include <string>

#include "model/ModelData.h"
#include "model/collada/ImportCollada.h"
#include "platform/TextEncoding.h"

#ifdef MG_BENCH_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

constexpr int kGridSide = 709;  // (709 - 1)^2 * 2 = 1,002,528 triangles

struct Measure {
  bool ok = false;
  double milliseconds = 0;
  long peakKilobytes = 0;
  long long figure = 0;  // triangles or bones, to show both importers read the same thing
};

bool WriteGrid(const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  const int n = kGridSide;
  const long vertices = static_cast<long>(n) * n;
  const long triangles = 2L * (n - 1) * (n - 1);
  std::fprintf(out, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                    "<library_geometries><geometry id=\"grid\" name=\"grid\"><mesh>\n");
  std::fprintf(out, "<source id=\"grid-pos\"><float_array id=\"grid-pos-a\" count=\"%ld\">", vertices * 3);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      std::fprintf(out, "%g %g %g ", x * 0.1, y * 0.1, 0.05 * std::sin(x * 0.3) * std::cos(y * 0.2));
  std::fprintf(out, "</float_array><technique_common><accessor source=\"#grid-pos-a\" count=\"%ld\" stride=\"3\">"
                    "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
                    "</accessor></technique_common></source>\n", vertices);
  std::fprintf(out, "<source id=\"grid-nrm\"><float_array id=\"grid-nrm-a\" count=\"%ld\">", vertices * 3);
  for (long i = 0; i < vertices; ++i) std::fprintf(out, "%g %g 0.99 ", (i % 7) * 0.01, (i % 5) * 0.01);
  std::fprintf(out, "</float_array><technique_common><accessor source=\"#grid-nrm-a\" count=\"%ld\" stride=\"3\">"
                    "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
                    "</accessor></technique_common></source>\n", vertices);
  std::fprintf(out, "<source id=\"grid-uv\"><float_array id=\"grid-uv-a\" count=\"%ld\">", vertices * 2);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) std::fprintf(out, "%g %g ", x / double(n - 1), y / double(n - 1));
  std::fprintf(out, "</float_array><technique_common><accessor source=\"#grid-uv-a\" count=\"%ld\" stride=\"2\">"
                    "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/>"
                    "</accessor></technique_common></source>\n", vertices);
  std::fprintf(out, "<vertices id=\"grid-vtx\"><input semantic=\"POSITION\" source=\"#grid-pos\"/></vertices>\n"
                    "<triangles count=\"%ld\" material=\"mat\"><input semantic=\"VERTEX\" source=\"#grid-vtx\" offset=\"0\"/>"
                    "<input semantic=\"NORMAL\" source=\"#grid-nrm\" offset=\"1\"/>"
                    "<input semantic=\"TEXCOORD\" source=\"#grid-uv\" offset=\"2\" set=\"0\"/><p>", triangles);
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      long a = static_cast<long>(y) * n + x, b = a + 1, c = a + n, d = c + 1;
      std::fprintf(out, "%ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld ", a, a, a, b, b, b, d, d, d,
                   a, a, a, d, d, d, c, c, c);
    }
  }
  std::fprintf(out, "</p></triangles></mesh></geometry></library_geometries>\n"
                    "<library_visual_scenes><visual_scene id=\"scene\"><node id=\"grid-node\" type=\"NODE\">"
                    "<instance_geometry url=\"#grid\"/></node></visual_scene></library_visual_scenes>\n"
                    "<scene><instance_visual_scene url=\"#scene\"/></scene></COLLADA>\n");
  return std::fclose(out) == 0;
}

long long OursFigure(const ModelData* model) {
  long long triangles = 0;
  for (int64_t g = 0; g < GrowArrayCount(model->geometries); ++g) {
    const ModelGeometry* geometry = RecordAt<ModelGeometry>(model->geometries, g);
    for (int64_t l = 0; l < GrowArrayCount(geometry->polygons); ++l) {
      const PolygonData* list = RecordAt<PolygonData>(geometry->polygons, l);
      if (PolygonStride(list) > 0) triangles += GrowArrayCount(list->indices) / PolygonStride(list) / 3;
    }
  }
  return triangles;
}

// Runs `work` in a forked child and returns its time, peak resident size and figure.
template <class Work>
Measure InChild(Work&& work) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    Measure measure;
    auto start = std::chrono::steady_clock::now();
    measure.ok = work(&measure.figure);
    measure.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    measure.peakKilobytes = usage.ru_maxrss;
    ssize_t written = write(channel[1], &measure, sizeof(measure));
    _exit(written == sizeof(measure) ? 0 : 1);
  }
  close(channel[1]);
  Measure measure;
  if (read(channel[0], &measure, sizeof(measure)) != sizeof(measure)) measure = {};
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return measure;
}

Measure Best(int runs, const std::function<bool(long long*)>& work) {
  Measure best;
  for (int i = 0; i < runs; ++i) {
    Measure m = InChild(work);
    if (!m.ok) return m;
    if (!best.ok || m.milliseconds < best.milliseconds) {
      long peak = std::max(best.peakKilobytes, m.peakKilobytes);
      best = m;
      best.peakKilobytes = peak;
    } else {
      best.peakKilobytes = std::max(best.peakKilobytes, m.peakKilobytes);
    }
  }
  return best;
}

void Print(const char* who, const Measure& m) {
  if (!m.ok) {
    std::printf("  %-14s failed\n", who);
    return;
  }
  std::printf("  %-14s %10.1f ms  %10.1f MiB peak  triangles %lld\n", who, m.milliseconds, m.peakKilobytes / 1024.0,
              m.figure);
}

void Compare(const char* title, const std::string& path, int runs) {
  std::printf("%s (%s), best of %d\n", title, path.c_str(), runs);
  Measure ours = Best(runs, [&](long long* figure) {
    ModelData* model = CreateModelData();
    bool ok = ImportCollada(model, Utf8ToUtf16(path));
    *figure = OursFigure(model);
    return ok;  // the child exits without releasing: the release is not part of the import
  });
  Print("ImportCollada", ours);
#ifdef MG_BENCH_HAVE_ASSIMP
  Measure theirs = Best(runs, [&](long long* figure) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (scene == nullptr) return false;
    long long faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
    *figure = faces;
    return true;
  });
  Print("assimp", theirs);
  if (ours.ok && theirs.ok) {
    std::printf("  ratio: assimp time / ours = %.2f, assimp peak / ours = %.2f\n", theirs.milliseconds / ours.milliseconds,
                static_cast<double>(theirs.peakKilobytes) / static_cast<double>(ours.peakKilobytes));
  }
#else
  std::printf("  assimp not found at configure time: no comparison\n");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string character = argc > 2 ? argv[2] : std::string(MG_SHARED_FIXTURES) + "/real/collada/threejs/stormtrooper/stormtrooper.dae";
  std::string grid = "/tmp/mg_bench_collada_grid.dae";
  auto start = std::chrono::steady_clock::now();
  if (!WriteGrid(grid)) {
    std::fprintf(stderr, "cannot write %s\n", grid.c_str());
    return 1;
  }
  std::printf("generated %s in %.1f s\n", grid.c_str(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  Compare("one million triangles with normals and UVs", grid, runs);
  Compare("skinned, animated character", character, runs);
  if (std::getenv("MG_BENCH_KEEP") == nullptr) std::remove(grid.c_str());
  return 0;
}
