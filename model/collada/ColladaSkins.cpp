// ReadColladaSkins: for each skin of each controller, sets the skinned geometry's bind shape
// matrix, creates the skinning bones (by joint name, with their inverse bind matrices) and fills
// one eight-slot weights row per vertex, heaviest influence first. Geometries and bones are found
// through hash indexes that keep the first match, so many skins or joints cost no repeated scans.
// Influences whose joint is not in the bone array or whose weight index is outside the weight
// list are dropped with a warning; a skin gets no more rows than its "vcount" text holds, and once
// all skins are read a weights table shorter than the geometry's positions is padded with empty
// rows, so that every position tuple has its row.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/collada/ColladaDocument.h"
#include "platform/TextEncoding.h"

using namespace collada;

namespace {

constexpr float kWeightEpsilon = 0.000001f;

// The working lists of one controller: noted sources (first id wins) and the joint names.
struct SkinSources {
  std::vector<std::vector<float>> values;
  std::unordered_map<std::string_view, std::size_t> byId;
  std::vector<std::u16string> jointNames;
  std::size_t namesWithBones = 0;  // joint names before this position all have their bone

  const std::vector<float>* Find(std::string_view id) const {
    auto found = byId.find(id);
    return found == byId.end() ? nullptr : &values[found->second];
  }
};

struct SkinContext {
  std::unordered_map<std::u16string, ModelGeometry*> geometries;
  std::unordered_map<std::u16string, ModelBone*> bonesByName;
};

// Joints given by reference (an IDREF_array) are not read: the skin then has no joints.
void WarnJointReferences(const ColladaDocument& document, pugi::xml_node source, const std::string& geometryName,
                         std::string* scratch) {
  pugi::xml_node references = FirstChild(source, {"IDREF_array"});
  if (!references || FirstChild(source, {"Name_array"})) return;
  int64_t joints = 0;
  ForEachToken(TextOf(references, scratch), [&](std::string_view) { return ++joints, true; });
  Warn(document, "the skin of " + geometryName + " gives its " + std::to_string(joints) +
                     " joints as an IDREF_array, which is not read (those joints will not move the mesh): "
                     "export joint names (Name_array)");
}

void ReadSources(const ColladaDocument& document, pugi::xml_node skin, SkinSources* sources,
                 const std::string& geometryName, std::string* scratch) {
  for (pugi::xml_node source = FirstChild(skin, {"source"}); source; source = NextSibling(source, {"source"})) {
    std::string_view id;
    if (!Attribute(source, "id", &id)) {
      Warn(document, "a skin source without \"id\" was skipped");
      continue;
    }
    WarnJointReferences(document, source, geometryName, scratch);
    std::vector<float> values;
    if (pugi::xml_node floats = FirstChild(source, {"float_array"})) {
      int32_t count = 0;
      if (!IntAttribute(floats, "count", &count)) {
        Warn(document, "skin source " + Quote(id) + " has no \"count\"; its values were skipped");
      } else if (count > 0) {
        ReadFloatArray(floats, count, count, [&](int64_t n) {
          values.resize(static_cast<std::size_t>(n));
          return values.data();
        }, scratch);
      }
    }
    if (pugi::xml_node names = FirstChild(source, {"Name_array"})) {
      int32_t count = 0;
      if (!IntAttribute(names, "count", &count)) {
        Warn(document, "skin source " + Quote(id) + " has no \"count\"; its names were skipped");
      } else {
        std::string_view text = Cut(TextOf(names, scratch), CutLength(count));
        ForEachToken(text, [&](std::string_view word) {
          sources->jointNames.push_back(ToUtf16(word));
          return true;
        });
      }
    }
    sources->byId.emplace(id, sources->values.size());
    sources->values.push_back(std::move(values));
  }
}

// Inserts the influence into the row: the row stays sorted by falling weight, keeps its eight
// heaviest, and never stores a weight of kWeightEpsilon or less.
void InsertInfluence(WeightRow* row, BoneInfluence influence) {
  for (int s = 0; s < kInfluencesPerVertex; ++s) {
    if (row->slots[s].weight + kWeightEpsilon < influence.weight) {
      for (int t = kInfluencesPerVertex - 1; t > s; --t) row->slots[t] = row->slots[t - 1];
      row->slots[s] = influence;
      return;
    }
  }
}

// The most position tuples any primitive list of the geometry selects (arrays found through an
// index that keeps the first array of each id).
int64_t PositionTuples(const ModelGeometry* geometry) {
  std::unordered_map<std::u16string, const FloatArray*> arrays;
  for (int64_t i = 0; i < GrowArrayCount(geometry->floatArrays); ++i) {
    const FloatArray* array = RecordAt<FloatArray>(geometry->floatArrays, i);
    if (array != nullptr) arrays.emplace(std::u16string(array->id.View()), array);
  }
  int64_t most = 0;
  for (int64_t i = 0; i < GrowArrayCount(geometry->polygons); ++i) {
    const PolygonData* polygons = RecordAt<PolygonData>(geometry->polygons, i);
    if (polygons == nullptr || polygons->vertexOffset < 0) continue;
    auto found = arrays.find(std::u16string(polygons->vertexSourceId.View()));
    if (found != arrays.end()) most = std::max(most, GrowArrayCount(found->second->tuples));
  }
  return most;
}

void ReadSkin(ModelData* model, const ColladaDocument& document, pugi::xml_node skin, SkinContext* context,
              SkinSources* sources, std::string* scratch) {
  std::string_view source;
  if (!Attribute(skin, "source", &source)) {
    Warn(document, "a skin without \"source\" was skipped");
    return;
  }
  auto foundGeometry = context->geometries.find(ToUtf16(DropFirst(source)));
  if (foundGeometry == context->geometries.end()) return;
  ModelGeometry* geometry = foundGeometry->second;
  const std::string geometryName = Quote(DropFirst(source));

  if (pugi::xml_node bindShape = FirstChild(skin, {"bind_shape_matrix"})) {
    std::string_view text = TextOf(bindShape, scratch);
    if (text.empty()) return;
    Matrix16 matrix;
    if (ReadMatrix(text, &matrix) == 16) {
      geometry->bindShapeMatrix = matrix;
    } else {
      Warn(document, "the bind shape matrix of the skin of " + geometryName + " has fewer than 16 numbers; it was kept");
    }
  }

  ReadSources(document, skin, sources, geometryName, scratch);

  pugi::xml_node jointInput = FirstAtPath(skin, {{"joints"}, {"input", "semantic", "JOINT"}});
  pugi::xml_node invBindInput = FirstAtPath(skin, {{"joints"}, {"input", "semantic", "INV_BIND_MATRIX"}});
  pugi::xml_node vertexWeights = FirstChild(skin, {"vertex_weights"});
  pugi::xml_node weightJoint = FirstAtPath(skin, {{"vertex_weights"}, {"input", "semantic", "JOINT"}});
  pugi::xml_node weightInput = FirstAtPath(skin, {{"vertex_weights"}, {"input", "semantic", "WEIGHT"}});
  pugi::xml_node vcountNode = FirstAtPath(skin, {{"vertex_weights"}, {"vcount"}});
  int32_t rowsWanted = 0;
  if (!vertexWeights || !IntAttribute(vertexWeights, "count", &rowsWanted)) {
    Warn(document, "the skin of " + geometryName + " has no \"vertex_weights\" with \"count\" and was skipped");
    return;
  }
  if (!jointInput || !weightJoint) {
    Warn(document, "the skin of " + geometryName + " lacks a JOINT input");
  }

  std::string_view vcountText = vcountNode ? Cut(TextOf(vcountNode, scratch), CutLength(rowsWanted)) : std::string_view();
  std::vector<int32_t> vcount;
  ForEachInt(vcountText, rowsWanted, [&](int32_t n) { vcount.push_back(n); });

  // One row per vertex as "count" says, but never more than the vcount text or the geometry's
  // positions can use, and never fewer than the positions the upload will look up.
  // One row per vertex as "count" says, but never more than the vcount text holds; rows the
  // geometry's positions still lack are added once all skins are read.
  const int64_t rows = std::min<int64_t>(std::max<int64_t>(rowsWanted, 0), static_cast<int64_t>(vcount.size()));
  if (rows < rowsWanted && !vcountText.empty()) {
    Warn(document, "the skin of " + geometryName + " has a \"count\" of " + std::to_string(rowsWanted) +
                       " vertices but \"vcount\" holds " + std::to_string(rows));
  }
  delete[] geometry->weights;
  geometry->weights = nullptr;
  geometry->weightsSize = 0;
  geometry->weights = new WeightRow[static_cast<std::size_t>(rows)]();
  geometry->weightsSize = static_cast<int32_t>(rows);

  if (vcountText.empty()) return;

  const std::vector<float>* weightList = nullptr;
  const std::vector<float>* invBindList = nullptr;
  std::string_view reference;
  if (weightInput && Attribute(weightInput, "source", &reference)) weightList = sources->Find(DropFirst(reference));
  if (invBindInput && Attribute(invBindInput, "source", &reference)) invBindList = sources->Find(DropFirst(reference));

  // Names that earlier skins of this controller gave bones to would be left unchanged anyway.
  for (std::size_t i = sources->namesWithBones; i < sources->jointNames.size(); ++i) {
    const std::u16string& name = sources->jointNames[i];
    if (context->bonesByName.count(name) != 0) continue;
    ModelBone* bone = CreateModelBone();
    bone->name.Assign(name);
    if (invBindList != nullptr) {
      if (invBindList->size() >= 16 * (i + 1)) {
        std::copy_n(invBindList->begin() + static_cast<std::ptrdiff_t>(16 * i), 16, bone->invBindMatrix.m);
      } else {
        Warn(document, "joint " + Quote(Utf16ToUtf8(name)) + " has no complete inverse bind matrix; it keeps the identity");
      }
    }
    context->bonesByName.emplace(name, bone);
    AppendRecord(model->boneArray, bone);
  }
  sources->namesWithBones = sources->jointNames.size();

  pugi::xml_node v = FirstChild(vertexWeights, {"v"});
  std::vector<int32_t> pairs;
  if (v) {
    std::string_view text = Cut(TextOf(v, scratch), CutLength(rowsWanted));
    ConvertAllInts(text, -1, [&](int64_t n) {
      pairs.resize(static_cast<std::size_t>(n));
      return pairs.data();
    });
  }
  const int64_t bones = GrowArrayCount(model->boneArray);
  int64_t badJoint = 0;
  int64_t badWeight = 0;
  std::size_t next = 0;
  for (std::size_t k = 0; k < vcount.size() && static_cast<int64_t>(k) < rows; ++k) {
    for (int32_t n = 0; n < vcount[k] && next + 1 < pairs.size(); ++n, next += 2) {
      int32_t joint = pairs[next];
      int32_t weightIndex = pairs[next + 1];
      if (weightList == nullptr || weightIndex < 0 || static_cast<std::size_t>(weightIndex) >= weightList->size()) {
        ++badWeight;
        continue;
      }
      if (joint < 0 || joint >= bones) {
        ++badJoint;
        continue;
      }
      InsertInfluence(&geometry->weights[k], {static_cast<float>(joint), (*weightList)[static_cast<std::size_t>(weightIndex)]});
    }
  }
  if (badWeight > 0) {
    Warn(document, "the skin of " + geometryName + ": " + std::to_string(badWeight) +
                       " influences without a weight in the weight list were dropped");
  }
  if (badJoint > 0) {
    Warn(document, "the skin of " + geometryName + ": " + std::to_string(badJoint) +
                       " influences whose joint is not in the bone array were dropped");
  }
}

}  // namespace

