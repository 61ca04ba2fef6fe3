// Vertex expansion of the model upload: turns one primitive list (an interleaved index stream
// over the geometry's value arrays) into 112-byte model vertices, each distinct index
// combination stored once and drawn through a 32-bit index per corner. A vertex whose normal is
// missing, zero or not finite takes the normalised sum of the face normals of the triangles
// around its position (flat where a position belongs to one face, smooth where faces share it),
// so that lighting never normalises a zero vector. An index outside its array leaves that input
// zero. Cost: one pass over the corners with a lookup by position index (no hashing of whole
// vertices), plus one pass over the triangles when some normal is missing.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ModelData.h"

// One vertex of the model layout.
struct ModelVertex {
  float position[3];
  float normal[3];
  float color[4];
  float texCoord[2];
  BoneInfluence influences[kInfluencesPerVertex];
};
static_assert(sizeof(ModelVertex) == 112, "the model vertex layout is 112 bytes");

// The result for one primitive list.
struct ExpandedList {
  std::vector<ModelVertex> vertices;  // each distinct corner once, in order of first use
  std::vector<uint32_t> indices;      // one per corner, into `vertices`
  int64_t normalsReplaced = 0;        // distinct vertices whose normal came from their faces
  bool hasBounds = false;             // whether some vertex has a finite position
  float boundsMin[3] = {0, 0, 0};     // box of the finite positions
  float boundsMax[3] = {0, 0, 0};
};

// Expands `polygons` of `geometry` into `out` (cleared first). At most `maxCorners` corners are
// taken; a stride of 0 (no offsets) takes one index per corner.
void ExpandPrimitiveList(const ModelGeometry* geometry, const PolygonData* polygons, int64_t maxCorners,
                         ExpandedList* out);

// Writes the corners as a plain list (one vertex per index) to `destination`, which holds
// indices.size() vertices.
void WritePlainVertices(const ExpandedList& list, ModelVertex* destination);
