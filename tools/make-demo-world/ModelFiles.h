// Writers of the game's model files: the text model (.mdl), its collider file, the animation
// file (.ani) and COLLADA documents (.dae) of the subset the importer reads. Each writer builds
// the whole text in memory and returns it; names are UTF-8 here and stored as CP932 on disk.
#pragma once

#include <string>
#include <vector>

#include "tools/make-demo-world/Mesh.h"

namespace demo {

struct Material {
  std::string name;     // UTF-8; may be Japanese (stored as CP932)
  std::string texture;  // image file in the model's folder; empty for none
  V4 diffuse{1, 1, 1, 1};
  V4 ambient{0.35, 0.35, 0.35, 1};
  V4 specular{0.1, 0.1, 0.1, 1};
};

// One skinning bone: its local joint transform relative to the parent (-1 for a root).
struct Bone {
  std::string name;
  int parent = -1;
  Mat4 joint;
};

struct TextModel {
  std::string modelId;
  std::string colliderFile;  // relative to the model's folder; empty for none
  std::vector<Material> materials;
  Mesh mesh;
  std::vector<Bone> bones;  // skinning palette in order; empty for a static model
  int numberDecimals = 3;
};

// Text of a .mdl file.
std::string TextModelText(const TextModel& model);

// World (bind) transform of each bone, composed from the joint transforms.
std::vector<Mat4> BindWorld(const std::vector<Bone>& bones);

struct ColliderShape {
  enum Kind { kSphere, kCapsule, kMesh } kind = kSphere;
  std::string id;
  double radius = 0;
  V3 a, b;                     // sphere centre or capsule ends
  std::vector<V3> positions;   // mesh corners
  std::vector<V3> normals;     // one normal per corner
  std::vector<int> triangles;  // three corner indices each
};

// Text of a collider file.
std::string ColliderText(const std::string& modelId, const std::vector<ColliderShape>& shapes,
                         int decimals);

// Collider mesh shape from the triangles of `mesh` (all materials); flat normals per triangle.
ColliderShape MeshCollider(const std::string& id, const Mesh& mesh);

// One channel of an animation: the bone it moves, key times and one local pose per key.
struct AnimationTrack {
  std::string bone;
  std::vector<double> times;
  std::vector<Mat4> poses;
};

// Text of an .ani file naming `modelId` as its target.
std::string AnimationText(const std::string& modelId, const std::string& animationId,
                          const std::vector<AnimationTrack>& tracks);

// A COLLADA document: one mesh, its materials, optionally a skin over `bones` with one
// animation channel per track.
struct ColladaModel {
  std::string name;
  std::vector<Material> materials;
  Mesh mesh;
  std::vector<Bone> bones;
  std::vector<AnimationTrack> tracks;
};

std::string ColladaText(const ColladaModel& model);

}  // namespace demo
