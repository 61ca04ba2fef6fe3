/*
 * Turns the grid of field cells into model jobs and later tests what those jobs load against the
 * same grid. CheckCellCollider poses a cell's collider, reduces its mesh triangles to a Footprint
 * and compares that with the CellSquare of the same row and column, so file path, square and
 * message all come from one pair of numbers. CheckCharacterAnimations needs a character that is
 * already loaded, because the animations are read into it and their channels are matched to its
 * bones. CheckFieldFolder looks at file names alone. Findings go to the caller's problem list.
 */
#include "tools/validate-world/FieldCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "collision/runtime/ColliderRuntime.h"
#include "model/AnimationReader.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"
#include "render/GpuModel.h"
#include "tools/validate-world/SourceLines.h"

namespace {

constexpr std::u16string_view kLowFieldPath = u"./model/main_field/field_low/field-low.mdl";
// The slash at the end is needed: CellPath appends the file name directly.
constexpr std::u16string_view kCellFolder = u"./model/main_field/field/";
constexpr std::u16string_view kCharacterPath = u"./model/character/skelton/skelton.mdl";

struct CharacterAnimation {
  std::u16string_view path;
  const char* name;  // the name the character plays it by
};
constexpr CharacterAnimation kCharacterAnimations[] = {
    {u"./model/character/skelton/walk.ani", "WALK"},
    {u"./model/character/skelton/stand.ani", "STAND"},
};

// The field spans -2000 to 2000 on x and y in 26 squares each way. Row 1 is the top (largest y),
// column 1 the left (smallest x): the square the loader's window is centred on when the focus
// point lies in it.
constexpr double kFieldHalf = 2000.0;
// 4000 / 26 is about 153.85 and has no exact decimal form, so cell edges are compared with a
// tolerance rather than for equality.
constexpr double kCellSide = 2.0 * kFieldHalf / kFieldCells;
// Exporters write six significant digits, so an edge at 1846.15 may read 0.005 off.
constexpr double kEdgeTolerance = 0.05;
// The ground query accepts no height of this magnitude or less: ground at height 0 is not found.
constexpr double kGroundQueryMinHeight = 1e-9;
// Of the square's area, at least this share must lie under a collider triangle.
constexpr double kMinCoveredShare = 0.99;

// A rectangle in world xy with x0 < x1 and y0 < y1.
struct Square {
  double x0, x1, y0, y1;
};

// Row and column count from 1. Rows run down from the largest y, so the upper edge is worked out
// first and the lower one from it: row 1, column 1 gives x -2000 to -1846.15 and y 1846.15 to
// 2000.
Square CellSquare(int row, int column) {
  const double x0 = -kFieldHalf + (column - 1) * kCellSide;
  const double y1 = kFieldHalf - (row - 1) * kCellSide;
  return {x0, x0 + kCellSide, y1 - kCellSide, y1};
}

// Row 3, column 12 gives "3-12.mdl" in the cell folder. The numbers are not padded with zeros, and
// CheckFieldFolder must build its expected names the same way.
std::u16string CellPath(int row, int column) {
  std::string name = std::to_string(row) + "-" + std::to_string(column) + ".mdl";
  return std::u16string(kCellFolder) + Utf8ToUtf16(name);
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", value);
  return text;
}

std::string Range(double a, double b) { return Number(a) + " to " + Number(b); }

// The xy bounds and the summed xy area of the mesh shapes' triangles in world space.
struct Footprint {
  // The bounds start inverted so that the first corner replaces them all. Without a triangle they
  // stay inverted, so they mean something only when triangles is above 0.
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  double area = 0;
  int64_t triangles = 0;
  int64_t atHeightZero = 0;  // triangles whose corners all lie at height 0
};

// Reads the skinned vertices, so the collider must be bound and refreshed first. Shapes of other
// types, and mesh shapes without skinned vertices, add nothing.
Footprint MeshFootprint(const Collider& collider) {
  Footprint f;
  for (int64_t s = 0; s < GrowArrayCount(collider.shapes); ++s) {
    const CollisionShape* shape = RecordAt<CollisionShape>(collider.shapes, s);
    if (shape == nullptr || shape->type != kColliderTypeMesh || shape->skinnedMeshVertices == nullptr) continue;
    // Three consecutive vertices make a triangle, without an index list. Leftover vertices are
    // dropped: a count of 8 gives the triangles at 0 and 3 and ignores the last two.
    for (int32_t k = 0; k + 2 < shape->meshVertexCount; k += 3) {
      const float* p[3];
      for (int c = 0; c < 3; ++c) {
        p[c] = shape->skinnedMeshVertices[k + c].position;
        f.x0 = std::min(f.x0, double{p[c][0]});
        f.x1 = std::max(f.x1, double{p[c][0]});
        f.y0 = std::min(f.y0, double{p[c][1]});
        f.y1 = std::max(f.y1, double{p[c][1]});
      }
      // The cross product of two sides in xy is twice the signed area: corners (0,0), (4,0), (0,3)
      // give 12, so an area of 6. Taking the magnitude makes the winding irrelevant, and a
      // vertical triangle adds 0.
      const double cross = (double{p[1][0]} - p[0][0]) * (double{p[2][1]} - p[0][1]) -
                           (double{p[2][0]} - p[0][0]) * (double{p[1][1]} - p[0][1]);
      f.area += std::fabs(cross) / 2.0;
      ++f.triangles;
      bool flatAtZero = true;
      // All three corners must lie at height 0; a triangle that touches it with one corner or one
      // side is not counted.
      for (const float* corner : p) flatAtZero = flatAtZero && std::fabs(corner[2]) <= kGroundQueryMinHeight;
      f.atHeightZero += flatAtZero ? 1 : 0;
    }
  }
  return f;
}

// Expects a non-null animation. A channel without a bone and a channel with unequal keys and poses
// are separate findings, so one channel can be reported twice.
void CheckAnimationChannels(const ModelAnimation* animation, const std::string& file, SourceLines* source,
                            Problems* problems) {
  if (GrowArrayCount(animation->channels) == 0) {
    Report(problems, file, 0, Severity::kError, "holds no complete channel: the character does not move with it");
    return;
  }
  // Channel c's line is the first naming its target after the line of channel c - 1; found only
  // for a channel with a problem.
  std::vector<int64_t> lines;
  auto lineOf = [&](int64_t c) {
    // Each search starts below the previous channel's line, so the lines of all earlier channels
    // are filled in first. This keeps two channels with the same target on different lines.
    while (static_cast<int64_t>(lines.size()) <= c) {
      const AnimationChannel* channel = RecordAt<AnimationChannel>(animation->channels, static_cast<int64_t>(lines.size()));
      const int64_t from = lines.empty() ? 1 : lines.back() + 1;
      const int64_t line = channel != nullptr ? source->FindLine(channel->target.View(), from) : 0;
      lines.push_back(line > 0 ? line : from - 1);
    }
    return lines[static_cast<std::size_t>(c)];
  };
  for (int64_t c = 0; c < GrowArrayCount(animation->channels); ++c) {
    const AnimationChannel* channel = RecordAt<AnimationChannel>(animation->channels, c);
    if (channel == nullptr) continue;
    const std::string target = Quoted(channel->target.View());
    if (channel->bone == nullptr) {
      Report(problems, file, lineOf(c), Severity::kError,
             "the channel for " + target + " finds no bone of that id in the character: it moves nothing");
    }
    const int64_t keys = GrowArrayCount(channel->keyTimes);
    const int64_t poses = GrowArrayCount(channel->poses);
    // Equal counts are not enough: 0 key times with 0 poses is reported too.
    if (keys != poses || keys == 0) {
      Report(problems, file, lineOf(c), Severity::kWarning,
             "the channel for " + target + " has " + std::to_string(keys) + " key times and " +
                 std::to_string(poses) + " poses");
    }
  }
}

}  // namespace

