// Solid builders for the generated models.
#include "tools/make-demo-world/Mesh.h"

#include <algorithm>

namespace demo {

// Builds boxes, cylinders, rings, ellipsoids and roofs as indexed triangles in one Mesh. Every
// solid sends its corners through Vertex, which applies the style's transform, colour and bone,
// and then joins the returned indices with AddTriangle. Positions, normals, colours and texture
// coordinates grow together, so one index is valid in all of them, while triangles are kept in a
// separate list for each material. Solids append to what is already there, so the builders that
// compute indices take the vertex count first as their base.
int Mesh::AddVertex(V3 p, V3 n, V4 c, V2 uv) {
  positions.push_back(p);
  normals.push_back(n);
  colors.push_back(c);
  uvs.push_back(uv);
  return static_cast<int>(positions.size()) - 1;
}

void Mesh::AddTriangle(int material, int a, int b, int c) {
  // Material numbers may arrive in any order; skipped ones get empty lists. The reference below is
  // taken after the resize, which may move the lists.
  if (material >= static_cast<int>(triangles.size())) triangles.resize(material + 1);
  auto& list = triangles[material];
  list.push_back(a);
  list.push_back(b);
  list.push_back(c);
}

namespace {

int Vertex(Mesh* mesh, const Style& s, V3 p, V3 n, V2 uv) {
  V3 wp = TransformPoint(s.transform, p);
  // Normalized again because the transform may scale.
  V3 wn = Normalize(TransformDir(s.transform, n));
  if (s.swapUv) uv = {uv.y, uv.x};
  int index = mesh->AddVertex(wp, wn, s.color, uv);
  // An empty bones array means no vertex so far had a bone. The first one that does fills the
  // earlier entries with 0: four plain vertices and then bone 3 give 0, 0, 0, 0, 3. From then on
  // plain vertices also get a 0, to keep the array as long as positions.
  if (s.bone >= 0) {
    mesh->bones.resize(mesh->positions.size(), 0);
    mesh->bones[index] = s.bone;
  } else if (!mesh->bones.empty()) {
    mesh->bones.resize(mesh->positions.size(), 0);
  }
  return index;
}

// One flat face a-b-c-d with the given normal; texture coordinates from the face's own axes.
void Face(Mesh* mesh, const Style& s, V3 a, V3 b, V3 c, V3 d, V3 n) {
  V3 u = b - a;
  V3 v = d - a;
  // Texture repeats follow the edge lengths before the transform: an edge of 3 with uvScale 2
  // spans 1.5 repeats.
  double lu = Length(u) / s.uvScale;
  double lv = Length(v) / s.uvScale;
  int i0 = Vertex(mesh, s, a, n, {0, 0});
  int i1 = Vertex(mesh, s, b, n, {lu, 0});
  int i2 = Vertex(mesh, s, c, n, {lu, lv});
  int i3 = Vertex(mesh, s, d, n, {0, lv});
  // Both triangles keep the a-b-c-d order, which must run counter-clockwise seen from the side the
  // normal points to. The four vertices belong to this face alone, so its shading stays flat.
  mesh->AddTriangle(s.material, i0, i1, i2);
  mesh->AddTriangle(s.material, i0, i2, i3);
}

void Box(Mesh* mesh, const Style& s, V3 lo, V3 hi, bool bottom) {
  // The digits in the names stand for x, y and z, with 0 for lo and 1 for hi. The side faces start
  // along their lower edge, so their second texture coordinate rises with z.
  V3 p000{lo.x, lo.y, lo.z}, p100{hi.x, lo.y, lo.z}, p110{hi.x, hi.y, lo.z}, p010{lo.x, hi.y, lo.z};
  V3 p001{lo.x, lo.y, hi.z}, p101{hi.x, lo.y, hi.z}, p111{hi.x, hi.y, hi.z}, p011{lo.x, hi.y, hi.z};
  Face(mesh, s, p000, p100, p101, p001, {0, -1, 0});
  Face(mesh, s, p100, p110, p111, p101, {1, 0, 0});
  Face(mesh, s, p110, p010, p011, p111, {0, 1, 0});
  Face(mesh, s, p010, p000, p001, p011, {-1, 0, 0});
  Face(mesh, s, p001, p101, p111, p011, {0, 0, 1});
  if (bottom) Face(mesh, s, p010, p110, p100, p000, {0, 0, -1});
}

}  // namespace

void AddBox(Mesh* mesh, const Style& style, V3 lo, V3 hi) { Box(mesh, style, lo, hi, true); }

void AddBoxNoBottom(Mesh* mesh, const Style& style, V3 lo, V3 hi) {
  Box(mesh, style, lo, hi, false);
}

void AddCylinder(Mesh* mesh, const Style& s, V3 a, V3 b, double ra, double rb, int sides,
                 bool caps) {
  if (sides < 3) sides = 3;
  V3 axis = b - a;
  double len = Length(axis);
  V3 w = Normalize(axis);
  // Any vector not nearly parallel to the axis will do for the cross product. A vertical axis
  // would give a zero vector with z as the helper, so x takes over.
  V3 helper = std::fabs(w.z) < 0.9 ? V3{0, 0, 1} : V3{1, 0, 0};
  V3 u = Normalize(Cross(helper, w));
  V3 v = Cross(w, u);
  // Tilts the normals of a tapered side towards the narrower end: ra = 1, rb = 0 and length 1 give
  // slope 1, a tilt of 45 degrees.
  double slope = (ra - rb) / (len > 0 ? len : 1);
  double circumference = 2 * kPi * std::max(ra, rb);
  // Rounded to whole repeats, and at least one, so that the texture meets itself at the seam.
  // Radius 1 and uvScale 2 give 6.28 / 2 = 3.14, so 3 repeats.
  double uRepeat = std::max(1.0, std::round(circumference / s.uvScale));
  int base = mesh->VertexCount();
  // One column more than there are sides: the last lies on the first but carries the end value of
  // the texture coordinate. Each column adds its a vertex and then its b vertex, the order the
  // indices below rely on.
  for (int i = 0; i <= sides; ++i) {
    double t = 2 * kPi * i / sides;
    V3 dir = u * std::cos(t) + v * std::sin(t);
    V3 n = Normalize(dir + w * slope);
    if (s.inside) n = n * -1.0;
    double uu = uRepeat * i / sides;
    Vertex(mesh, s, a + dir * ra, n, {uu, 0});
    Vertex(mesh, s, b + dir * rb, n, {uu, len / s.uvScale});
  }
  for (int i = 0; i < sides; ++i) {
    int i0 = base + 2 * i, i1 = i0 + 1, i2 = i0 + 2, i3 = i0 + 3;
    // Reversed order, to match the normals flipped above. The inside flag affects only this side
    // surface, not the caps.
    if (s.inside) {
      mesh->AddTriangle(s.material, i0, i3, i2);
      mesh->AddTriangle(s.material, i0, i1, i3);
    } else {
      mesh->AddTriangle(s.material, i0, i2, i3);
      mesh->AddTriangle(s.material, i0, i3, i1);
    }
  }
  if (!caps) return;
  for (int end = 0; end < 2; ++end) {
    V3 c = end == 0 ? a : b;
    double r = end == 0 ? ra : rb;
    // The pointed end of a cone has no disc to close.
    if (r <= 0) continue;
    V3 n = end == 0 ? w * -1.0 : w;
    // Caps need vertices of their own, since their normal runs along the axis while the side
    // normals point outwards.
    int center = Vertex(mesh, s, c, n, {0.5, 0.5});
    int first = mesh->VertexCount();
    for (int i = 0; i <= sides; ++i) {
      double t = 2 * kPi * i / sides;
      V3 dir = u * std::cos(t) + v * std::sin(t);
      Vertex(mesh, s, c + dir * r, n, {0.5 + 0.5 * std::cos(t), 0.5 + 0.5 * std::sin(t)});
    }
    for (int i = 0; i < sides; ++i) {
      if (end == 0) {
        // The cap at a is seen from the opposite direction, so its order is reversed.
        mesh->AddTriangle(s.material, center, first + i + 1, first + i);
      } else {
        mesh->AddTriangle(s.material, center, first + i, first + i + 1);
      }
    }
  }
}

void AddRing(Mesh* mesh, const Style& s, V3 center, double inner, double outer, int sides) {
  if (sides < 3) sides = 3;
  // The ring lies flat at the height of center and faces +z before the transform. In each column
  // the inner vertex comes first, so even offsets from base are inner and odd ones outer.
  int base = mesh->VertexCount();
  for (int i = 0; i <= sides; ++i) {
    double t = 2 * kPi * i / sides;
    V3 dir{std::cos(t), std::sin(t), 0};
    // Planar texture coordinates, so that the texture runs on across the ring as on a floor.
    for (double r : {inner, outer}) {
      V3 p = center + dir * r;
      Vertex(mesh, s, p, {0, 0, 1}, {p.x / s.uvScale, p.y / s.uvScale});
    }
  }
  for (int i = 0; i < sides; ++i) {
    int i0 = base + 2 * i, i1 = i0 + 1, i2 = i0 + 2, i3 = i0 + 3;
    mesh->AddTriangle(s.material, i0, i1, i3);
    mesh->AddTriangle(s.material, i0, i3, i2);
  }
}

void AddEllipsoid(Mesh* mesh, const Style& s, V3 center, V3 r, int sides, int rings, double jitter,
                  std::uint64_t seed) {
  if (sides < 3) sides = 3;
  if (rings < 2) rings = 2;
  int base = mesh->VertexCount();
  for (int j = 0; j <= rings; ++j) {
    double phi = kPi * j / rings;
    for (int i = 0; i <= sides; ++i) {
      // The modulo gives the extra last column exactly the direction of the first, and the same
      // hash below, so the seam stays closed even with jitter.
      double theta = 2 * kPi * (i % sides) / sides;
      V3 d{std::sin(phi) * std::cos(theta), std::sin(phi) * std::sin(theta), std::cos(phi)};
      double k = 1.0;
      // The poles are left alone because all columns meet there and different offsets would tear
      // them apart. A jitter of 0.2 scales the other points by 0.9 up to just under 1.1.
      if (jitter > 0 && j > 0 && j < rings) {
        std::uint64_t h = HashLattice(seed, i % sides, j);
        k += jitter * (static_cast<double>(h >> 11) / 9007199254740992.0 - 0.5);
      }
      V3 p{center.x + d.x * r.x * k, center.y + d.y * r.y * k, center.z + d.z * r.z * k};
      // Normal of the smooth ellipsoid, without the jitter. All three radii must be non-zero.
      V3 n = Normalize({d.x / r.x, d.y / r.y, d.z / r.z});
      Vertex(mesh, s, p, n, {2.0 * i / sides * std::max(1.0, r.x / s.uvScale), 1.0 * j / rings});
    }
  }
  int row = sides + 1;
  for (int j = 0; j < rings; ++j) {
    for (int i = 0; i < sides; ++i) {
      int i0 = base + j * row + i, i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
      // At each pole one triangle of the cell would have two corners in the same place, so it is
      // left out. With 8 sides and 4 rings this leaves 48 triangles.
      if (j != 0) mesh->AddTriangle(s.material, i0, i2, i1);
      if (j != rings - 1) mesh->AddTriangle(s.material, i1, i2, i3);
    }
  }
}

void AddQuad(Mesh* mesh, const Style& s, V3 a, V3 b, V3 c, V3 d, bool twoSided) {
  // The corners must run counter-clockwise seen from the front, as the normal is taken from their
  // order. The back is a second face with reversed corners and its own vertices, because one
  // vertex can hold only one normal.
  V3 n = Normalize(Cross(b - a, d - a));
  Face(mesh, s, a, b, c, d, n);
  if (twoSided) Face(mesh, s, d, c, b, a, n * -1.0);
}

void AddRoof(Mesh* mesh, const Style& s, V3 lo, V3 hi, double overhang) {
  // The ridge runs along x, halfway between lo.y and hi.y, with the eaves of the walls at lo.z and
  // the ridge at hi.z.
  double ym = 0.5 * (lo.y + hi.y);
  double x0 = lo.x - overhang, x1 = hi.x + overhang;
  // Continues the roof slope past the walls. For y from 0 to 4, z from 3 to 5 and an overhang of
  // 0.5, the drop is 0.5 * 2 / 2 = 0.5, so the edge lies at y = -0.5 and z = 2.5. hi.y must be
  // greater than lo.y.
  double drop = overhang * (hi.z - lo.z) / (0.5 * (hi.y - lo.y));
  V3 front0{x0, lo.y - overhang, lo.z - drop}, front1{x1, lo.y - overhang, lo.z - drop};
  V3 back0{x0, hi.y + overhang, lo.z - drop}, back1{x1, hi.y + overhang, lo.z - drop};
  V3 ridge0{x0, ym, hi.z}, ridge1{x1, ym, hi.z};
  AddQuad(mesh, s, front0, front1, ridge1, ridge0, true);
  AddQuad(mesh, s, back1, back0, ridge0, ridge1, true);
  // Gable ends, inset to the walls.
  Style gable = s;
  V3 g0{lo.x, lo.y, lo.z}, g1{lo.x, hi.y, lo.z}, g2{lo.x, ym, hi.z};
  V3 h0{hi.x, lo.y, lo.z}, h1{hi.x, hi.y, lo.z}, h2{hi.x, ym, hi.z};
  for (int side = 0; side < 2; ++side) {
    V3 p0 = side == 0 ? g0 : h0, p1 = side == 0 ? g1 : h1, p2 = side == 0 ? g2 : h2;
    V3 n = side == 0 ? V3{-1, 0, 0} : V3{1, 0, 0};
    int i0 = Vertex(mesh, gable, p0, n, {0, 0});
    int i1 = Vertex(mesh, gable, p1, n, {(hi.y - lo.y) / s.uvScale, 0});
    // The peak sits halfway along the base in the texture too, so the pattern is not skewed on the
    // gable.
    int i2 =
        Vertex(mesh, gable, p2, n, {0.5 * (hi.y - lo.y) / s.uvScale, (hi.z - lo.z) / s.uvScale});
    mesh->AddTriangle(gable.material, i0, i1, i2);
  }
}

}  // namespace demo
