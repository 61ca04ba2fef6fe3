// Text of the model, collider and animation files.
#include "tools/make-demo-world/ModelFiles.h"

#include "tools/make-demo-world/FileText.h"

namespace demo {

namespace {

using namespace filetext;

// Turns meshes with materials and bones, collision shapes and animation tracks into line-based tag
// text held in one string per document. Vertex data goes out as named float arrays, and the
// polygon blocks after them refer to those arrays by id, so the id suffixes must agree on both
// sides. Bones are stored with local joints; the world transforms are composed first, and their
// inverses are written while the hierarchy is walked from its roots. A drawn mesh can also be
// flattened into a collision shape, which the collider writer then prints like the other shapes.
void FloatArray(std::string* out, const std::string& id, int width, int count,
                const std::string& values) {
  Line(out, "FLOAT_ARRAY_BEGIN");
  TagValue(out, "FLOAT_ARRAY_ID", id);
  TagInt(out, "FLOAT_ARRAY_FLOAT_COUNT", width);
  TagInt(out, "FLOAT_ARRAY_COUNT", count);
  Line(out, "FLOAT_ARRAY");
  Line(out, values);
  Line(out, "FLOAT_ARRAY_END");
}

// Writes one bone and then its children depth first. The nesting is carried only by CHILD_COUNT
// followed by that many blocks, so the count and the recursion must use the same list. `world`
// must be indexed like `bones`.
void BoneBlock(std::string* out, const std::vector<Bone>& bones, const std::vector<Mat4>& world,
               int index) {
  const Bone& b = bones[index];
  TagValue(out, "BONE_NAME", b.name);
  TagValue(out, "BONE_ID", b.name);
  TagInt(out, "BONE_TYPE", 2);
  Line(out, "INV_BIND_MATRIX");
  // The inverse is of the composed world transform, while JOINT_MATRIX below holds the transform
  // relative to the parent.
  MatrixText(out, RigidInverse(world[index]));
  out->push_back('\n');
  Line(out, "JOINT_MATRIX");
  MatrixText(out, b.joint);
  out->push_back('\n');
  std::vector<int> children;
  // Children come out in ascending palette order. Each call scans the whole list, which is cheap
  // for the few bones used here.
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].parent == index) children.push_back(static_cast<int>(i));
  }
  TagInt(out, "CHILD_COUNT", static_cast<long long>(children.size()));
  for (int c : children) BoneBlock(out, bones, world, c);
}

}  // namespace

// One forward pass, so a parent must stand before its children in the list. A child placed earlier
// would be multiplied by a default matrix instead of its parent's transform.
std::vector<Mat4> BindWorld(const std::vector<Bone>& bones) {
  std::vector<Mat4> world(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    world[i] = bones[i].parent >= 0 ? world[bones[i].parent] * bones[i].joint : bones[i].joint;
  }
  return world;
}

