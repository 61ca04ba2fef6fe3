// bench_collada: wall time and peak memory of ImportCollada against assimp's COLLADA import (no
// post-processing) on a generated mesh of about one million triangles with normals and UVs, and on
// skinned, animated characters: a real one (stormtrooper.dae by default) and one generated at run
// time (60 joints, 50k vertices with four influences each, 100 keys per channel). Each import runs
// in a forked child, so that its peak resident size (ru_maxrss) is its own; the best of several runs
// is reported with the ratios.
//
// Usage: bench_collada [runs] [character.dae]. The generated documents are written to a folder of
// the run's own under the temporary directory, removed afterwards.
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
#include "bench/BenchTempFolder.h"
#include "bench/collada/GridDocument.h"

#ifdef MG_BENCH_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

namespace {

// Times COLLADA imports in separate processes and compares two importers on the same files. Main
// generates two documents and hands each path, with that of an existing character, to Compare,
// which wraps each importer in a callback; Best repeats the callback through InChild and keeps the
// best figures for Print. A Measure travels from the forked child to its parent as raw bytes
// through a pipe, so it must stay a plain struct without pointers or owning members. One whose ok
// is false stands for a failure at any stage, and its other fields are then not to be used.
struct Measure {
  bool ok = false;
  double milliseconds = 0;
  long peakKilobytes = 0;
  long long figure = 0;  // triangles or bones, to show both importers read the same thing
};

// A skinned, animated character: a body of kCharacterSide^2 vertices (a closed-off grid) with
// normals and UVs in a polylist of triangles whose material is a symbol the scene binds, a skin of
// kJoints joints with four influences per vertex, the joint hierarchy as scene nodes, and one
// matrix channel of kKeys keys per joint, laid out the way common exporters write them.
constexpr int kCharacterSide = 224;  // 50,176 vertices, 99,458 triangles
// Joint names are printed with two digits in the skin, the animations and the scene, and these
// must agree for the references to resolve.
constexpr int kJoints = 60;
constexpr int kKeys = 100;
// Tied to the four entries of kShare below: a smaller value does not compile, a larger one gives
// the extra influences a base share of zero.
constexpr int kInfluences = 4;

// Writes the sections in turn: material, mesh, skin, animations, scene. They are linked only by
// the id strings, so renaming an id in one section means renaming it in the others.
bool WriteCharacter(const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  const int n = kCharacterSide;
  const long vertices = static_cast<long>(n) * n;
  const long triangles = 2L * (n - 1) * (n - 1);
  std::fprintf(out, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                    "<library_images><image id=\"skin-img\"><init_from>skin.png</init_from></image></library_images>\n"
                    "<library_effects><effect id=\"skin-fx\"><profile_COMMON>"
                    "<newparam sid=\"skin-surface\"><surface type=\"2D\"><init_from>skin-img</init_from></surface></newparam>"
                    "<newparam sid=\"skin-sampler\"><sampler2D><source>skin-surface</source></sampler2D></newparam>"
                    "<technique sid=\"common\"><phong><diffuse><texture texture=\"skin-sampler\" texcoord=\"UVMap\"/></diffuse>"
                    "</phong></technique></profile_COMMON></effect></library_effects>\n"
                    "<library_materials><material id=\"skin-material\"><instance_effect url=\"#skin-fx\"/></material></library_materials>\n"
                    "<library_geometries><geometry id=\"body\"><mesh>\n");
  // Writes one source element. The callback must print exactly `stride` numbers for tuple i,
  // because the count is fixed beforehand as tuples * stride, for example 50,176 * 3 = 150,528 for
  // the positions.
  auto floatSource = [&](const char* id, long tuples, int stride, const std::function<void(long)>& write) {
    std::fprintf(out, "<source id=\"%s\"><float_array id=\"%s-array\" count=\"%ld\">", id, id, tuples * stride);
    for (long i = 0; i < tuples; ++i) write(i);
    std::fprintf(out, "</float_array><technique_common><accessor source=\"#%s-array\" count=\"%ld\" stride=\"%d\"/>"
                      "</technique_common></source>\n", id, tuples, stride);
  };
  floatSource("body-positions", vertices, 3, [&](long i) {
    // The column gives the angle around a tube of radius 0.3; column 223 ends one step short of
    // the full turn.
    double a = (i % n) * (6.283185 / n);
    // The integer division i / n gives the row, so the cast must stay outside it. Row 112 is at
    // 112 / 224 * 1.8 = 0.9, and the top row stays just below 1.8.
    double h = static_cast<double>(i / n) / n * 1.8;
    std::fprintf(out, "%g %g %g ", 0.3 * std::cos(a), 0.3 * std::sin(a), h);
  });
  floatSource("body-normals", vertices, 3, [&](long i) {
    // The same angle as the position's without the radius gives a unit normal that points straight
    // out of the tube.
    double a = (i % n) * (6.283185 / n);
    std::fprintf(out, "%g %g 0 ", std::cos(a), std::sin(a));
  });
  floatSource("body-map", vertices, 2, [&](long i) {
    std::fprintf(out, "%g %g ", (i % n) / double(n - 1), static_cast<double>(i / n) / (n - 1));
  });
  // "skin-symbol" is no material id: the instance_material in the scene maps it to
  // "skin-material".
  std::fprintf(out, "<vertices id=\"body-vertices\"><input semantic=\"POSITION\" source=\"#body-positions\"/></vertices>\n"
                    "<polylist material=\"skin-symbol\" count=\"%ld\">"
                    "<input semantic=\"VERTEX\" source=\"#body-vertices\" offset=\"0\"/>"
                    "<input semantic=\"NORMAL\" source=\"#body-normals\" offset=\"1\"/>"
                    "<input semantic=\"TEXCOORD\" source=\"#body-map\" offset=\"2\" set=\"0\"/><vcount>", triangles);
  // A polylist states the corners of each polygon, so there must be as many entries here as its
  // count says, 2 * 223 * 223 = 99,458.
  for (long t = 0; t < triangles; ++t) std::fputs("3 ", out);
  std::fputs("</vcount><p>", out);
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      // With x = 0 and y = 1 the corners are a = 224, b = 225, c = 448 and d = 449, giving the
      // triangles 224 225 449 and 224 449 448.
      long a = static_cast<long>(y) * n + x, b = a + 1, c = a + n, d = c + 1;
      std::fprintf(out, "%ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld ", a, a, a, b, b, b, d, d, d,
                   a, a, a, d, d, d, c, c, c);
    }
  }
  std::fputs("</p></polylist></mesh></geometry></library_geometries>\n", out);

  // The skin: joint j sits at height j / kJoints; each vertex takes the four joints nearest to it.
  std::fprintf(out, "<library_controllers><controller id=\"body-skin\"><skin source=\"#body\">"
                    "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>\n"
                    "<source id=\"body-skin-joints\"><Name_array id=\"body-skin-joints-array\" count=\"%d\">", kJoints);
  // The position in this list is the joint's number: the bind poses below follow the same order,
  // and the vertex weights refer to it.
  for (int j = 0; j < kJoints; ++j) std::fprintf(out, "joint_%02d ", j);
  std::fprintf(out, "</Name_array><technique_common><accessor source=\"#body-skin-joints-array\" count=\"%d\" stride=\"1\">"
                    "<param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>\n", kJoints);
  // The inverse bind matrix moves a joint's height back to zero, with the translation in the
  // fourth column. Joint 30 stands at 0.9 and gets -0.9, the sum of the 30 steps of 1.8 / 60 in
  // the scene's chain; the two must stay in step.
  floatSource("body-skin-bind_poses", kJoints, 16, [&](long j) {
    std::fprintf(out, "1 0 0 0 0 1 0 0 0 0 1 %g 0 0 0 1 ", -1.8 * j / kJoints);
  });
  floatSource("body-skin-weights", vertices * kInfluences, 1, [&](long i) {
    // The shares add up to 1. The small addition depends on the vertex (i / kInfluences) and is
    // the same for its four weights, so vertex 6 sums to 1.0024.
    static const double kShare[kInfluences] = {0.55, 0.25, 0.15, 0.05};
    std::fprintf(out, "%g ", kShare[i % kInfluences] + (i / kInfluences % 7) * 1e-4);
  });
  std::fprintf(out, "<joints><input semantic=\"JOINT\" source=\"#body-skin-joints\"/>"
                    "<input semantic=\"INV_BIND_MATRIX\" source=\"#body-skin-bind_poses\"/></joints>\n"
                    "<vertex_weights count=\"%ld\"><input semantic=\"JOINT\" source=\"#body-skin-joints\" offset=\"0\"/>"
                    "<input semantic=\"WEIGHT\" source=\"#body-skin-weights\" offset=\"1\"/><vcount>", vertices);
  for (long i = 0; i < vertices; ++i) std::fprintf(out, "%d ", kInfluences);
  std::fputs("</vcount><v>", out);
  // Each influence is a pair of joint number and weight number. The weight number i * kInfluences
  // + k matches the order in which the weights were written above.
  for (long i = 0; i < vertices; ++i) {
    // Row 112 gives 112 / 224 * 60 = 30; the last row, 223, gives 59.7, cut to 59, so the result
    // is a valid joint before any offset.
    int nearest = static_cast<int>(static_cast<double>(i / n) / n * kJoints);
    for (int k = 0; k < kInfluences; ++k) {
      // For k = 0 to 3 the offsets are 0, -1, +1 and -2. Clamping keeps them in range at the ends,
      // where a joint can then repeat: nearest = 0 yields joints 0, 0, 1, 0, each with its own
      // weight.
      int joint = std::min(kJoints - 1, std::max(0, nearest + (k % 2 == 0 ? k / 2 : -(k + 1) / 2)));
      std::fprintf(out, "%d %ld ", joint, i * kInfluences + k);
    }
  }
  std::fputs("</v></vertex_weights></skin></controller></library_controllers>\n", out);

  // Keys: each joint turns a little about z, frame by frame.
  auto pose = [&](int j, int key) {
    // The angle stays within 0.02 radians, and adding j shifts the phase from joint to joint.
    double a = 0.02 * std::sin(key * 0.1 + j), c = std::cos(a), s = std::sin(a);
    // Row-major rotation about z. The translation repeats that of the joint's node in the scene,
    // so that playing the animation turns the joints without changing their spacing.
    std::fprintf(out, "%g %g 0 0 %g %g 0 0 0 0 1 %g 0 0 0 1 ", c, -s, s, c, j == 0 ? 0.0 : 1.8 / kJoints);
  };
  std::fputs("<library_animations>\n", out);
  for (int j = 0; j < kJoints; ++j) {
    std::fprintf(out, "<animation id=\"joint_%02d-anim\">", j);
    std::fprintf(out, "<source id=\"joint_%02d-input\"><float_array id=\"joint_%02d-input-array\" count=\"%d\">", j, j, kKeys);
    // Thirty keys per second: the last, key 99, falls at 3.3 seconds.
    for (int k = 0; k < kKeys; ++k) std::fprintf(out, "%g ", k / 30.0);
    std::fprintf(out, "</float_array><technique_common><accessor source=\"#joint_%02d-input-array\" count=\"%d\" stride=\"1\">"
                      "<param name=\"TIME\" type=\"float\"/></accessor></technique_common></source>", j, kKeys);
    std::fprintf(out, "<source id=\"joint_%02d-output\"><float_array id=\"joint_%02d-output-array\" count=\"%d\">", j, j, kKeys * 16);
    // One 4 x 4 matrix per key, in the order of the times, hence the count of kKeys * 16 = 1,600
    // floats.
    for (int k = 0; k < kKeys; ++k) pose(j, k);
    std::fprintf(out, "</float_array><technique_common><accessor source=\"#joint_%02d-output-array\" count=\"%d\" stride=\"16\">"
                      "<param name=\"TRANSFORM\" type=\"float4x4\"/></accessor></technique_common></source>", j, kKeys);
    std::fprintf(out, "<source id=\"joint_%02d-interpolation\"><Name_array id=\"joint_%02d-interpolation-array\" count=\"%d\">", j, j, kKeys);
    for (int k = 0; k < kKeys; ++k) std::fputs("LINEAR ", out);
    std::fprintf(out, "</Name_array><technique_common><accessor source=\"#joint_%02d-interpolation-array\" count=\"%d\" stride=\"1\">"
                      "<param name=\"INTERPOLATION\" type=\"name\"/></accessor></technique_common></source>", j, kKeys);
    // The channel's target is a node id followed by the sid of an element in it, here the matrix
    // with sid "transform" that the scene writes for each joint.
    std::fprintf(out, "<sampler id=\"joint_%02d-sampler\"><input semantic=\"INPUT\" source=\"#joint_%02d-input\"/>"
                      "<input semantic=\"OUTPUT\" source=\"#joint_%02d-output\"/>"
                      "<input semantic=\"INTERPOLATION\" source=\"#joint_%02d-interpolation\"/></sampler>"
                      "<channel source=\"#joint_%02d-sampler\" target=\"joint_%02d/transform\"/></animation>\n", j, j, j, j, j, j);
  }
  std::fputs("</library_animations>\n", out);

  // The scene: the joints as a chain of nodes, and the skinned body bound to its material.
  std::fputs("<library_visual_scenes><visual_scene id=\"scene\"><node id=\"armature\" type=\"NODE\">", out);
  // The nodes are left open, so each joint becomes the child of the one before it; the next loop
  // closes all sixty, and the text after it closes the armature.
  for (int j = 0; j < kJoints; ++j) {
    std::fprintf(out, "<node id=\"joint_%02d\" sid=\"joint_%02d\" type=\"JOINT\"><matrix sid=\"transform\">"
                      "1 0 0 0 0 1 0 0 0 0 1 %g 0 0 0 1</matrix>", j, j, j == 0 ? 0.0 : 1.8 / kJoints);
  }
  for (int j = 0; j < kJoints; ++j) std::fputs("</node>", out);
  std::fputs("</node>\n<node id=\"body-node\" type=\"NODE\"><instance_controller url=\"#body-skin\">"
             "<skeleton>#joint_00</skeleton><bind_material><technique_common>"
             "<instance_material symbol=\"skin-symbol\" target=\"#skin-material\"/>"
             "</technique_common></bind_material></instance_controller></node>\n"
             "</visual_scene></library_visual_scenes>\n"
             "<scene><instance_visual_scene url=\"#scene\"/></scene></COLLADA>\n", out);
  return std::fclose(out) == 0;
}

