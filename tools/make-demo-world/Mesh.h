// An indexed triangle mesh as the generator builds models: one set of vertex attributes shared
// by every material, one triangle index list per material, and an optional rigid bone per vertex.
// The builders below append simple solids; texture coordinates are scaled so that textures tile
// at about one repeat per `uvScale` units.
#pragma once

#include <string>
#include <vector>

#include "tools/make-demo-world/Common.h"

namespace demo {

struct Mesh {
  std::vector<V3> positions;
  std::vector<V3> normals;
  std::vector<V4> colors;
  std::vector<V2> uvs;
  std::vector<int> bones;                   // one bone index per vertex; empty when not skinned
  std::vector<std::vector<int>> triangles;  // per material, three indices per triangle

  // Appends one vertex and returns its index.
  int AddVertex(V3 p, V3 n, V4 c, V2 uv);
  void AddTriangle(int material, int a, int b, int c);
  int VertexCount() const { return static_cast<int>(positions.size()); }
};

// How a solid is appended: material slot, vertex colour, bone, texture scale and a transform
// applied to the solid's local coordinates.
struct Style {
  int material = 0;
  V4 color{1, 1, 1, 1};
  int bone = -1;
  double uvScale = 10.0;
  bool swapUv = false;  // exchange u and v (turns a texture's rows by 90 degrees)
  bool inside = false;  // cylinder sides face their axis (the inner wall of a tube)
  Mat4 transform;
};

// Axis-aligned box from `lo` to `hi` (before the style's transform); flat-shaded faces.
void AddBox(Mesh* mesh, const Style& style, V3 lo, V3 hi);
// Box without its bottom face (sits on the ground).
void AddBoxNoBottom(Mesh* mesh, const Style& style, V3 lo, V3 hi);
// Truncated cone from `a` (radius ra) to `b` (radius rb), `sides` around, smooth sides, caps
// when `caps` is set.
void AddCylinder(Mesh* mesh, const Style& style, V3 a, V3 b, double ra, double rb, int sides,
                 bool caps);
// Flat ring around `center` between radii `inner` and `outer` in the plane of x and y, facing +z.
void AddRing(Mesh* mesh, const Style& style, V3 center, double inner, double outer, int sides);
// Ellipsoid around `center` with radii `r`; `sides` around and `rings` from pole to pole. The
// `jitter` (0 for a smooth ellipsoid) moves vertices radially by a seeded amount.
void AddEllipsoid(Mesh* mesh, const Style& style, V3 center, V3 r, int sides, int rings,
                  double jitter, std::uint64_t seed);
// Flat quadrilateral a-b-c-d (counter-clockwise seen from the front), both sides emitted.
void AddQuad(Mesh* mesh, const Style& style, V3 a, V3 b, V3 c, V3 d, bool twoSided);
// Triangular prism along x with the triangle (y, z) profile: a roof from `lo` to `hi` whose ridge
// runs along x at the middle of y.
void AddRoof(Mesh* mesh, const Style& style, V3 lo, V3 hi, double overhang);

}  // namespace demo
