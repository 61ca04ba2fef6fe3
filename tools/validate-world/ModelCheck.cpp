/*
 * Loads one model with the reader its job selects and runs the checks over the loaded data,
 * gathering everything in one ModelResult. A model file that is not usable returns with just its
 * status set, and a failed read returns after its warnings and one error. Textures are listed for
 * the caller instead of being decoded, while the collider file is read on the spot and matched
 * with the model's bones. Jobs for field cells and the character go on to the checks in
 * FieldCheck. Each call creates and releases its own model and collider.
 */
#include "tools/validate-world/ModelCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "collision/ColliderFile.h"
#include "collision/runtime/ColliderRuntime.h"
#include "model/ModelData.h"
#include "model/TextModelReader.h"
#include "model/collada/ImportCollada.h"
#include "platform/TextEncoding.h"
#include "tools/validate-world/FieldCheck.h"
#include "tools/validate-world/SourceLines.h"

namespace {

// Lets a unique_ptr hand the model to ReleaseModelData, the counterpart of CreateModelData, on
// each way out of CheckModel.
struct ModelDeleter {
  void operator()(ModelData* model) const { ReleaseModelData(model); }
};

// A collider record released with everything it holds.
struct ColliderRecord {
  Collider collider;
  ColliderRecord() {
    // Value-initialised first, so that InitCollider does not start from indeterminate fields.
    collider = Collider{};
    InitCollider(&collider);
  }
  ~ColliderRecord() { ReleaseCollider(&collider); }
  // Two copies would both release the same shapes in their destructors.
  ColliderRecord(const ColliderRecord&) = delete;
  ColliderRecord& operator=(const ColliderRecord&) = delete;
};

// Whether any primitive list has indices into a position array that holds tuples.
bool DrawsSomething(const ModelData* model) {
  for (int64_t g = 0; g < GrowArrayCount(model->geometries); ++g) {
    const ModelGeometry* geometry = RecordAt<ModelGeometry>(model->geometries, g);
    if (geometry == nullptr) continue;
    for (int64_t p = 0; p < GrowArrayCount(geometry->polygons); ++p) {
      const PolygonData* polygons = RecordAt<PolygonData>(geometry->polygons, p);
      if (polygons == nullptr || GrowArrayCount(polygons->indices) == 0) continue;
      // The position array is looked up by id within the same geometry. One list that qualifies is
      // enough, and the index values themselves are not examined.
      const FloatArray* positions = FindFloatArray(geometry, polygons->vertexSourceId.View());
      if (positions != nullptr && GrowArrayCount(positions->tuples) > 0) return true;
    }
  }
  return false;
}

void CheckMaterials(const ModelData* model, const std::string& file, SourceLines* source,
                    Problems* problems) {
  for (int64_t i = 0; i < GrowArrayCount(model->materials); ++i) {
    const ModelMaterial* material = RecordAt<ModelMaterial>(model->materials, i);
    // A material that names no texture is valid and passes without a report.
    if (material == nullptr || material->textureName.Empty()) continue;
    if (FindTexture(model, material->textureName.View()) != nullptr) continue;
    Report(problems, file, source->FindLine(material->name.View()), Severity::kWarning,
           "material " + Quoted(material->name.View()) + " names the texture " +
               Quoted(material->textureName.View()) + ", which the model does not define: it draws untextured");
  }
}

void CollectTextures(const ModelData* model, const std::u16string& modelPath, const std::string& file,
                     SourceLines* source, ModelResult* result) {
  for (int64_t i = 0; i < GrowArrayCount(model->textures); ++i) {
    const ModelTexture* texture = RecordAt<ModelTexture>(model->textures, i);
    if (texture == nullptr) continue;
    // Handled here because the path built below would be the bare folder, and a decode failure
    // would then hide the real cause.
    if (texture->name.Empty()) {
      Report(&result->problems, file, source->FindLine(texture->id.View()), Severity::kError,
             "texture " + Quoted(texture->id.View()) +
                 " names no image file: loading the model stops the tool with its missing-texture message");
      continue;
    }
    // Nothing is put between the two parts, so the directory must end in its own separator:
    // "rock/" and "a.png" give "rock/a.png".
    std::u16string path(model->directory.View());
    path.append(texture->name.View());
    result->textures.push_back({path, std::u16string(texture->name.View()), file, modelPath});
  }
}

// A bone number as the file wrote it (the reader adds 0.00001 so that truncation gives it back).
std::string BoneNumber(float number) {
  char text[32];
  // "%.0f" rounds, so the fraction is cut off first: 3.00001 prints as 3, and 3.7 also as 3 rather
  // than 4. Values that are not finite are printed as they are.
  std::snprintf(text, sizeof(text), "%.0f", std::isfinite(number) ? std::trunc(number) : number);
  return text;
}

// Bone numbers index the model's skinning palette, which follows its bone array; a number past
// it is skipped by the collider runtime, so the shape does not follow that bone.
void CheckColliderBones(const Collider& collider, const ModelData* model, const std::string& file,
                        SourceLines* source, Problems* problems) {
  const int64_t bones = GrowArrayCount(model->boneArray);
  for (int64_t s = 0; s < GrowArrayCount(collider.shapes); ++s) {
    const CollisionShape* shape = RecordAt<CollisionShape>(collider.shapes, s);
    if (shape == nullptr) continue;
    // The shape's weights are still checked after this warning.
    if (shape->type == kColliderTypeNone) {
      Report(problems, file, source->FindLine(shape->name.View()), Severity::kWarning,
             "shape " + Quoted(shape->name.View()) + " has no known COLLIDER_TYPE: it takes part in nothing");
    }
    if (shape->weights == nullptr) continue;
    int64_t outside = 0;
    float example = 0;
    for (int32_t row = 0; row < shape->weightsSize; ++row) {
      for (const BoneInfluence& slot : shape->weights[row].slots) {
        // Compared as read (a file may hold any number, NaN included) before any conversion.
        if (slot.weight <= kMinInfluenceWeight ||
            (slot.boneIndex >= 0.0f && slot.boneIndex < static_cast<float>(bones))) {
          // The condition describes what is in order, so a NaN bone number fails both comparisons
          // and falls through to be counted. With 20 bones, 19.00001 passes and 20.00001 is
          // counted. Influences at or below the minimum weight are ignored whatever bone they
          // name.
          continue;
        }
        // Keeps the first bone number found outside as the example for the report, while the count
        // goes on.
        if (outside++ == 0) example = slot.boneIndex;
      }
    }
    if (outside > 0) {
      Report(problems, file, source->FindLine(shape->name.View()), Severity::kError,
             "shape " + Quoted(shape->name.View()) + ": " + std::to_string(outside) +
                 " of its weights name a bone the model does not have (such as bone " + BoneNumber(example) +
                 "; the model has " + std::to_string(bones) + "): those points do not follow the skeleton");
    }
  }
}

void CheckCollider(const World& world, const ModelData* model, const ModelJob& job,
                   const std::string& file, SourceLines* source, ModelResult* result) {
  // A model may do without a collider; for a field cell it is an error, because the cell's ground
  // comes from it.
  if (model->colliderFilePath.Empty()) {
    if (job.role == ModelRole::kFieldCell) {
      Report(&result->problems, file, 0, Severity::kError,
             "names no collider file: " + FieldCellConsequence(job.row, job.column));
    }
    return;
  }
  // Joined as in CollectTextures, relying on the separator at the end of the directory.
  std::u16string path(model->directory.View());
  path.append(model->colliderFilePath.View());
  const FileStatus status = StatFile(path);
  if (status.state != FileState::kRegular) {
    Report(&result->problems, file, source->FindLine(model->colliderFilePath.View()), Severity::kError,
           "the collider file " + Quoted(model->colliderFilePath.View()) + " " + DescribeUnusable(path, status) +
               (job.role == ModelRole::kFieldCell ? ": " + FieldCellConsequence(job.row, job.column)
                                                  : ": the model collides with nothing"));
    return;
  }
  const std::string colliderFile = world.DisplayResolved(path);
  // Released on each return below, including the one after a failed read, which may leave the
  // collider partly filled.
  ColliderRecord record;
  WarningSink warnings;
  SourceLines colliderSource(path);
  ++result->filesRead;
  if (!ReadColliderFile(&record.collider, path, &warnings)) {
    Report(&result->problems, colliderFile, 0, Severity::kError, "cannot be read: the model collides with nothing");
    return;
  }
  AddReaderWarnings(warnings, colliderFile, &colliderSource, world, &result->problems);
  CheckColliderBones(record.collider, model, colliderFile, &colliderSource, &result->problems);
  // Comes last because it binds and refreshes the record, while the bone check looks at the
  // collider as it was read.
  if (job.role == ModelRole::kFieldCell) {
    CheckCellCollider(&record.collider, job.row, job.column, colliderFile, &result->problems);
  }
}

}  // namespace

