// The field's heightmap and its cell, low-detail and collider files. Cells are written by a few
// worker threads; every file depends only on its cell, so the output is the same whatever the
// thread count. Vertices are placed on one global grid, so neighbouring cells compute their shared
// edge vertices from the same numbers and write them identically.
#include "tools/make-demo-world/Terrain.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/make-demo-world/ModelFiles.h"
#include "tools/make-demo-world/Textures.h"

namespace demo {

namespace {

constexpr double kNormalStep = 0.5;
constexpr double kDetailTextureRepeat = 40.0;  // world units per repeat of the detail texture
constexpr double kLowTextureRepeat = 160.0;
constexpr int kPositionDecimals = 3;
constexpr double kMinimumHeight = 1.0;
constexpr double kColliderMargin = 0.75;  // how far a cell's collider reaches past the cell

struct Feature {
  V2 a, b;
};

// The village's paths: from the village square out to the lake, the plateau, the ridge and east.
const Feature kPaths[] = {
    {{0, -30}, {620, -640}}, {{-20, -20}, {-880, -820}}, {{-20, 30}, {-700, 980}},
    {{40, 10}, {1650, 320}}, {{-60, 0}, {60, 0}},
};
const V2 kRidgeA{-1850, 1250}, kRidgeB{-350, 1700};
const V2 kPlateau{-1100, -950};
const V2 kLake{900, -850};
const V2 kDitchA{170, -260}, kDitchB{170, 260};

double SegmentDistance(V2 p, V2 a, V2 b, double* along) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double t = Clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  if (along != nullptr) *along = t;
  double ex = a.x + dx * t - p.x, ey = a.y + dy * t - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

double Dist(V2 p, V2 c) { return std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y)); }

double PathWeight(V2 p) {
  double w = 0;
  for (const auto& f : kPaths) {
    w = std::max(w, SmoothStep(8.0, 4.0, SegmentDistance(p, f.a, f.b, nullptr)));
  }
  return w;
}

}  // namespace

double Terrain::Noise(double x, double y, int octaves, std::uint64_t salt) const {
  double sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    double fx = x - i, fy = y - j;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    std::uint64_t s = seed_ + salt * 1000003 + o * 7919;
    auto v = [&](int a, int b) {
      return static_cast<double>(HashLattice(s, a, b) >> 11) / 9007199254740992.0 * 2.0 - 1.0;
    };
    sum += amp * Mix(Mix(v(i, j), v(i + 1, j), fx), Mix(v(i, j + 1), v(i + 1, j + 1), fx), fy);
    norm += amp;
    amp *= 0.5;
    x = x * 2.03 + 17.1;
    y = y * 2.03 - 9.7;
  }
  return sum / norm;
}

double Terrain::Height(double x, double y) const {
  V2 p{x, y};
  double h = 40 + 40 * Noise(x / 700, y / 700, 4, 1) + 4 * Noise(x / 120, y / 120, 2, 2);
  // Hills rise towards the edge of the field.
  double edge = std::max(std::fabs(x), std::fabs(y));
  h += 45 * SmoothStep(1550, 2000, edge);
  // The ridge: a steep, narrow crest along a line in the north-west.
  double along = 0;
  double d = SegmentDistance(p, kRidgeA, kRidgeB, &along);
  double crest = 125 + 35 * Noise(along * 6, 3.5, 3, 3);
  double ridge = std::exp(-(d / 80) * (d / 80));
  h += crest * ridge + 9 * ridge * Noise(x / 35, y / 35, 3, 8);
  // The plateau: a flat top with cliffs.
  double angle = std::atan2(y - kPlateau.y, x - kPlateau.x);
  double rim = 330 + 30 * Noise(std::cos(angle) * 3 + 5, std::sin(angle) * 3 + 5, 2, 4);
  double wp = SmoothStep(rim + 45, rim, Dist(p, kPlateau));
  h = Mix(h, 78 + 1.5 * Noise(x / 90, y / 90, 2, 5), wp);
  // The valley with its flat lake bed.
  double rl = Dist(p, kLake);
  double bank = kLakeBed + 20 * SmoothStep(300, 470, rl);
  double wv = SmoothStep(820, 430, rl);
  h = wv >= 1.0 ? bank : Mix(h, bank, wv);
  // The village: flat ground around the origin.
  double rv = Dist(p, {0, 0});
  double wvil = SmoothStep(520, 330, rv);
  h = wvil >= 1.0 ? kVillageHeight : Mix(h, kVillageHeight, wvil);
  // The dry ditch the village bridge crosses.
  double dd = SegmentDistance(p, kDitchA, kDitchB, nullptr);
  h -= 4.5 * SmoothStep(17, 9, dd);
  // Paths are pressed a little into the ground.
  h -= 0.25 * PathWeight(p) * (1.0 - wvil);
  return std::max(h, kMinimumHeight);
}

