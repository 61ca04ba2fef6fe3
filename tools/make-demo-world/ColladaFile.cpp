// Text of COLLADA documents of the subset the importer reads: images, effects with a phong diffuse
// colour or texture, materials, one mesh with triangle lists, an optional skin controller, the
// joint nodes with their "transform" matrices, and one animation per animated joint. Number
// lists stay on one line, separated by single spaces, because the importer splits them there.
#include "tools/make-demo-world/FileText.h"
#include "tools/make-demo-world/ModelFiles.h"

namespace demo {

namespace {

using namespace filetext;

// Appends a <source> with a float array of `stride` values per element on one line (the
// importer splits number texts at single spaces only).
void ColladaSource(std::string* out, const std::string& id, const std::string& values, int count,
                   int stride, std::initializer_list<const char*> params, const char* type) {
  *out += "      <source id=\"" + id + "\">\n";
  *out += "        <float_array id=\"" + id + "-array\" count=\"";
  // This count is of single numbers, while the accessor below counts elements: 24 positions give
  // 72 here and 24 there.
  AppendInt(out, count);
  *out += "\">" + values + "</float_array>\n";
  *out += "        <technique_common>\n          <accessor source=\"#" + id + "-array\" count=\"";
  // A stride of zero yields a count of zero instead of a division by zero.
  AppendInt(out, stride > 0 ? count / stride : 0);
  *out += "\" stride=\"";
  AppendInt(out, stride);
  *out += "\">\n";
  // All parameters share one type. A matrix is a single parameter of type float4x4 with a stride
  // of 16.
  for (const char* p : params) {
    *out += "            <param name=\"";
    *out += p;
    *out += "\" type=\"";
    *out += type;
    *out += "\"/>\n";
  }
  *out += "          </accessor>\n        </technique_common>\n      </source>\n";
}

std::string MatrixWords(const Mat4& m) {
  std::string s;
  MatrixText(&s, m);
  return s;
}

// Writes a bone and, nested inside its element, all bones below it. Nesting matters because each
// joint matrix is relative to the parent. Children are found by scanning the whole list, so they
// appear in index order and need not follow their parent in it. Each bone has one parent, so a
// walk that starts at a root always ends.
void ColladaNodes(std::string* out, const ColladaModel& model, const std::vector<Bone>& bones,
                  int index, int depth) {
  std::string indent(4 + 2 * depth, ' ');
  const Bone& b = bones[index];
  *out += indent + "<node id=\"" + b.name + "\" name=\"" + b.name + "\" sid=\"" + b.name +
          "\" type=\"JOINT\">\n";
  *out += indent + "  <matrix sid=\"transform\">" + MatrixWords(b.joint) + "</matrix>\n";
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].parent == index) ColladaNodes(out, model, bones, static_cast<int>(i), depth + 1);
  }
  *out += indent + "</node>\n";
}

}  // namespace