// Gives 678 jobs: 26 x 26 = 676 cells plus the low-detail field and the character.
std::vector<ModelJob> FieldModelJobs() {
  std::vector<ModelJob> jobs;
  jobs.push_back({std::u16string(kLowFieldPath), ModelFileKind::kTextModel, ModelRole::kLowField});
  for (int row = 1; row <= kFieldCells; ++row) {
    for (int column = 1; column <= kFieldCells; ++column) {
      // The row and column travel with the job because the collider check rebuilds the cell's
      // square from them.
      jobs.push_back({CellPath(row, column), ModelFileKind::kTextModel, ModelRole::kFieldCell, row, column});
    }
  }
  jobs.push_back({std::u16string(kCharacterPath), ModelFileKind::kTextModel, ModelRole::kCharacter});
  return jobs;
}

std::string FieldCellConsequence(int row, int column) {
  const Square s = CellSquare(row, column);
  return "cell Field" + std::to_string(row) + "-" + std::to_string(column) + " (x " + Range(s.x0, s.x1) +
         ", y " + Range(s.y0, s.y1) + ") has no ground: the cursor, the camera and the character find no floor there";
}

std::string FieldModelConsequence(const ModelJob& job) {
  switch (job.role) {
    case ModelRole::kLowField:
      return "the field view shows no distant ground";
    case ModelRole::kFieldCell:
      return FieldCellConsequence(job.row, job.column);
    case ModelRole::kCharacter:
      return "the field view has no walking character";
    // Not a field model, so it takes the general wording after the switch.
    case ModelRole::kPlaceable:
      break;
  }
  return "the tool shows nothing for it";
}

