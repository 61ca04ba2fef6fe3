/*
 * Turns loaded model, collider, definition and placement records into JSON through a JsonWriter.
 * The Describe functions write keys and values into an object that the caller has opened and
 * closes afterwards, while the helpers for geometries, polygons, materials and animations write
 * whole objects as array elements. Bulk data such as tuples, indices and poses is reported by its
 * count, not its content. The records are only read, and keys come out in the order of the calls,
 * so moving a call changes the output.
 */
#include "tools/model-info/Describe.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace {

// A row can use from 0 up to kInfluencesPerVertex influences, which is one more case than there
// are slots.
constexpr int kHistogramBuckets = kInfluencesPerVertex + 1;

// Writes key and value together, so no other output can slip in between while the writer waits for
// the value of a key.
void Text(JsonWriter* json, std::string_view key, const Text1024& text) {
  json->Key(key);
  json->String(text.View());
}

// Tuple width from the element size (2, 3 or 4 floats), 0 when the array has no tuples.
int64_t TupleWidth(const FloatArray* array) {
  // The count is checked before the element size is read, so an array without tuples reports 0 and
  // not a width left over in its header.
  if (GrowArrayCount(array->tuples) == 0) return 0;
  // The element size is in bytes: 12 bytes with 4-byte floats give a width of 3.
  return array->tuples->elementSize / static_cast<int64_t>(sizeof(float));
}

// Shared by model geometries and collision shapes, so a change here alters the output of both.
// Each entry gives the id that the source ids of the polygons can be compared with, but none of
// the floats.
void FloatArrays(JsonWriter* json, const GrowArray* arrays) {
  json->Key("floatArrays");
  json->BeginArray();
  for (int64_t i = 0; i < GrowArrayCount(arrays); ++i) {
    const FloatArray* array = RecordAt<FloatArray>(arrays, i);
    json->BeginObject();
    Text(json, "id", array->id);
    json->Key("width");
    json->Integer(TupleWidth(array));
    json->Key("tuples");
    json->Integer(GrowArrayCount(array->tuples));
    json->EndObject();
  }
  json->EndArray();
}

void Polygons(JsonWriter* json, const PolygonData* polygons) {
  json->BeginObject();
  Text(json, "materialId", polygons->materialId);
  Text(json, "vertexSourceId", polygons->vertexSourceId);
  Text(json, "normalSourceId", polygons->normalSourceId);
  Text(json, "colorSourceId", polygons->colorSourceId);
  json->Key("texSourceIds");
  json->BeginArray();
  for (int64_t i = 0; i < GrowArrayCount(polygons->texSourceIds); ++i) {
    json->String(TexSourceIdAt(polygons, i)->View());
  }
  json->EndArray();
  // Each key stands beside its value, and the loop prints them in this order; a new offset needs
  // only one more row here.
  const std::pair<const char*, int32_t> offsets[] = {{"vertexOffset", polygons->vertexOffset},
                                                     {"normalOffset", polygons->normalOffset},
                                                     {"colorOffset", polygons->colorOffset},
                                                     {"texOffset", polygons->texOffset},
                                                     {"otherOffset", polygons->otherOffset}};
  for (const auto& [key, value] : offsets) {
    json->Key(key);
    json->Integer(value);
  }
  const int64_t indices = GrowArrayCount(polygons->indices);
  // The stride is the number of indices that make up one vertex: 36 indices with a stride of 3 are
  // 12 vertices. Integer division drops an incomplete last group, and a stride of 0 or less
  // reports 0 vertices instead of dividing by it.
  const int64_t stride = PolygonStride(polygons);
  json->Key("indices");
  json->Integer(indices);
  json->Key("vertices");
  json->Integer(stride > 0 ? indices / stride : 0);
  json->EndObject();
}

void Geometry(JsonWriter* json, const ModelGeometry* geometry, bool histogram) {
  json->BeginObject();
  Text(json, "id", geometry->id);
  json->Key("bindShapeMatrix");
  json->Numbers(geometry->bindShapeMatrix.m, 16);
  FloatArrays(json, geometry->floatArrays);
  json->Key("polygons");
  json->BeginArray();
  for (int64_t i = 0; i < GrowArrayCount(geometry->polygons); ++i) {
    Polygons(json, RecordAt<PolygonData>(geometry->polygons, i));
  }
  json->EndArray();
  json->Key("weightsSize");
  json->Integer(geometry->weightsSize);
  if (histogram) {
    // Must start at zero, since the rows below only add to it. Without a weight table the buckets
    // stay zero and are still written, so the histogram has the same length for every geometry.
    int64_t buckets[kHistogramBuckets] = {};
    if (geometry->weights != nullptr) {
      for (int32_t row = 0; row < geometry->weightsSize; ++row) {
        int used = 0;
        // Counts non-zero slots wherever they stand in the row, without assuming that used slots
        // come first. Weights 0.7, 0 and 0.3 with the rest 0 give used = 2 and raise buckets[2]; a
        // row with no influence goes to buckets[0].
        for (const BoneInfluence& slot : geometry->weights[row].slots) used += slot.weight != 0.0f ? 1 : 0;
        ++buckets[used];
      }
    }
    json->Key("weightsHistogram");
    json->BeginArray();
    for (int64_t count : buckets) json->Integer(count);
    json->EndArray();
  }
  json->EndObject();
}