// The parts refer to each other by ids built from the model, material, bone and texture names, so
// a change to a suffix such as "-mesh" must be made at both ends. Names are written as they are:
// they must be unique within their kind and contain no XML special characters, and bone names no
// spaces, since they are joined into a space-separated list.
std::string ColladaText(const ColladaModel& model) {
  const Mesh& mesh = model.mesh;
  const std::string& n = model.name;
  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  out += "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n";
  out +=
      "  <asset>\n    <contributor><authoring_tool>make-demo-world</authoring_tool>"
      "</contributor>\n    <unit name=\"meter\" meter=\"1\"/>\n    <up_axis>Z_UP</up_axis>\n"
      "  </asset>\n";
  std::vector<std::string> images = DistinctTextures(model.materials);
  // With no textures the whole library is left out rather than written empty.
  if (!images.empty()) {
    out += "  <library_images>\n";
    for (const auto& f : images) {
      out += "    <image id=\"" + TextureId(f) + "\" name=\"" + TextureId(f) + "\"><init_from>" +
             f + "</init_from></image>\n";
    }
    out += "  </library_images>\n";
  }
  out += "  <library_effects>\n";
  for (const auto& m : model.materials) {
    out += "    <effect id=\"" + m.name + "-effect\">\n      <profile_COMMON>\n";
    // COLLADA reaches an image through two parameters: the diffuse texture names the sampler, the
    // sampler names the surface, and the surface names the image id written above.
    if (!m.texture.empty()) {
      std::string tex = TextureId(m.texture);
      out += "        <newparam sid=\"" + tex + "-surface\"><surface type=\"2D\"><init_from>" +
             tex + "</init_from></surface></newparam>\n";
      out += "        <newparam sid=\"" + tex + "-sampler\"><sampler2D><source>" + tex +
             "-surface</source></sampler2D></newparam>\n";
    }
    out += "        <technique sid=\"common\">\n          <phong>\n            <diffuse>";
    // A textured material writes only its texture; its diffuse colour is not stored and is used
    // just for materials without one.
    if (!m.texture.empty()) {
      // The name "UVMap" is tied to the mesh's texture coordinates by the bind_vertex_input at the
      // end of the document.
      out += "<texture texture=\"" + TextureId(m.texture) + "-sampler\" texcoord=\"UVMap\"/>";
    } else {
      out += "<color sid=\"diffuse\">";
      Numbers(&out, {m.diffuse.x, m.diffuse.y, m.diffuse.z, m.diffuse.w}, kColorDecimals);
      out += "</color>";
    }
    out +=
        "</diffuse>\n          </phong>\n        </technique>\n      </profile_COMMON>\n"
        "    </effect>\n";
  }
  out += "  </library_effects>\n  <library_materials>\n";
  for (const auto& m : model.materials) {
    out += "    <material id=\"" + m.name + "\" name=\"" + m.name + "\"><instance_effect url=\"#" +
           m.name + "-effect\"/></material>\n";
  }
  out += "  </library_materials>\n  <library_geometries>\n";
  out += "    <geometry id=\"" + n + "-mesh\" name=\"" + n + "\">\n      <mesh>\n";
  // The counts below are all computed from this number and not from the arrays themselves, so
  // normals, texture coordinates and colours must each have one entry per vertex.
  int vc = mesh.VertexCount();
  ColladaSource(&out, n + "-mesh-positions", PositionValues(mesh.positions, 4), vc * 3, 3,
                {"X", "Y", "Z"}, "float");
  ColladaSource(&out, n + "-mesh-normals", PositionValues(mesh.normals, kNormalDecimals), vc * 3, 3,
                {"X", "Y", "Z"}, "float");
  ColladaSource(&out, n + "-mesh-map", UvValues(mesh.uvs), vc * 2, 2, {"S", "T"}, "float");
  ColladaSource(&out, n + "-mesh-colors", ColorValues(mesh.colors), vc * 4, 4, {"R", "G", "B", "A"},
                "float");
  out += "      <vertices id=\"" + n + "-mesh-vertices\"><input semantic=\"POSITION\" source=\"#" +
         n + "-mesh-positions\"/></vertices>\n";
  // One element per material, paired by index. The loop ends at the shorter list, so triangle
  // groups without a material are not written.
  for (std::size_t m = 0; m < mesh.triangles.size() && m < model.materials.size(); ++m) {
    const auto& tris = mesh.triangles[m];
    if (tris.empty()) continue;
    out += "      <triangles material=\"" + model.materials[m].name + "\" count=\"";
    AppendInt(&out, static_cast<long long>(tris.size() / 3));
    out += "\">\n";
    // Every input has offset 0, so a single index selects position, normal, texture coordinate and
    // colour together. Two triangles therefore need six numbers in the index list.
    out +=
        "        <input semantic=\"VERTEX\" source=\"#" + n + "-mesh-vertices\" offset=\"0\"/>\n";
    out += "        <input semantic=\"NORMAL\" source=\"#" + n + "-mesh-normals\" offset=\"0\"/>\n";
    out += "        <input semantic=\"TEXCOORD\" source=\"#" + n +
           "-mesh-map\" offset=\"0\" set=\"0\"/>\n";
    out += "        <input semantic=\"COLOR\" source=\"#" + n + "-mesh-colors\" offset=\"0\"/>\n";
    out += "        <p>" + IntValues(tris) + "</p>\n      </triangles>\n";
  }
  out += "      </mesh>\n    </geometry>\n  </library_geometries>\n";
  bool skinned = !model.bones.empty();
  if (skinned) {
    int nb = static_cast<int>(model.bones.size());
    // Bind matrices in model space, accumulated from the parent-relative joints.
    std::vector<Mat4> world = BindWorld(model.bones);
    out += "  <library_controllers>\n    <controller id=\"" + n + "-skin\" name=\"" + n +
           "-skin\">\n      <skin source=\"#" + n + "-mesh\">\n";
    // Identity, because the vertices are already placed in the model space of the bind pose.
    out += "        <bind_shape_matrix>" + MatrixWords(Mat4()) + "</bind_shape_matrix>\n";
    std::string names;
    // The order of the names defines the joint numbers: the inverse matrices and the vertex
    // weights below both count bones in this same order.
    for (int i = 0; i < nb; ++i) {
      if (i) names.push_back(' ');
      names += model.bones[i].name;
    }
    out += "        <source id=\"" + n + "-skin-joints\">\n          <Name_array id=\"" + n +
           "-skin-joints-array\" count=\"";
    AppendInt(&out, nb);
    out += "\">" + names + "</Name_array>\n          <technique_common><accessor source=\"#" + n +
           "-skin-joints-array\" count=\"";
    AppendInt(&out, nb);
    out +=
        "\" stride=\"1\"><param name=\"JOINT\" type=\"name\"/></accessor></technique_common>\n"
        "        </source>\n";
    std::string inv;
    for (int i = 0; i < nb; ++i) {
      if (i) inv.push_back(' ');
      // Takes a vertex from model space into the space of its bone, so that the bone's current
      // matrix can carry it to the new pose. In the bind pose the two cancel out and the mesh is
      // unchanged.
      inv += MatrixWords(RigidInverse(world[i]));
    }
    std::string src;
    ColladaSource(&src, n + "-skin-bind_poses", inv, nb * 16, 16, {"TRANSFORM"}, "float4x4");
    // The list holds a single weight of 1, shared by all vertices, since each follows one bone
    // completely.
    ColladaSource(&src, n + "-skin-weights", "1", 1, 1, {"WEIGHT"}, "float");
    // Re-indent the two sources for the skin element.
    for (char c : src) {
      out.push_back(c);
      // Two spaces go after each newline, including the last one, where no line follows. The
      // resize below removes that final pair, which relies on the text ending in a newline.
      if (c == '\n') out += "  ";
    }
    out.resize(out.size() - 2);
    out += "        <joints>\n          <input semantic=\"JOINT\" source=\"#" + n +
           "-skin-joints\"/>\n          <input semantic=\"INV_BIND_MATRIX\" source=\"#" + n +
           "-skin-bind_poses\"/>\n        </joints>\n";
    out += "        <vertex_weights count=\"";
    AppendInt(&out, vc);
    out += "\">\n          <input semantic=\"JOINT\" source=\"#" + n +
           "-skin-joints\" offset=\"0\"/>\n          <input semantic=\"WEIGHT\" source=\"#" + n +
           "-skin-weights\" offset=\"1\"/>\n          <vcount>";
    std::string vcount, v;
    // Each vertex has one influence, written as a joint number and the weight index 0. Two
    // vertices on bones 3 and 5 give "1 1" as counts and "3 0 5 0" as pairs.
    for (int i = 0; i < vc; ++i) {
      if (i) {
        vcount.push_back(' ');
        v.push_back(' ');
      }
      vcount.push_back('1');
      // A mesh without bone numbers is attached as a whole to the first bone.
      AppendInt(&v, mesh.bones.empty() ? 0 : mesh.bones[i]);
      v += " 0";
    }
    out += vcount + "</vcount>\n          <v>" + v + "</v>\n        </vertex_weights>\n";
    out += "      </skin>\n    </controller>\n  </library_controllers>\n";
  }
  if (!model.tracks.empty()) {
    out += "  <library_animations>\n";
    // The ids come from the bone name, so a bone may have only one track, and it must be among the
    // model's bones for the channel to find its node.
    for (const auto& t : model.tracks) {
      std::string id = t.bone + "-anim";
      out += "    <animation id=\"" + id + "\">\n";
      std::string times, poses, interp;
      for (std::size_t i = 0; i < t.times.size(); ++i) {
        if (i) {
          times.push_back(' ');
          interp.push_back(' ');
        }
        // Four decimals keep a step such as 0.375 exact; keys less than 0.0001 apart could end up
        // with the same time.
        AppendNumber(&times, t.times[i], 4);
        interp += "LINEAR";
      }
      // Poses are counted separately from times, but the sampler pairs them by position, so both
      // lists must have the same length.
      for (std::size_t i = 0; i < t.poses.size(); ++i) {
        if (i) poses.push_back(' ');
        poses += MatrixWords(t.poses[i]);
      }
      ColladaSource(&out, id + "-input", times, static_cast<int>(t.times.size()), 1, {"TIME"},
                    "float");
      // Seventeen keys give 272 numbers, which the accessor counts as 17 matrices.
      ColladaSource(&out, id + "-output", poses, static_cast<int>(t.poses.size()) * 16, 16,
                    {"TRANSFORM"}, "float4x4");
      out += "      <source id=\"" + id + "-interpolation\">\n        <Name_array id=\"" + id +
             "-interpolation-array\" count=\"";
      AppendInt(&out, static_cast<long long>(t.times.size()));
      out += "\">" + interp + "</Name_array>\n        <technique_common><accessor source=\"#" + id +
             "-interpolation-array\" count=\"";
      AppendInt(&out, static_cast<long long>(t.times.size()));
      out +=
          "\" stride=\"1\"><param name=\"INTERPOLATION\" type=\"name\"/></accessor>"
          "</technique_common>\n      </source>\n";
      out += "      <sampler id=\"" + id +
             "-sampler\">\n        <input semantic=\"INPUT\" source=\"#" + id +
             "-input\"/>\n        <input semantic=\"OUTPUT\" source=\"#" + id +
             "-output\"/>\n        <input semantic=\"INTERPOLATION\" source=\"#" + id +
             "-interpolation\"/>\n      </sampler>\n";
      // The channel replaces the joint's whole matrix, not just its rotation. The poses must
      // therefore include the bone's offset from its parent, or the joint would collapse onto it.
      out +=
          "      <channel source=\"#" + id + "-sampler\" target=\"" + t.bone + "/transform\"/>\n";
      out += "    </animation>\n";
    }
    out += "  </library_animations>\n";
  }
  out += "  <library_visual_scenes>\n    <visual_scene id=\"Scene\" name=\"Scene\">\n";
  if (skinned) {
    // Starts one tree at every bone without a parent; the recursion writes the rest.
    for (std::size_t i = 0; i < model.bones.size(); ++i) {
      if (model.bones[i].parent < 0) ColladaNodes(&out, model, model.bones, static_cast<int>(i), 0);
    }
  }
  out += "      <node id=\"" + n + "-node\" name=\"" + n + "\" type=\"NODE\">\n";
  out += "        <matrix sid=\"transform\">" + MatrixWords(Mat4()) + "</matrix>\n";
  // Built once, because the skinned and the plain instance below need the same material bindings.
  std::string bind = "          <bind_material><technique_common>\n";
  for (const auto& m : model.materials) {
    // The symbol must equal the material attribute of the triangles element; the target is the id
    // in the material library.
    bind += "            <instance_material symbol=\"" + m.name + "\" target=\"#" + m.name +
            "\"><bind_vertex_input semantic=\"UVMap\" input_semantic=\"TEXCOORD\" input_set=\"0\"/>"
            "</instance_material>\n";
  }
  bind += "          </technique_common></bind_material>\n";
  if (skinned) {
    // The skeleton entry tells a reader where to begin looking for the joints, so the first bone
    // has to be the root above all the others.
    out += "        <instance_controller url=\"#" + n + "-skin\">\n          <skeleton>#" +
           model.bones[0].name + "</skeleton>\n" + bind + "        </instance_controller>\n";
  } else {
    out += "        <instance_geometry url=\"#" + n + "-mesh\" name=\"" + n + "\">\n" + bind +
           "        </instance_geometry>\n";
  }
  out += "      </node>\n    </visual_scene>\n  </library_visual_scenes>\n";
  out += "  <scene><instance_visual_scene url=\"#Scene\"/></scene>\n</COLLADA>\n";
  return out;
}

}  // namespace demo