V3 Terrain::Normal(double x, double y) const {
  double hx = Height(x + kNormalStep, y) - Height(x - kNormalStep, y);
  double hy = Height(x, y + kNormalStep) - Height(x, y - kNormalStep);
  return Normalize({-hx / (2 * kNormalStep), -hy / (2 * kNormalStep), 1.0});
}

V4 Terrain::Color(double x, double y) const {
  V2 p{x, y};
  double h = Height(x, y);
  V3 n = Normal(x, y);
  double tone = 0.5 + 0.5 * Noise(x / 60, y / 60, 3, 7);
  V3 grass{Mix(0.30, 0.42, tone), Mix(0.52, 0.62, tone), Mix(0.20, 0.26, tone)};
  // Drier grass up on the plateau and the higher hills.
  double dry = SmoothStep(40, 90, h);
  grass = grass * (1 - dry) + V3{0.52, 0.55, 0.30} * dry;
  V3 c = grass;
  double steep = SmoothStep(0.86, 0.74, n.z);
  V3 rock{0.50 + 0.06 * tone, 0.47 + 0.05 * tone, 0.43 + 0.04 * tone};
  c = c * (1 - steep) + rock * steep;
  double snow = SmoothStep(125, 150, h) * (1 - 0.6 * steep);
  c = c * (1 - snow) + V3{0.93, 0.94, 0.96} * snow;
  double sandLake = SmoothStep(6.5, 3.0, h) * SmoothStep(560, 460, Dist(p, kLake));
  double sandDitch = SmoothStep(15, 9, SegmentDistance(p, kDitchA, kDitchB, nullptr));
  double sand = std::max(sandLake, sandDitch);
  V3 sandColor{0.84, 0.77, 0.55};
  c = c * (1 - sand) + sandColor * sand;
  // Shallow water over the middle of the lake bed.
  double water = SmoothStep(300, 240, Dist(p, kLake));
  c = c * (1 - water) + V3{0.30 + 0.04 * tone, 0.46 + 0.04 * tone, 0.56} * water;
  double path = PathWeight(p);
  c = c * (1 - path) + V3{0.56, 0.45, 0.31} * path;
  // A little light from the south-west baked in, so that the relief reads under any lighting.
  const V3 sun = Normalize({-0.5, -0.4, 0.77});
  double shade = Clamp(0.74 + 0.28 * Dot(n, sun), 0.45, 1.05);
  return {c.x * shade, c.y * shade, c.z * shade, 1.0};
}

std::string CellName(int row, int column) {
  std::string s;
  AppendInt(&s, row);
  s.push_back('-');
  AppendInt(&s, column);
  return s;
}

namespace {

// One surface patch on the global grid: `count` quads of `step` grid units starting at grid
// vertex (gx0, gy0), where the grid has `perCell` vertices per cell side.
struct Patch {
  int gx0, gy0, count, step, perCell;
};

double GridCoordinate(int index, int perCell) {
  return -kFieldHalf + index * (2 * kFieldHalf / (kCells * perCell));
}

// Vertex colour averaged over the square a coarse vertex stands for, so that narrow features
// (paths, the ditch) show as a faint line rather than as dots.
V4 AveragedColor(const Terrain& t, double x, double y, double spacing) {
  constexpr int kTaps = 4;
  V4 sum;
  for (int j = 0; j < kTaps; ++j) {
    for (int i = 0; i < kTaps; ++i) {
      V4 c =
          t.Color(x + spacing * ((i + 0.5) / kTaps - 0.5), y + spacing * ((j + 0.5) / kTaps - 0.5));
      sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z, sum.w + c.w};
    }
  }
  const double k = 1.0 / (kTaps * kTaps);
  return {sum.x * k, sum.y * k, sum.z * k, sum.w * k};
}

Mesh PatchMesh(const Terrain& t, const Patch& patch, double textureRepeat, bool averageColor) {
  Mesh mesh;
  int n = patch.count;
  const double spacing = patch.step * (2 * kFieldHalf / (kCells * patch.perCell));
  mesh.positions.reserve(static_cast<std::size_t>(n + 1) * (n + 1));
  for (int j = 0; j <= n; ++j) {
    double y = GridCoordinate(patch.gy0 + j * patch.step, patch.perCell);
    for (int i = 0; i <= n; ++i) {
      double x = GridCoordinate(patch.gx0 + i * patch.step, patch.perCell);
      V4 color = averageColor ? AveragedColor(t, x, y, spacing) : t.Color(x, y);
      mesh.AddVertex({x, y, t.Height(x, y)}, t.Normal(x, y), color,
                     {x / textureRepeat, y / textureRepeat});
    }
  }
  mesh.triangles.resize(1);
  auto& tris = mesh.triangles[0];
  tris.reserve(static_cast<std::size_t>(n) * n * 6);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      int a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
      tris.insert(tris.end(), {a, b, c, a, c, d});
    }
  }
  return mesh;
}

