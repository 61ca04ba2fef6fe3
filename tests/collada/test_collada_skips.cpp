// What the reading rules leave out is named in the warnings (element, geometry or material, how
// many primitives, channels or joints, what to export instead), and the importer's own mends:
// strides over all inputs, non-finite texture coordinates, one bounded worker pool.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>

#include <atomic>
#include <thread>

#include "platform/WorkerPool.h"
#include "tests/collada/ColladaTestUtil.h"

namespace {

// `vertexInputs` lands behind the POSITION input, so whatever is passed there is a later input of
// <vertices>. `lists` holds the primitive lists. Three of the six texture coordinates are not
// finite, one in each pair.
std::string Geometry(std::string_view vertexInputs, std::string_view lists) {
  return R"(<library_geometries><geometry id="g"><mesh>
  <source id="g-pos"><float_array count="9">0 0 0 1 0 0 0 1 0</float_array><technique_common><accessor stride="3"/></technique_common></source>
  <source id="g-uv"><float_array count="6">INF 0 NaN 1 -inf 0.5</float_array><technique_common><accessor stride="2"/></technique_common></source>
  <vertices id="g-vtx"><input semantic="POSITION" source="#g-pos"/>)" +
         std::string(vertexInputs) + "</vertices>" + std::string(lists) + "</mesh></geometry></library_geometries>";
}

// Joins the messages so a test can search them without knowing their number or order. The newline
// keeps a search phrase from matching across the end of one message and the start of the next.
std::string AllWarnings(const WarningSink& warnings) {
  std::string all;
  for (const std::string& message : warnings.Messages()) all += message + "\n";
  return all;
}

// The expected texts are parts of messages, so further warnings do not fail a case. The counts in
// them come from the small documents here: two <p> elements make "2 polygons".
TEST(ColladaSkips, EachSkipIsNamedWithWhatToExport) {
  // Also appended behind a polylist in one case, where this triangle must be reported instead of
  // read.
  const std::string kTriangle =
      R"(<triangles count="1"><input semantic="VERTEX" source="#g-vtx" offset="0"/><p>0 1 2</p></triangles>)";
  // "shiny" has a plain colour but sits in <blinn>. "direct" uses the readable <phong>, but its
  // texture names the image "img" itself where a sampler is expected.
  const std::string kEffects = R"(<library_images><image id="img"><init_from>a.png</init_from></image></library_images>
<library_effects>
  <effect id="shiny"><profile_COMMON><technique sid="t"><blinn><diffuse><color>1 0 0 1</color></diffuse></blinn></technique></profile_COMMON></effect>
  <effect id="direct"><profile_COMMON><technique sid="t"><phong><diffuse><texture texture="img" texcoord="uv"/></diffuse></phong></technique></profile_COMMON></effect>
</library_effects>
<library_materials><material id="m1"><instance_effect url="#shiny"/></material><material id="m2"><instance_effect url="#direct"/></material></library_materials>)";
  // The skin refers to geometry "g", so it is used together with Geometry(). The three joints are
  // separated by a space and a line break. All vcounts are zero, so the joint list is the only
  // thing to report.
  const std::string kSkin = R"(<library_controllers><controller id="c"><skin source="#g">
  <source id="c-joints"><IDREF_array count="3">j1 j2
j3</IDREF_array></source>
  <joints><input semantic="JOINT" source="#c-joints"/></joints>
  <vertex_weights count="3"><input semantic="JOINT" source="#c-joints" offset="0"/><vcount>0 0 0</vcount><v></v></vertex_weights>
</skin></controller></library_controllers>)";
  // All three channels share one sampler. The first is read, which leaves the 2 that the warning
  // counts.
  const std::string kAnimation = R"(<library_animations><animation id="walk">
  <source id="t"><float_array count="1">0</float_array></source>
  <source id="m"><float_array count="16">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array></source>
  <sampler id="s"><input semantic="INPUT" source="#t"/><input semantic="OUTPUT" source="#m"/></sampler>
  <channel source="#s" target="a/transform"/><channel source="#s" target="b/transform"/><channel source="#s" target="c/transform"/>