std::string TextModelText(const TextModel& model) {
  std::string out;
  const Mesh& mesh = model.mesh;
  // A size estimate that only saves regrowth: 1000 vertices reserve 94096 bytes. The text may be
  // longer or shorter.
  out.reserve(static_cast<std::size_t>(mesh.VertexCount()) * 90 + 4096);
  Line(&out, "MODEL_ID");
  Line(&out, model.modelId);
  if (!model.colliderFile.empty()) {
    Line(&out, "COLLIDER_FILE_PATH");
    Line(&out, model.colliderFile);
  }
  // Textures are listed once per distinct file, so two materials using the same image, such as the
  // bridge's planks and beams, share one texture block.
  for (const auto& file : DistinctTextures(model.materials)) {
    Line(&out, "TEXTURE_BEGIN");
    TagValue(&out, "TEXTURE_ID", TextureId(file));
    TagValue(&out, "TEXTURE_NAME", file);
    Line(&out, "TEXTURE_END");
  }
  for (const auto& m : model.materials) {
    Line(&out, "MATERIAL_BEGIN");
    TagValue(&out, "MATERIAL_NAME", m.name);
    // Within a material this tag holds the texture's id, whereas in the texture block above it
    // holds the file name.
    if (!m.texture.empty()) TagValue(&out, "TEXTURE_NAME", TextureId(m.texture));
    ColorLine(&out, "DIFFUSE", m.diffuse);
    ColorLine(&out, "AMBIENT", m.ambient);
    ColorLine(&out, "SPECULAR", m.specular);
    ColorLine(&out, "EMMITION", {0, 0, 0, 1});
    Line(&out, "MATERIAL_END");
  }
  const std::string& id = model.modelId;
  Line(&out, "GEOMETRY_BEGIN");
  TagValue(&out, "GEOMETRY_ID", id + "_mesh");
  TagInt(&out, "VERTEX_COUNT", mesh.VertexCount());
  FloatArray(&out, id + "_positions", 3, mesh.VertexCount(),
             PositionValues(mesh.positions, model.numberDecimals));
  // Normals have their own fixed precision, so the model's numberDecimals affects positions but
  // not these.
  FloatArray(&out, id + "_normals", 3, mesh.VertexCount(),
             PositionValues(mesh.normals, kNormalDecimals));
  FloatArray(&out, id + "_colors", 4, mesh.VertexCount(), ColorValues(mesh.colors));
  FloatArray(&out, id + "_uvs", 2, mesh.VertexCount(), UvValues(mesh.uvs));
  // Stopping at the shorter list keeps the material lookup in range. Triangle lists beyond the
  // last material are not written.
  for (std::size_t m = 0; m < mesh.triangles.size() && m < model.materials.size(); ++m) {
    const auto& tris = mesh.triangles[m];
    if (tris.empty()) continue;
    Line(&out, "POLYGON_DATA_BEGIN");
    TagValue(&out, "MATERIAL_ID", model.materials[m].name);
    TagValue(&out, "VERTEX_ID", id + "_positions");
    TagValue(&out, "NORMAL_ID", id + "_normals");
    TagValue(&out, "COLOR_ID", id + "_colors");
    TagInt(&out, "TEX_ID", 1);
    Line(&out, id + "_uvs");
    // All four offsets are zero because one index selects position, normal, colour and texture
    // coordinate together. A triangle therefore adds three indices, unlike the pairs in a
    // collider.
    TagInt(&out, "VERTEX_OFFSET", 0);
    TagInt(&out, "NORMAL_OFFSET", 0);
    TagInt(&out, "COLOR_OFFSET", 0);
    TagInt(&out, "TEX_OFFSET", 0);
    TagInt(&out, "POLYGON_INDEX_COUNT", static_cast<long long>(tris.size()));
    Line(&out, IntValues(tris));
    Line(&out, "POLYGON_DATA_END");
  }
  // Each vertex is bound to a single bone at full weight, so two vertices on bones 0 and 1 give "0
  // 1 1 1".
  if (!model.bones.empty()) {
    Line(&out, "WEIGHTS_BEGIN");
    TagInt(&out, "WEIGHTS_SIZE", mesh.VertexCount());
    TagInt(&out, "APPLY_BONE_NUM", 1);
    std::string w;
    for (int i = 0; i < mesh.VertexCount(); ++i) {
      if (i) w.push_back(' ');
      // A mesh without bone indices is bound wholly to bone 0. Otherwise `bones` needs an entry
      // for each vertex.
      AppendInt(&w, mesh.bones.empty() ? 0 : mesh.bones[i]);
      w += " 1";
    }
    Line(&out, w);
    Line(&out, "WEIGHTS_END");
  }
  Line(&out, "GEOMETRY_END");
  if (!model.bones.empty()) {
    // The names keep palette order, which is what the bone indices in the weights count into.
    Line(&out, "BONE_ARRAY");
    std::string names;
    for (std::size_t i = 0; i < model.bones.size(); ++i) {
      if (i) names.push_back(' ');
      names += model.bones[i].name;
    }
    Line(&out, names);
    std::vector<Mat4> world = BindWorld(model.bones);
    for (std::size_t i = 0; i < model.bones.size(); ++i) {
      // Only roots start a block here. Their descendants are written by the recursion and would
      // appear twice if they were not skipped.
      if (model.bones[i].parent >= 0) continue;
      Line(&out, "BONE");
      BoneBlock(&out, model.bones, world, static_cast<int>(i));
    }
  }
  // Conversion happens once over the finished text, so the names stay UTF-8 while the text is
  // being assembled.
  return ToCp932(out);
}