void CheckCellCollider(Collider* collider, int row, int column, const std::string& file, Problems* problems) {
  // The collider follows a still GPU model with the identity transform, as a loaded cell does.
  GpuModel model;
  InitGpuModel(&model);
  model.animated = false;
  model.rotationScaleMatrix = kIdentityMatrix16;
  // Bind, refresh, then measure: the footprint is taken from vertices that the refresh places by
  // the bound model's matrix.
  BindCollider(collider, nullptr, &model);
  RefreshCollider(collider);
  const Footprint f = MeshFootprint(*collider);
  // The collider outlives this local model, so its pointer is cleared before the model is
  // released. The footprint holds plain numbers and stays valid.
  collider->gpuModel = nullptr;
  ReleaseGpuModel(&model);

  const Square s = CellSquare(row, column);
  // Must come before the edge test, since without triangles the bounds are still inverted and
  // would be printed as the reach.
  if (f.triangles == 0) {
    Report(problems, file, 0, Severity::kError,
           "has no triangle-mesh shape (COLLIDER_TYPE_MESH) with triangles: " + FieldCellConsequence(row, column));
    return;
  }
  // Only falling short counts; triangles may reach past the square. Cell 1-1 must start at x
  // -1999.95 or less and end at -1846.20 or more. The return keeps a missing strip from being
  // reported again as a hole.
  if (f.x0 > s.x0 + kEdgeTolerance || f.x1 < s.x1 - kEdgeTolerance || f.y0 > s.y0 + kEdgeTolerance ||
      f.y1 < s.y1 - kEdgeTolerance) {
    Report(problems, file, 0, Severity::kError,
           "the triangles reach x " + Range(f.x0, f.x1) + ", y " + Range(f.y0, f.y1) + ", short of the cell's x " +
               Range(s.x0, s.x1) + ", y " + Range(s.y0, s.y1) + ": there is no ground at its edge");
    return;
  }
  // Only a warning, so the coverage below is still checked.
  if (f.atHeightZero > 0) {
    Report(problems, file, 0, Severity::kWarning,
           std::to_string(f.atHeightZero) + " of its " + std::to_string(f.triangles) +
               " triangles lie at height 0, where the ground query finds no floor");
  }
  // A full square is about 23669 square units, so summed areas below about 23432 are reported as
  // holes.
  const double share = f.area / (kCellSide * kCellSide);
  if (share < kMinCoveredShare) {
    Report(problems, file, 0, Severity::kError,
           "the triangles cover " + Number(share * 100.0) + "% of the cell's square: the ground has holes");
  }
}

// Expects a character that has been read, as its model id and bones are what the files are matched
// against. A file that fails is reported and the loop goes on to the next animation.
void CheckCharacterAnimations(const World& world, ModelData* character, ModelResult* result) {
  for (const CharacterAnimation& animation : kCharacterAnimations) {
    const std::u16string path = world.Resolve(animation.path);
    const std::string file = World::Display(animation.path);
    const std::string what = std::string("the character's ") + animation.name + " animation";
    const FileStatus status = StatFile(path);
    if (status.state != FileState::kRegular) {
      Report(&result->problems, file, 0, Severity::kError,
             DescribeUnusable(path, status) + ": " + what + " cannot play");
      continue;
    }
    WarningSink warnings;
    SourceLines source(path);
    ++result->filesRead;
    const bool read = ReadAnimationFile(character, path, &warnings);
    // Added before the result is tested, so a failed read still shows the reader's warnings.
    AddReaderWarnings(warnings, file, &source, world, &result->problems);
    if (!read) {
      Report(&result->problems, file, source.FindLine(u"TARGET_MODEL_ID"), Severity::kError,
             "cannot be read, or names another model than \"" + Utf16ToUtf8(character->modelId.View()) +
                 "\": " + what + " cannot play");
      continue;
    }
    // A successful read appends its animation to the character, so the one just read is the last
    // in the array.
    const int64_t count = GrowArrayCount(character->animations);
    CheckAnimationChannels(RecordAt<ModelAnimation>(character->animations, count - 1), file, &source,
                           &result->problems);
  }
}

bool CheckFieldFolder(const World& world, Problems* problems) {
  const std::u16string folder = world.Resolve(kCellFolder);
  // A folder that exists has the state kNotRegular, which is the one wanted here. A missing
  // folder, or a regular file in its place, takes the error branch.
  if (StatFile(folder).state != FileState::kNotRegular) {
    Report(problems, World::Display(kCellFolder), 0, Severity::kError,
           "the cell folder does not exist: no cell of the field has ground, the field view shows only the low-detail field");
    return false;
  }
  // The 676 expected names, spelled as CellPath spells them, so "27-1.mdl" and "01-1.mdl" both
  // count as strays.
  std::set<std::string> cells;
  for (int row = 1; row <= kFieldCells; ++row) {
    for (int column = 1; column <= kFieldCells; ++column) {
      cells.insert(std::to_string(row) + "-" + std::to_string(column) + ".mdl");
    }
  }
  namespace fs = std::filesystem;
  std::error_code error;
  // Errors go into the error code instead of being thrown. A failed open or step ends the loop,
  // and the strays found until then are still reported.
  fs::directory_iterator it(fs::path(NativePath(folder)), error);
  std::vector<std::string> strays;
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (it->path().extension() == ".mdl" && cells.count(name) == 0) strays.push_back(name);
  }
  // Directory order is unspecified; sorting keeps the reports in the same order from run to run.
  std::sort(strays.begin(), strays.end());
  for (const std::string& name : strays) {
    Report(problems, World::Display(kCellFolder) + "/" + name, 0, Severity::kWarning,
           "is not one of the 26 x 26 cells (1-1.mdl to 26-26.mdl): the field view never loads it");
  }
  // True means that the folder is there, with or without strays in it.
  return true;
}
