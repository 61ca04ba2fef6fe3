// The benchmarks' grid document; see GridDocument.h.
#include "bench/collada/GridDocument.h"

#include <cmath>
#include <cstdio>

// Streams the grid as COLLADA text straight to disk with fprintf, so no mesh is ever held in
// memory. Positions, normals and UVs are written first, each row by row with one entry per vertex,
// and the triangle list then refers to them by number. That shared order is what lets one index
// serve all three inputs of a corner. The counts in the element headers are computed before the
// loops, so a changed loop needs its count changed too.
bool WriteGridDocument(const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  const int n = kGridSide;
  const long vertices = static_cast<long>(n) * n;
  const long triangles = 2L * (n - 1) * (n - 1);
  std::fprintf(out, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                    "<library_geometries><geometry id=\"grid\" name=\"grid\"><mesh>\n");
  // The array's count is in floats, 709 * 709 * 3 = 1,508,043, while the accessor's count below is
  // in vertices, 502,681.
  std::fprintf(out, "<source id=\"grid-pos\"><float_array id=\"grid-pos-a\" count=\"%ld\">", vertices * 3);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      std::fprintf(out, "%g %g %g ", x * 0.1, y * 0.1, 0.05 * std::sin(x * 0.3) * std::cos(y * 0.2));
  std::fprintf(out, "</float_array><technique_common><accessor source=\"#grid-pos-a\" count=\"%ld\" stride=\"3\">"
                    "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
                    "</accessor></technique_common></source>\n", vertices);
  std::fprintf(out, "<source id=\"grid-nrm\"><float_array id=\"grid-nrm-a\" count=\"%ld\">", vertices * 3);
  // Normals cycle through 35 slightly tilted directions and are only close to unit length.
  for (long i = 0; i < vertices; ++i) std::fprintf(out, "%g %g 0.99 ", (i % 7) * 0.01, (i % 5) * 0.01);
  std::fprintf(out, "</float_array><technique_common><accessor source=\"#grid-nrm-a\" count=\"%ld\" stride=\"3\">"
                    "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/>"
                    "</accessor></technique_common></source>\n", vertices);
  std::fprintf(out, "<source id=\"grid-uv\"><float_array id=\"grid-uv-a\" count=\"%ld\">", vertices * 2);
  // Dividing by n - 1 puts the last row and column exactly at 1 (708 / 708).
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) std::fprintf(out, "%g %g ", x / double(n - 1), y / double(n - 1));
  std::fprintf(out, "</float_array><technique_common><accessor source=\"#grid-uv-a\" count=\"%ld\" stride=\"2\">"
                    "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/>"
                    "</accessor></technique_common></source>\n", vertices);
  std::fprintf(out, "<vertices id=\"grid-vtx\"><input semantic=\"POSITION\" source=\"#grid-pos\"/></vertices>\n"
                    "<triangles count=\"%ld\" material=\"mat\"><input semantic=\"VERTEX\" source=\"#grid-vtx\" offset=\"0\"/>"
                    "<input semantic=\"NORMAL\" source=\"#grid-nrm\" offset=\"1\"/>"
                    "<input semantic=\"TEXCOORD\" source=\"#grid-uv\" offset=\"2\" set=\"0\"/><p>", triangles);
  // The last row and column start no cell, which leaves 708 x 708 cells of two triangles.
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      long a = static_cast<long>(y) * n + x, b = a + 1, c = a + n, d = c + 1;
      // Triangles a b d and a d c share the diagonal; each index appears three times, for the
      // offsets 0, 1 and 2.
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