long long OursFigure(const ModelData* model) {
  long long triangles = 0;
  for (int64_t g = 0; g < GrowArrayCount(model->geometries); ++g) {
    const ModelGeometry* geometry = RecordAt<ModelGeometry>(model->geometries, g);
    for (int64_t l = 0; l < GrowArrayCount(geometry->polygons); ++l) {
      const PolygonData* list = RecordAt<PolygonData>(geometry->polygons, l);
      // Indices divided by stride give corners, and three corners count as one triangle: 18
      // indices at stride 3 make 2. Lists without a positive stride are skipped, which also avoids
      // dividing by zero.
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
  // If fork fails it returns -1 and the parent's path runs: with the write end closed the read
  // finds end of file, and the result is a Measure that is not ok.
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    Measure measure;
    auto start = std::chrono::steady_clock::now();
    measure.ok = work(&measure.figure);
    // The clock stops before getrusage and the pipe, so only `work` is timed.
    measure.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes; Print divides by 1024 for MiB.
    measure.peakKilobytes = usage.ru_maxrss;
    ssize_t written = write(channel[1], &measure, sizeof(measure));
    // The child must not return from here: it would carry on as a second main and remove the
    // temporary folder at its end. _exit also skips flushing the child's copy of stdout, which
    // could print the parent's buffered lines twice.
    _exit(written == sizeof(measure) ? 0 : 1);
  }
  // The parent has to close its own write end first; otherwise the read below would wait forever
  // if the child died without writing.
  close(channel[1]);
  Measure measure;
  // A child that crashed sends nothing, and anything but a whole Measure counts as a failure.
  if (read(channel[0], &measure, sizeof(measure)) != sizeof(measure)) measure = {};
  close(channel[0]);
  int status = 0;
  // Collects the finished child, so that one run has ended before the next starts. The exit status
  // is not needed, since the message already tells success from failure.
  waitpid(child, &status, 0);
  return measure;
}

// Takes the shortest time but the highest peak over the runs, which may come from different ones:
// 900 ms with 300 MiB and 800 ms with 280 MiB give 800 ms with 300 MiB. The first failing run ends
// the series and is returned as the result.
Measure Best(int runs, const std::function<bool(long long*)>& work) {
  Measure best;
  for (int i = 0; i < runs; ++i) {
    Measure m = InChild(work);
    if (!m.ok) return m;
    if (!best.ok || m.milliseconds < best.milliseconds) {
      // The peak so far is saved before the assignment overwrites it.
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
  // The model is created inside the callback, and thus in the child, so the parent's memory does
  // not grow from run to run. Counting the triangles falls within the timed part for both
  // importers.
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
    // Flags of 0 ask for no post-processing, so polygons are not split: the face count equals the
    // triangle count only for files made of triangles.
    const aiScene* scene = importer.ReadFile(path, 0);
    if (scene == nullptr) return false;
    long long faces = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
    *figure = faces;
    return true;
  });
  Print("assimp", theirs);
  // A failed Measure may hold zeros, so ratios need both results. Values above 1 favour
  // ImportCollada: 1,200 ms against 800 ms prints 1.50.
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
  // Text that is not a number reads as 0 and is raised to one run, as are negative counts.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::string character = argc > 2 ? argv[2] : std::string(MG_TEST_FIXTURES) + "/real/collada/threejs/stormtrooper/stormtrooper.dae";
  // Must outlive the Compare calls, because its destructor deletes the generated documents.
  const BenchTempFolder folder;
  std::string grid = folder.File("grid.dae");
  std::string generated = folder.File("character.dae");
  auto start = std::chrono::steady_clock::now();
  // If the folder could not be made, its paths are empty, opening them fails, and the run ends
  // here.
  if (!WriteGridDocument(grid) || !WriteCharacter(generated)) {
    std::fprintf(stderr, "cannot write %s or %s\n", grid.c_str(), generated.c_str());
    return 1;
  }
  std::printf("generated %s and %s in %.1f s\n", grid.c_str(), generated.c_str(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  Compare("one million triangles with normals and UVs", grid, runs);
  Compare("skinned, animated character", character, runs);
  Compare("generated skinned, animated character (60 joints, 50k vertices x 4 influences, 100 keys)", generated, runs);
  return 0;
}