bool ReadColladaSkins(ModelData* model, const ColladaDocument& document) {
  SkinContext context;
  for (int64_t i = 0; i < GrowArrayCount(model->geometries); ++i) {
    ModelGeometry* geometry = RecordAt<ModelGeometry>(model->geometries, i);
    if (geometry != nullptr) context.geometries.emplace(std::u16string(geometry->id.View()), geometry);
  }
  context.bonesByName = BonesByName(model);
  std::string scratch;
  ForEachAtPath(document.xml, {{"COLLADA"}, {"library_controllers"}, {"controller"}}, [&](pugi::xml_node controller) {
    SkinSources sources;
    for (pugi::xml_node skin = FirstChild(controller, {"skin"}); skin; skin = NextSibling(skin, {"skin"})) {
      ReadSkin(model, document, skin, &context, &sources, &scratch);
    }
  });
  // Every position a primitive list can select gets its row (empty when the skins named none).
  for (int64_t i = 0; i < GrowArrayCount(model->geometries); ++i) {
    ModelGeometry* geometry = RecordAt<ModelGeometry>(model->geometries, i);
    if (geometry == nullptr || geometry->weights == nullptr) continue;
    const int64_t positions = PositionTuples(geometry);
    if (geometry->weightsSize >= positions) continue;
    Warn(document, "the skin of geometry " + Quote(Utf16ToUtf8(geometry->id.View())) + " has weights for " +
                       std::to_string(geometry->weightsSize) + " of its " + std::to_string(positions) +
                       " positions; empty rows were added");
    WeightRow* rows = new WeightRow[static_cast<std::size_t>(positions)]();
    std::copy_n(geometry->weights, geometry->weightsSize, rows);
    delete[] geometry->weights;
    geometry->weights = rows;
    geometry->weightsSize = static_cast<int32_t>(positions);
  }
  return true;
}