void Material(JsonWriter* json, const ModelMaterial* material) {
  json->BeginObject();
  Text(json, "name", material->name);
  const std::pair<const char*, const Color4*> colours[] = {{"diffuse", &material->diffuse},
                                                           {"ambient", &material->ambient},
                                                           {"emission", &material->emission},
                                                           {"specular", &material->specular}};
  for (const auto& [key, colour] : colours) {
    // Numbers reads consecutive floats, so the channels are copied into an array; this also fixes
    // the output order as r, g, b, a.
    const float values[4] = {colour->r, colour->g, colour->b, colour->a};
    json->Key(key);
    json->Numbers(values, 4);
  }
  Text(json, "textureName", material->textureName);
  json->EndObject();
}

// Bone records reachable from the bone array and the hierarchy, each counted once.
int64_t DistinctBones(const ModelData* model) {
  // Bones are told apart by address, not by name, so two records with the same name count as two.
  // The explicit stack keeps a deep hierarchy from using up the call stack.
  std::unordered_set<const ModelBone*> seen;
  std::vector<const ModelBone*> pending;
  auto push = [&](const GrowArray* bones) {
    for (int64_t i = 0; i < GrowArrayCount(bones); ++i) {
      // Null entries are left out here, so the loop below can dereference whatever it pops.
      if (const ModelBone* bone = RecordAt<ModelBone>(bones, i)) pending.push_back(bone);
    }
  };
  // Both lists are starting points, because a bone may be in the array without hanging under a
  // root, or the other way round.
  push(model->boneArray);
  push(model->rootBones);
  while (!pending.empty()) {
    const ModelBone* bone = pending.back();
    pending.pop_back();
    // The insert succeeds only on the first visit, and only then are the children queued. A bone
    // listed both in the array and under a parent is popped twice but counted once, and a cycle in
    // the hierarchy still ends.
    if (seen.insert(bone).second) push(bone->children);
  }
  return static_cast<int64_t>(seen.size());
}

void Animation(JsonWriter* json, const ModelAnimation* animation) {
  json->BeginObject();
  Text(json, "id", animation->id);
  json->Key("channels");
  json->BeginArray();
  for (int64_t i = 0; i < GrowArrayCount(animation->channels); ++i) {
    const AnimationChannel* channel = RecordAt<AnimationChannel>(animation->channels, i);
    json->BeginObject();
    Text(json, "target", channel->target);
    json->Key("boneFound");
    // A channel without a bone is still listed, with false here, so a target that was not resolved
    // shows up in the output.
    json->Bool(channel->bone != nullptr);
    json->Key("keys");
    // Key times and poses are counted from their own arrays, so a difference between the two is
    // visible.
    json->Integer(GrowArrayCount(channel->keyTimes));
    json->Key("poses");
    json->Integer(GrowArrayCount(channel->poses));
    json->EndObject();
  }
  json->EndArray();
  json->EndObject();
}

}  // namespace

// Order matters only to the reader of the output; the histogram flag is handed on to each geometry
// and affects nothing else.
void DescribeModel(JsonWriter* json, const ModelData* model, bool histogram) {
  json->Key("kind");
  json->String("model");
  Text(json, "modelId", model->modelId);
  Text(json, "directory", model->directory);
  Text(json, "colliderFilePath", model->colliderFilePath);
  json->Key("geometries");
  json->BeginArray();
  for (int64_t i = 0; i < GrowArrayCount(model->geometries); ++i) {
    Geometry(json, RecordAt<ModelGeometry>(model->geometries, i), histogram);
  }
  json->EndArray();
  json->Key("materials");
  json->BeginArray();
  for (int64_t i = 0; i < GrowArrayCount(model->materials); ++i) {
    Material(json, RecordAt<ModelMaterial>(model->materials, i));
  }
  json->EndArray();
  json->Key("textures");
  json->BeginArray();
  for (int64_t i = 0; i < GrowArrayCount(model->textures); ++i) {
    const ModelTexture* texture = RecordAt<ModelTexture>(model->textures, i);
    json->BeginObject();
    Text(json, "id", texture->id);
    Text(json, "name", texture->name);
    json->EndObject();
  }
  json->EndArray();
  json->Key("boneArray");
  json->BeginArray();
  // Names are written in array order, so the position of a name in the output is the index of its
  // bone.
  for (int64_t i = 0; i < GrowArrayCount(model->boneArray); ++i) {
    json->String(RecordAt<ModelBone>(model->boneArray, i)->name.View());
  }
  json->EndArray();
  json->Key("rootBones");
  // Counts the direct entries only, whereas "bones" below covers everything reachable. If "bones"
  // is larger than the list of names, some bones are found only through the hierarchy.
  json->Integer(GrowArrayCount(model->rootBones));
  json->Key("bones");
  json->Integer(DistinctBones(model));
  json->Key("animations");
  json->BeginArray();
  for (int64_t i = 0; i < GrowArrayCount(model->animations); ++i) {
    Animation(json, RecordAt<ModelAnimation>(model->animations, i));
  }
  json->EndArray();
}