ModelResult CheckModel(const World& world, const ModelJob& job) {
  ModelResult result;
  const std::u16string path = world.Resolve(job.dataPath);
  result.status = StatFile(path);
  // No problem is added here: the caller finds the reason in the status.
  if (result.status.state != FileState::kRegular) return result;
  const std::string file = World::Display(job.dataPath);
  std::unique_ptr<ModelData, ModelDeleter> model(CreateModelData());
  WarningSink warnings;
  SourceLines source(path);
  ++result.filesRead;
  const bool read = job.kind == ModelFileKind::kCollada ? ImportCollada(model.get(), path, &warnings)
                                                        : ReadModelFile(model.get(), path, &warnings);
  // Added before the result is tested, so a failed read still shows what the reader complained
  // about.
  AddReaderWarnings(warnings, file, &source, world, &result.problems);
  if (!read) {
    Report(&result.problems, file, 0, Severity::kError,
           job.kind == ModelFileKind::kCollada ? "cannot be read as a COLLADA document: the tool shows nothing for it"
                                               : "cannot be read: the tool shows nothing for it");
    return result;
  }
  // Does not end the check: materials, textures and the collider of a model without geometry are
  // still examined.
  if (!DrawsSomething(model.get())) {
    Report(&result.problems, file, 0, Severity::kError, "holds no geometry to draw: the tool shows nothing for it");
  }
  CheckMaterials(model.get(), file, &source, &result.problems);
  CollectTextures(model.get(), path, file, &source, &result);
  CheckCollider(world, model.get(), job, file, &source, &result);
  // Comes last because reading the animations adds to the model that the checks above examine.
  if (job.role == ModelRole::kCharacter) CheckCharacterAnimations(world, model.get(), &result);
  return result;
}