</animation></library_animations>)";
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> expected;  // each appears in the warnings
  } cases[] = {
      {"polygons", Geometry("", R"(<polygons count="2"><input semantic="VERTEX" source="#g-vtx" offset="0"/><p>0 1 2</p><p>0 2 1</p></polygons>)"),
       {"geometry \"g\": <polygons> is not read (1 list, 2 polygons will not show): export triangles or polylists"}},
      {"tristrips", Geometry("", R"(<tristrips count="1"><input semantic="VERTEX" source="#g-vtx" offset="0"/><p>0 1 2</p></tristrips>)"),
       {"<tristrips> is not read (1 list, 1 strips will not show): export triangles or polylists"}},
      {"triangles beside polylists",
       Geometry("", R"(<polylist count="1"><input semantic="VERTEX" source="#g-vtx" offset="0"/><vcount>3</vcount><p>0 1 2</p></polylist>)" + kTriangle),
       {"its <triangles> are not read beside its <polylist> lists (1 list, 1 triangles will not show)"}},
      {"later vertices inputs", Geometry(R"(<input semantic="NORMAL" source="#n"/><input semantic="TEXCOORD" source="#g-uv"/>)", kTriangle),
       {"the inputs of <vertices> after the first (\"NORMAL\", \"TEXCOORD\") are not read: export them as inputs"}},
      {"other techniques and a texture without sampler", kEffects,
       {"material \"m1\": its effect uses <blinn>, which is not read (no colour, no texture will show): export phong or lambert",
        "material \"m2\": its diffuse texture \"img\" names an image without a sampler, so no texture will show"}},
      {"joints by reference", Geometry("", kTriangle) + kSkin,
       {"the skin of \"g\" gives its 3 joints as an IDREF_array, which is not read", "export joint names (Name_array)"}},
      {"channels after the first", kAnimation,
       {"animation \"walk\": 2 channels after the first are not read and will not play: export one channel per animation"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WarningSink warnings;
    ModelPtr model = ImportText(Doc(c.body), &warnings);
    const std::string all = AllWarnings(warnings);
    // On failure the whole warning text is printed, so a changed wording can be compared directly.
    for (const std::string& expected : c.expected) EXPECT_NE(all.find(expected), std::string::npos) << all;
  }
}

// The tangent and binormal inputs are the only ones at offset 2, yet they decide how many indices
// a corner has. With a stride of 2, the first corners would start at 0, 7, 1 and 2, and the 7 is
// no position at all.
TEST(ColladaSkips, TangentInputsAtTheHighestOffsetKeepTheDocumentsTriangles) {
  // Two triangles; every corner has position, uv, tangent and binormal indices (the last two at 2).
  ModelPtr model = ImportText(Doc(Geometry("", R"(<triangles count="2">
    <input semantic="VERTEX" source="#g-vtx" offset="0"/><input semantic="TEXCOORD" source="#g-uv" offset="1"/>
    <input semantic="TEXTANGENT" source="#tan" offset="2"/><input semantic="TEXBINORMAL" source="#bin" offset="2"/>
    <p>0 0 7  1 1 7  2 2 7   0 0 8  2 2 8  1 1 8</p></triangles>)")));
  const ModelGeometry* geometry = At<ModelGeometry>(model->geometries, 0);
  const PolygonData* list = At<PolygonData>(geometry->polygons, 0);
  // The stride is the highest offset plus one, 2 + 1. The two inputs that share offset 2 count
  // once.
  ASSERT_EQ(PolygonStride(list), 3);
  // Two triangles of three corners with three indices each: the indices at offset 2 stay in the
  // array, so the corner spacing matches the stride.
  ASSERT_EQ(GrowArrayCount(list->indices), 18);
  std::vector<int32_t> positions;
  // VERTEX has offset 0, so the first index of each group of three is the position.
  for (int64_t k = 0; k < 6; ++k) positions.push_back(*GrowArrayGet<int32_t>(list->indices, k * 3));
  // The second triangle stays 0, 2, 1 as written. Reordering its corners would turn its facing
  // around.
  EXPECT_EQ(positions, (std::vector<int32_t>{0, 1, 2, 0, 2, 1}));
}

// Both triangle lists name the same source, so a warning given per use instead of per source would
// appear twice.
TEST(ColladaSkips, NonFiniteTexCoordsReadAsZeroWithOneWarning) {
  WarningSink warnings;
  const std::string kList =
      R"(<triangles count="1"><input semantic="VERTEX" source="#g-vtx" offset="0"/><input semantic="TEXCOORD" source="#g-uv" offset="0"/><p>0 1 2</p></triangles>)";
  ModelPtr model = ImportText(Doc(Geometry("", kList + kList)), &warnings);
  const FloatArray* uv = FindFloatArray(At<ModelGeometry>(model->geometries, 0), u"g-uv");
  // Six values at an accessor stride of 2 make three tuples, so the array counts pairs and not
  // single floats.
  ASSERT_EQ(GrowArrayCount(uv->tuples), 3);
  // The tuples lie one after another, so a pointer to the first reaches all six floats.
  const float* values = GrowArrayGet<float>(uv->tuples, 0);
  // INF, NaN and -inf become 0, while the finite partners 0, 1 and 0.5 keep their places.
  EXPECT_EQ(std::vector<float>(values, values + 6), (std::vector<float>{0, 0, 0, 1, 0, 0.5f}));
  const std::string all = AllWarnings(warnings);
  const std::string expected = "texture coordinate source \"g-uv\" holds 3 values that are not finite";
  ASSERT_NE(all.find(expected), std::string::npos) << all;
  // The second search starts one character past the first match, so it can only find another copy
  // of the text.
  EXPECT_EQ(all.find(expected, all.find(expected) + 1), std::string::npos) << "one warning for both lists";
}

// Linux lists one directory per thread under /proc/self/task. Names starting with a dot are the
// entries for the directory itself and its parent. If the directory cannot be opened the result is
// 0, and the lower bound in the test below then fails instead of passing without a measurement.
int ThreadsNow() {
  int threads = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) threads += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return threads;
}

TEST(ColladaThreads, ImportStaysWithinTheCoreCount) {
  // As on a two-core machine, when this is the first import of the process (the pool takes its
  // size from the affinity of the thread that starts it).
  cpu_set_t two;
  CPU_ZERO(&two);
  CPU_SET(0, &two);
  CPU_SET(1, &two);
  // A pid of 0 means the calling thread. Threads started from it later inherit the mask, so it has
  // to be set before the first import starts the pool.
  sched_setaffinity(0, sizeof(two), &two);
  // 200 animations and a big mesh: large enough for every parallel path of the importer.
  std::string body = "<library_animations>";
  // Each animation has 40 keys and 640 values, which is 40 poses of 16.
  for (int a = 0; a < 200; ++a) {
    const std::string id = std::to_string(a);
    body += "<animation id=\"a" + id + "\"><source id=\"t" + id + "\"><float_array count=\"40\">";
    for (int k = 0; k < 40; ++k) body += std::to_string(k) + " ";
    body += "</float_array></source><source id=\"m" + id + "\"><float_array count=\"640\">";
    for (int k = 0; k < 40; ++k) body += "1 0 0 0 0 1 0 0 0 0 1 0 0.25 0.5 0.75 1\n";
    body += "</float_array></source><sampler id=\"s" + id + "\"><input semantic=\"INPUT\" source=\"#t" + id +
            "\"/><input semantic=\"OUTPUT\" source=\"#m" + id + "\"/></sampler><channel source=\"#s" + id +
            "\" target=\"n" + id + "/transform\"/></animation>";
  }
  body += "</library_animations><library_geometries>";
  // Each mesh has 30000 / 3 = 10000 positions, so the 20 meshes hold 600000 numbers to parse.
  for (int g = 0; g < 20; ++g) {
    body += "<geometry id=\"g" + std::to_string(g) + "\"><mesh><source id=\"p\"><float_array count=\"30000\">";
    for (int k = 0; k < 30000; ++k) body += "0.5 ";
    body += "</float_array><technique_common><accessor stride=\"3\"/></technique_common></source>"
            "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices></mesh></geometry>";
  }
  body += "</library_geometries>";
  // The text is complete before the watcher starts, so the samples cover the imports and not the
  // building of the document.
  const std::string document = Doc(body);

  std::atomic<bool> done{false};
  // Only the watcher writes the peak, so its separate load and store cannot lose an update. The
  // test reads the result after joining it.
  std::atomic<int> most{0};
  // The watcher polls without sleeping to catch short peaks. The result is still a sample: a
  // thread that lives between two polls can be missed.
  std::thread watcher([&] {
    while (!done.load()) most = std::max(most.load(), ThreadsNow() - 1);  // without the watcher
  });
  // Repeated imports share the same bound, so threads left over or started anew by each run would
  // push the peak past it.
  for (int run = 0; run < 3; ++run) {
    ModelPtr model = ImportText(document);
    ASSERT_EQ(GrowArrayCount(At<ModelAnimation>(model->animations, 0)->channels), 200);
  }
  // The flag has to be set before the join, because the watcher's loop ends only on it.
  done = true;
  watcher.join();
  EXPECT_GE(most.load(), 1);
  // The count includes the importing thread itself, so the caller and the pool workers together
  // must fit the cores.
  EXPECT_LE(most.load(), UsableCores());
}

}  // namespace