// Splits shared vertices so that each corner can carry its triangle's own normal. A quad of four
// vertices and two triangles becomes six positions, six normals and the indices 0 to 5.
ColliderShape MeshCollider(const std::string& id, const Mesh& mesh) {
  ColliderShape shape;
  shape.kind = ColliderShape::kMesh;
  shape.id = id;
  for (const auto& list : mesh.triangles) {
    // The bound drops an incomplete triple at the end of a list instead of reading past it.
    for (std::size_t k = 0; k + 2 < list.size(); k += 3) {
      V3 a = mesh.positions[list[k]], b = mesh.positions[list[k + 1]],
         c = mesh.positions[list[k + 2]];
      // The normal follows the winding: a counter-clockwise triangle faces the viewer. The normals
      // stored in the mesh are not used.
      V3 n = Normalize(Cross(b - a, c - a));
      for (V3 p : {a, b, c}) {
        // The index is taken before the push, when the size equals the position the new corner
        // will get.
        shape.triangles.push_back(static_cast<int>(shape.positions.size()));
        shape.positions.push_back(p);
        shape.normals.push_back(n);
      }
    }
  }
  return shape;
}

std::string ColliderText(const std::string& modelId, const std::vector<ColliderShape>& shapes,
                         int decimals) {
  std::string out;
  Line(&out, "MODEL_ID");
  Line(&out, modelId);
  for (const auto& s : shapes) {
    Line(&out, "GEOMETRY_BEGIN");
    TagValue(&out, "GEOMETRY_ID", s.id);
    if (s.kind == ColliderShape::kMesh) {
      TagValue(&out, "COLLIDER_TYPE", "COLLIDER_TYPE_MESH");
      FloatArray(&out, s.id + "_positions", 3, static_cast<int>(s.positions.size()),
                 PositionValues(s.positions, decimals));
      FloatArray(&out, s.id + "_normals", 3, static_cast<int>(s.normals.size()),
                 PositionValues(s.normals, kNormalDecimals));
      Line(&out, "POLYGON_DATA_BEGIN");
      TagValue(&out, "VERTEX_ID", s.id + "_positions");
      TagValue(&out, "NORMAL_ID", s.id + "_normals");
      // Each corner is a (position, normal) pair; a corner's normal index is its position index.
      std::vector<int> pairs;
      // Indices 0 1 2 become 0 0 1 1 2 2, and POLYGON_INDEX_COUNT is then 6, counting both halves
      // of each pair.
      pairs.reserve(s.triangles.size() * 2);
      for (int v : s.triangles) {
        pairs.push_back(v);
        pairs.push_back(v);
      }
      TagInt(&out, "POLYGON_INDEX_COUNT", static_cast<long long>(pairs.size()));
      Line(&out, IntValues(pairs));
      Line(&out, "POLYGON_DATA_END");
    } else {
      TagValue(&out, "COLLIDER_TYPE",
               s.kind == ColliderShape::kSphere ? "COLLIDER_TYPE_SPHERE" : "COLLIDER_TYPE_CAPSULE");
      std::string r;
      AppendNumber(&r, s.radius, decimals);
      TagValue(&out, "R", r);
      // A sphere writes one point and ignores `b`; a capsule writes both ends. The array's count
      // follows from the number of points.
      std::vector<V3> points{s.a};
      if (s.kind == ColliderShape::kCapsule) points.push_back(s.b);
      FloatArray(&out, s.id + "_points", 3, static_cast<int>(points.size()),
                 PositionValues(points, decimals));
    }
    Line(&out, "GEOMETRY_END");
  }
  return out;
}

// Key times share one line and each pose takes a line of its own. Neither count is written or
// compared, so a track must hold as many poses as times.
std::string AnimationText(const std::string& modelId, const std::string& animationId,
                          const std::vector<AnimationTrack>& tracks) {
  std::string out;
  Line(&out, "TARGET_MODEL_ID");
  Line(&out, modelId);
  Line(&out, "ANIMATION_ID");
  Line(&out, animationId);
  for (const auto& t : tracks) {
    Line(&out, "ANIMATION_BEGIN");
    TagValue(&out, "TARGET", t.bone);
    Line(&out, "KEY_TIME");
    for (std::size_t i = 0; i < t.times.size(); ++i) {
      if (i) out.push_back(' ');
      // Four decimals keep fractional steps apart: keys a third of a unit apart print as 0.3333
      // and 0.6667 when rounded.
      AppendNumber(&out, t.times[i], 4);
    }
    out.push_back('\n');
    Line(&out, "POSE_MATRIX");
    for (const auto& m : t.poses) {
      MatrixText(&out, m);
      out.push_back('\n');
    }
    Line(&out, "POSE_MATRIX_END");
    Line(&out, "ANIMATION_END");
  }
  return out;
}

}  // namespace demo