void DescribeCollider(JsonWriter* json, const Collider* collider) {
  json->Key("kind");
  json->String("collider");
  Text(json, "name", collider->name);
  json->Key("shapes");
  json->BeginArray();
  for (int64_t i = 0; i < GrowArrayCount(collider->shapes); ++i) {
    const CollisionShape* shape = RecordAt<CollisionShape>(collider->shapes, i);
    json->BeginObject();
    Text(json, "name", shape->name);
    json->Key("type");
    json->Integer(shape->type);
    json->Key("radius");
    json->Number(shape->radius);
    json->Key("bindShapeMatrix");
    json->Numbers(shape->bindShapeMatrix.m, 16);
    FloatArrays(json, shape->floatArrays);
    json->Key("polygons");
    json->BeginArray();
    for (int64_t p = 0; p < GrowArrayCount(shape->polygons); ++p) {
      const CollisionPolygons* polygons = RecordAt<CollisionPolygons>(shape->polygons, p);
      json->BeginObject();
      Text(json, "vertexSourceId", polygons->vertexSourceId);
      Text(json, "normalSourceId", polygons->normalSourceId);
      json->Key("pairCount");
      // This is the stored field, printed beside the real lengths of the two index arrays so that
      // they can be compared.
      json->Integer(polygons->pairCount);
      json->Key("vertexIndices");
      json->Integer(GrowArrayCount(polygons->vertexIndices));
      json->Key("normalIndices");
      json->Integer(GrowArrayCount(polygons->normalIndices));
      json->EndObject();
    }
    json->EndArray();
    json->Key("weightsSize");
    json->Integer(shape->weightsSize);
    json->EndObject();
  }
  json->EndArray();
}

void DescribeDefinition(JsonWriter* json, const ModelDefinition* definition) {
  json->Key("kind");
  json->String("definition");
  json->Key("entries");
  json->BeginArray();
  // The paths and the four value arrays run in parallel: index i in each of them belongs to the
  // same entry, and entryCount bounds them all.
  for (int i = 0; i < definition->entryCount; ++i) {
    json->BeginObject();
    Text(json, "path", definition->paths[i]);
    const std::pair<const char*, int32_t> values[] = {{"lod", definition->lod[i]},
                                                      {"shader", definition->shader[i]},
                                                      {"listNumber", definition->listNumber[i]},
                                                      {"animated", definition->animated[i]}};
    for (const auto& [key, value] : values) {
      json->Key(key);
      json->Integer(value);
    }
    json->EndObject();
  }
  json->EndArray();
}

void DescribePlacement(JsonWriter* json, const GrowArray* lines) {
  json->Key("kind");
  json->String("placement");
  json->Key("lines");
  json->BeginArray();
  for (int64_t i = 0; i < GrowArrayCount(lines); ++i) {
    // The list holds lines in stored form, so each one is parsed here, and the result lives for
    // one pass of the loop. What is printed is therefore the parsed reading of a line, not its raw
    // text.
    PlacementLine line = ParsePlacementLine(PlacementStoredLine(lines, i));
    json->BeginObject();
    Text(json, "name", line.name);
    Text(json, "modelId", line.modelId);
    const std::pair<const char*, int32_t> values[] = {{"placeAsCopy", line.placeAsCopy},
                                                      {"shader", line.shader},
                                                      {"listNumber", line.listNumber},
                                                      {"animated", line.animated}};
    for (const auto& [key, value] : values) {
      json->Key(key);
      json->Integer(value);
    }
    Text(json, "modelPath", line.modelPath);
    Text(json, "firstLevelPath", line.firstLevelPath);
    json->Key("position");
    json->Numbers(line.position, 3);
    json->Key("scale");
    json->Numbers(line.scale, 3);
    json->Key("rotation");
    json->Numbers(line.rotation, 3);
    json->EndObject();
  }
  json->EndArray();
}

void DescribeWarnings(JsonWriter* json, const WarningSink& warnings) {
  json->Key("warnings");
  json->BeginArray();
  for (const std::string& message : warnings.Messages()) json->String(message);
  // The number is part of a string, so the array holds nothing but strings; with no messages and
  // nothing dropped it is empty.
  if (warnings.Dropped() > 0) json->String(std::to_string(warnings.Dropped()) + " more warnings dropped");
  json->EndArray();
}