// A square grid of `quads` x `quads` on the heightmap from (x0, y0) with side `side`.
Mesh ColliderGrid(const Terrain& t, double x0, double y0, double side, int quads) {
  Mesh mesh;
  for (int j = 0; j <= quads; ++j) {
    double y = y0 + side * j / quads;
    for (int i = 0; i <= quads; ++i) {
      double x = x0 + side * i / quads;
      mesh.AddVertex({x, y, t.Height(x, y)}, t.Normal(x, y), {1, 1, 1, 1}, {0, 0});
    }
  }
  mesh.triangles.resize(1);
  for (int j = 0; j < quads; ++j) {
    for (int i = 0; i < quads; ++i) {
      int a = j * (quads + 1) + i, b = a + 1, c = a + quads + 2, d = a + quads + 1;
      mesh.triangles[0].insert(mesh.triangles[0].end(), {a, b, c, a, c, d});
    }
  }
  return mesh;
}

Material GroundMaterial() {
  Material m;
  m.name = "ground";
  m.texture = "ground_detail.png";
  m.diffuse = {1, 1, 1, 1};
  m.ambient = {0.4, 0.4, 0.4, 1};
  m.specular = {0.02, 0.02, 0.02, 1};
  return m;
}

bool WriteCell(const std::string& folder, const Terrain& t, int row, int column, int perCell) {
  std::string name = CellName(row, column);
  Patch patch{(column - 1) * perCell, (kCells - row) * perCell, perCell, 1, perCell};
  TextModel model;
  model.modelId = "field_" + name;
  model.colliderFile = name + ".col";
  model.materials.push_back(GroundMaterial());
  model.mesh = PatchMesh(t, patch, kDetailTextureRepeat, false);
  model.numberDecimals = kPositionDecimals;
  if (!WriteWholeFile(folder + "/" + name + ".mdl", TextModelText(model))) return false;
  // The collider is coarser than the visible mesh (every second grid line when that still leaves
  // two quads per side) and reaches a little past the cell on every side, on a grid of its own.
  // The field's height query counts a point on a triangle's edge or corner as outside, so with
  // colliders that merely met at the cell borders there would be no ground at all at a cell
  // corner such as the origin, where the tool starts; overlapping colliders whose grid lines
  // miss the borders leave no such point.
  int quads = (perCell % 2 == 0 && perCell >= 4) ? perCell / 2 : perCell;
  double x0 = GridCoordinate(patch.gx0, perCell), y0 = GridCoordinate(patch.gy0, perCell);
  double side = GridCoordinate(patch.gx0 + perCell, perCell) - x0;
  Mesh c = ColliderGrid(t, x0 - kColliderMargin, y0 - kColliderMargin, side + 2 * kColliderMargin,
                        quads);
  ColliderShape shape;
  shape.kind = ColliderShape::kMesh;
  shape.id = "ground";
  shape.positions = c.positions;
  shape.normals = c.normals;
  shape.triangles = c.triangles[0];
  return WriteWholeFile(folder + "/" + name + ".col",
                        ColliderText(model.modelId, {shape}, kPositionDecimals));
}

}  // namespace

bool WriteField(const std::string& root, const WorldOptions& options, const Terrain& terrain,
                std::string* error) {
  const int perCell = options.small ? 2 : std::max(1, options.detail);
  const std::string cellFolder = root + "/model/main_field/field";
  const std::string lowFolder = root + "/model/main_field/field_low";
  const int textureSize = options.small ? 32 : 128;
  if (!WriteTexture(cellFolder + "/ground_detail.png", TextureKind::kGroundDetail, textureSize,
                    options.seed) ||
      !WriteTexture(lowFolder + "/ground_detail.png", TextureKind::kGroundDetail, textureSize,
                    options.seed)) {
    *error = "cannot write the ground detail texture";
    return false;
  }
  // Low-detail field: the whole field on every k-th line of the cell grid, so that its vertices
  // lie on the detailed surface.
  int lowPerCell = perCell % 4 == 0 ? 4 : (perCell % 2 == 0 ? 2 : 1);
  Patch low{0, 0, kCells * lowPerCell, perCell / lowPerCell, perCell};
  TextModel lowModel;
  lowModel.modelId = "field_low";
  lowModel.materials.push_back(GroundMaterial());
  lowModel.mesh = PatchMesh(terrain, low, kLowTextureRepeat, true);
  if (!WriteWholeFile(lowFolder + "/field-low.mdl", TextModelText(lowModel))) {
    *error = "cannot write the low-detail field";
    return false;
  }
  int threads =
      options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::max(1, std::min(threads, 16));
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::mutex errorLock;
  std::string firstError;
  auto work = [&]() {
    for (;;) {
      int k = next.fetch_add(1);
      if (k >= kCells * kCells || failed.load()) return;
      int row = k / kCells + 1, column = k % kCells + 1;
      if (!WriteCell(cellFolder, terrain, row, column, perCell)) {
        std::lock_guard<std::mutex> lock(errorLock);
        if (!failed.exchange(true)) firstError = "cannot write field cell " + CellName(row, column);
      }
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(work);
  for (auto& th : pool) th.join();
  if (failed.load()) {
    *error = firstError;
    return false;
  }
  return true;
}

}  // namespace demo
