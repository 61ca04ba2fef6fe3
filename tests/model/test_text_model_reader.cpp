/*
 * Feeds model texts to the reader and checks the records it builds. Most tests pass a string
 * through Read, which returns an owned model, and then inspect its collections; two go through
 * ReadModelFile instead. The reader works line by line: a tag line either carries its value or
 * announces that the next line is data, so many cases check whether a line is taken as data or
 * left to be read as a tag. Others cover lines longer than their buffers, bones shared between the
 * bone array and the hierarchy, very deep nesting, and counts or record floods that must not
 * exhaust memory.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "model/TextModelReader.h"
#include "platform/TextEncoding.h"

namespace {

// Lets unique_ptr free the whole record tree, also when a failed ASSERT leaves a test early.
struct ModelDeleter {
  void operator()(ModelData* model) const { ReleaseModelData(model); }
};
using ModelPtr = std::unique_ptr<ModelData, ModelDeleter>;

// Parses text into a fresh model. The path opens no file here; it supplies the model's directory,
// "model/hero/". Success is expected for malformed and cut-off texts too, because the reader skips
// what it cannot use instead of failing.
ModelPtr Read(const std::string& text, WarningSink* warnings = nullptr) {
  ModelPtr model(CreateModelData());
  EXPECT_TRUE(ReadModelText(model.get(), text, u"model/hero/hero.mdl", warnings));
  return model;
}

// Gives null past the end of the collection, which the depth count in
// DeepNestingReadsWithoutRecursion relies on to stop.
template <class T>
T* At(const GrowArray* array, int64_t i) {
  return RecordAt<T>(array, i);
}

// Matches a fragment, so the rest of a message can be reworded without breaking a test.
bool HasWarningContaining(const WarningSink& sink, const std::string& part) {
  for (const auto& message : sink.Messages()) {
    if (message.find(part) != std::string::npos) return true;
  }
  return false;
}

// One text that mixes the normal form with tolerated variations: tags in angle brackets, a texture
// name in square brackets, tabs around a bone tag, extra words after a value, one float and one
// index more than announced, a negative offset, and a BONE_ID that comes before any BONE_NAME.
// Being a raw string, it keeps the backslash of the collider path as it stands.
const char kWellFormed[] = R"([MODEL_ID]
hero_01 ignored
COLLIDER_FILE_PATH
col\hero.col
<MATERIAL_BEGIN>
MATERIAL_NAME mat0
TEXTURE_NAME [tex0]
DIFFUSE
0.5 0.25 1 1
AMBIENT
0.1 0.2 0.3 0.4
SPECULAR
1 1 1 0.5
EMMITION
0 0 0 1
MATERIAL_END
MATERIAL_BEGIN
MATERIAL_NAME mat1
MATERIAL_END
TEXTURE_BEGIN
TEXTURE_ID tex0
TEXTURE_NAME skin.png
TEXTURE_END
BONE_ARRAY
root arm
GEOMETRY_BEGIN
GEOMETRY_ID body
VERTEX_COUNT 3
FLOAT_ARRAY_BEGIN
FLOAT_ARRAY_ID pos
FLOAT_ARRAY_FLOAT_COUNT 3
FLOAT_ARRAY_COUNT 2
FLOAT_ARRAY
1 2 3 4 5 6 7
FLOAT_ARRAY_END
FLOAT_ARRAY_BEGIN
<FLOAT_ARRAY_ID> uv
FLOAT_ARRAY_FLOAT_COUNT 2
FLOAT_ARRAY_COUNT 1
FLOAT_ARRAY
0.5  0.25
FLOAT_ARRAY_END
FLOAT_ARRAY_BEGIN
FLOAT_ARRAY_ID scalar
FLOAT_ARRAY_FLOAT_COUNT 1
FLOAT_ARRAY_COUNT 2
FLOAT_ARRAY
9 9
FLOAT_ARRAY_END
POLYGON_DATA_BEGIN
MATERIAL_ID mat0
VERTEX_ID pos
NORMAL_ID nrm
COLOR_ID col
TEX_ID 2
uv first
uv2
VERTEX_OFFSET 0
COLOR_OFFSET -2
TEX_OFFSET 1
POLYGON_INDEX_COUNT 4
0 1 1 0 5
POLYGON_DATA_END
WEIGHTS_BEGIN
WEIGHTS_SIZE 2
APPLY_BONE_NUM 2
0 0.5 1 0.5 1 1 0 0
WEIGHTS_END
GEOMETRY_END
GEOMETRY_BEGIN
GEOMETRY_ID second
BIND_SHAPE_MATRIX
1 0 0 0 0 2 0 0 0 0 3 0 4 5 6 1
GEOMETRY_END
BONE
BONE_ID before-the-name
BONE_NAME root
BONE_ID root_id
BONE_TYPE 2
JOINT_MATRIX
1 0 0 0 0 1 0 0 0 0 1 0 7 8 9 1
CHILD_COUNT 2
BONE_NAME arm
	BONE_ID	arm_id	
INV_BIND_MATRIX
2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1
CHILD_COUNT 0
BONE_NAME tip
BONE_ID tip_id
CHILD_COUNT 0
)";

TEST(TextModelReader, ReadsAWellFormedModel) {
  ModelPtr model = Read(kWellFormed);
  EXPECT_EQ(u"hero_01", model->modelId.View());
  EXPECT_EQ(u"col\\hero.col", model->colliderFilePath.View());
  // The directory is the path up to and including its last slash.
  EXPECT_EQ(u"model/hero/", model->directory.View());

  ASSERT_EQ(2, model->materials->count);
  ModelMaterial* material = At<ModelMaterial>(model->materials, 0);
  EXPECT_EQ(u"mat0", material->name.View());
  // In a material block the square brackets around the name are separators and do not reach the
  // value.
  EXPECT_EQ(u"tex0", material->textureName.View());
  EXPECT_EQ(0.25f, material->diffuse.g);
  EXPECT_EQ(0.4f, material->ambient.a);
  EXPECT_EQ(0.5f, material->specular.a);
  EXPECT_EQ(1.0f, material->emission.a);
  ModelMaterial* bare = At<ModelMaterial>(model->materials, 1);
  EXPECT_EQ(0.0f, bare->diffuse.r + bare->diffuse.g + bare->diffuse.b + bare->diffuse.a);

  ASSERT_EQ(1, model->textures->count);
  EXPECT_EQ(u"skin.png", At<ModelTexture>(model->textures, 0)->name.View());

  ASSERT_EQ(2, model->geometries->count);
  ModelGeometry* body = At<ModelGeometry>(model->geometries, 0);
  EXPECT_EQ(u"body", body->id.View());
  EXPECT_EQ(1.0f, body->bindShapeMatrix.m[0]);  // identity without BIND_SHAPE_MATRIX
  EXPECT_EQ(0.0f, body->bindShapeMatrix.m[12]);
  ASSERT_EQ(3, body->floatArrays->count);
  FloatArray* positions = FindFloatArray(body, u"pos");
  ASSERT_NE(nullptr, positions);
  // Three floats of 4 bytes make one tuple.
  EXPECT_EQ(12, positions->tuples->elementSize);
  ASSERT_EQ(2, positions->tuples->count);  // the seventh value is ignored
  // Tuple 1 holds 4 5 6, so its third float is 6.
  EXPECT_EQ(6.0f, GrowArrayGet<float>(positions->tuples, 1)[2]);
  FloatArray* uv = FindFloatArray(body, u"uv");
  ASSERT_NE(nullptr, uv);
  ASSERT_EQ(1, uv->tuples->count);
  EXPECT_EQ(0.25f, GrowArrayGet<float>(uv->tuples, 0)[1]);
  FloatArray* scalar = FindFloatArray(body, u"scalar");
  ASSERT_NE(nullptr, scalar);
  // A width of 1 yields no tuples even with a count of 2, but the array itself is kept and can
  // still be found by id.
  EXPECT_EQ(0, scalar->tuples->count);

  ASSERT_EQ(1, body->polygons->count);
  PolygonData* polygons = At<PolygonData>(body->polygons, 0);
  EXPECT_EQ(u"mat0", polygons->materialId.View());
  EXPECT_EQ(u"nrm", polygons->normalSourceId.View());
  EXPECT_EQ(u"col", polygons->colorSourceId.View());
  ASSERT_EQ(2, polygons->texSourceIds->count);
  // TEX_ID 2 takes the next two lines and keeps the first word of each, so "uv first" gives "uv".
  EXPECT_EQ(u"uv", TexSourceIdAt(polygons, 0)->View());
  EXPECT_EQ(u"uv2", TexSourceIdAt(polygons, 1)->View());
  EXPECT_EQ(0, polygons->vertexOffset);
  // No NORMAL_OFFSET line was given, so the default of -1 stays.
  EXPECT_EQ(-1, polygons->normalOffset);
  EXPECT_EQ(-1, polygons->colorOffset);  // negative values leave the offset unset
  EXPECT_EQ(1, polygons->texOffset);
  ASSERT_EQ(5, polygons->indices->count);  // index lines take every value
  EXPECT_EQ(5, *GrowArrayGet<int32_t>(polygons->indices, 4));

  ASSERT_EQ(2, body->weightsSize);
  ASSERT_NE(nullptr, body->weights);
  // Each stored bone index carries a bias of 0.00001. Row 0 is the pairs (0, 0.5) and (1, 0.5), so
  // its second slot holds 1 + 0.00001.
  EXPECT_FLOAT_EQ(1.00001f, body->weights[0].slots[1].boneIndex);
  EXPECT_EQ(0.5f, body->weights[0].slots[1].weight);
  EXPECT_EQ(1.0f, body->weights[1].slots[0].weight);
  // Only two influences per row were announced, so slot 2 stays zero.
  EXPECT_EQ(0.0f, body->weights[1].slots[2].weight);
  // Truncating 0.00001 to int gives the index 0 back; the bias does not change the whole part.
  EXPECT_EQ(0, static_cast<int>(body->weights[0].slots[0].boneIndex));

  ModelGeometry* second = At<ModelGeometry>(model->geometries, 1);
  EXPECT_EQ(2.0f, second->bindShapeMatrix.m[5]);
  // Matrix numbers are stored in file order, so the last row "4 5 6 1" fills elements 12 to 15 and
  // element 14 is 6.
  EXPECT_EQ(6.0f, second->bindShapeMatrix.m[14]);
  EXPECT_EQ(0, second->weightsSize);

  // The hierarchy shares the bone array's records; "tip" belongs to the hierarchy only.
  ASSERT_EQ(2, model->boneArray->count);
  ASSERT_EQ(1, model->rootBones->count);
  ModelBone* root = At<ModelBone>(model->rootBones, 0);
  EXPECT_EQ(At<ModelBone>(model->boneArray, 0), root);
  // The id given before BONE_NAME is dropped, as no bone was open to take it.
  EXPECT_EQ(u"root_id", root->id.View());
  EXPECT_EQ(2, root->type);
  EXPECT_EQ(8.0f, root->jointMatrix.m[13]);
  // Without an INV_BIND_MATRIX line the bone keeps the identity.
  EXPECT_EQ(1.0f, root->invBindMatrix.m[0]);
  // CHILD_COUNT 2 makes the next two bones children of root. The CHILD_COUNT 0 of arm closes arm
  // alone, so tip becomes root's second child and not a child of arm.
  ASSERT_EQ(2, root->children->count);
  ModelBone* arm = At<ModelBone>(root->children, 0);
  EXPECT_EQ(At<ModelBone>(model->boneArray, 1), arm);
  // Tabs separate words on tag lines, unlike on the data lines tested further down.
  EXPECT_EQ(u"arm_id", arm->id.View());
  EXPECT_EQ(2.0f, arm->invBindMatrix.m[10]);
  ModelBone* tip = At<ModelBone>(root->children, 1);
  EXPECT_EQ(u"tip", tip->name.View());
  EXPECT_EQ(0, tip->children->count);
}

// Each case: a file and what it must give.
struct EdgeCase {
  const char* name;
  const char* text;
  // A plain function pointer, so the lambdas in the table cannot capture anything and get the
  // model as their argument.
  void (*check)(const ModelData* model);
};

// Reports a wrong count but carries on, since gtest's ASSERT macros cannot be used in a function
// that returns a value.
ModelGeometry* OnlyGeometry(const ModelData* model) {
  EXPECT_EQ(1, model->geometries->count);
  return At<ModelGeometry>(model->geometries, 0);
}

// Each entry is parsed into its own model by the EdgeCases test, so entries do not affect one
// another and new ones can go anywhere in the table.
const EdgeCase kEdgeCases[] = {
    {"bare tag and trailing tokens", "MODEL_ID extra\nid value\n",
     [](const ModelData* m) { EXPECT_EQ(u"id", m->modelId.View()); }},
    {"file ends inside a geometry", "GEOMETRY_BEGIN\nGEOMETRY_ID g\nFLOAT_ARRAY_BEGIN\n",
     [](const ModelData* m) { EXPECT_EQ(0, m->geometries->count); }},
    {"material cut off", "MATERIAL_BEGIN\nMATERIAL_NAME m\n",
     [](const ModelData* m) { EXPECT_EQ(0, m->materials->count); }},
    {"float array before its counts reads the data line as a tag",
     "GEOMETRY_BEGIN\nFLOAT_ARRAY_BEGIN\nFLOAT_ARRAY\nFLOAT_ARRAY_END\nGEOMETRY_END\n",
     [](const ModelData* m) {
       ModelGeometry* g = OnlyGeometry(m);
       ASSERT_EQ(1, g->floatArrays->count);
       // With both counts unset, FLOAT_ARRAY announces no data. Taking the next line as data would
       // swallow FLOAT_ARRAY_END and leave the block open.
       EXPECT_EQ(0, GrowArrayCount(At<FloatArray>(g->floatArrays, 0)->tuples));
     }},
    {"a second FLOAT_ARRAY replaces the first",
     "GEOMETRY_BEGIN\nFLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_FLOAT_COUNT 2\nFLOAT_ARRAY_COUNT 2\n"
     "FLOAT_ARRAY\n1 2 3 4\nFLOAT_ARRAY_COUNT 1\nFLOAT_ARRAY\n5 6\nFLOAT_ARRAY_END\nGEOMETRY_END\n",
     [](const ModelData* m) {
       GrowArray* tuples = At<FloatArray>(OnlyGeometry(m)->floatArrays, 0)->tuples;
       // The width of 2 stays in force from the first table; only the count is given again, so "5
       // 6" forms one tuple.
       ASSERT_EQ(1, tuples->count);
       EXPECT_EQ(5.0f, GrowArrayGet<float>(tuples, 0)[0]);
     }},
    {"short matrix line reads the missing numbers as 0",
     "GEOMETRY_BEGIN\nBIND_SHAPE_MATRIX\n3 4\nGEOMETRY_END\n",
     [](const ModelData* m) {
       ModelGeometry* g = OnlyGeometry(m);
       EXPECT_EQ(3.0f, g->bindShapeMatrix.m[0]);
       EXPECT_EQ(4.0f, g->bindShapeMatrix.m[1]);
       // A matrix line replaces the whole default: the diagonal elements it does not supply become
       // 0, not the 1 of the identity.
       EXPECT_EQ(0.0f, g->bindShapeMatrix.m[5]);
       EXPECT_EQ(0.0f, g->bindShapeMatrix.m[15]);
     }},
    {"short colour line",
     "MATERIAL_BEGIN\nDIFFUSE\n0.5 x\nMATERIAL_END\n",
     [](const ModelData* m) {
       ASSERT_EQ(1, m->materials->count);
       const Color4& c = At<ModelMaterial>(m->materials, 0)->diffuse;
       EXPECT_EQ(0.5f, c.r);
       // "x" converts to 0, and alpha, which has no word at all, also becomes 0.
       EXPECT_EQ(0.0f, c.g);
       EXPECT_EQ(0.0f, c.a);
     }},
    {"ten influences per row keep the first eight",
     "GEOMETRY_BEGIN\nWEIGHTS_BEGIN\nWEIGHTS_SIZE 2\nAPPLY_BONE_NUM 10\n"
     "0 0 1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9 10 10 11 11 12 12 13 13 14 14 15 15 16 16 17 17 18 18 19 19\n"
     "WEIGHTS_END\nGEOMETRY_END\n",
     [](const ModelData* m) {
       ModelGeometry* g = OnlyGeometry(m);
       ASSERT_EQ(2, g->weightsSize);
       EXPECT_EQ(7.0f, g->weights[0].slots[7].weight);
       // Rows advance by the announced ten pairs, not by the eight that are kept. Pairs 8 and 9
       // are dropped, so row 1 starts at pair 10 and its slot 7 holds pair 17; a step of eight
       // would put 8 here.
       EXPECT_EQ(10.0f, g->weights[1].slots[0].weight);
       EXPECT_EQ(17.0f, g->weights[1].slots[7].weight);
     }},
    {"four influences leave slots 4 to 7 empty",
     "GEOMETRY_BEGIN\nWEIGHTS_BEGIN\nWEIGHTS_SIZE 1\nAPPLY_BONE_NUM 4\n1 1 2 2 3 3 4 4\nWEIGHTS_END\nGEOMETRY_END\n",
     [](const ModelData* m) {
       ModelGeometry* g = OnlyGeometry(m);
       ASSERT_EQ(1, g->weightsSize);
       EXPECT_EQ(4.0f, g->weights[0].slots[3].weight);
       for (int s = 4; s < 8; ++s) {
         EXPECT_EQ(0.0f, g->weights[0].slots[s].weight);
         // An unused slot is exactly 0: the index bias is added to values that were read, not to
         // empty slots.
         EXPECT_EQ(0.0f, g->weights[0].slots[s].boneIndex);
       }
     }},
    {"a second weights table replaces the first",
     "GEOMETRY_BEGIN\nWEIGHTS_BEGIN\nWEIGHTS_SIZE 3\nAPPLY_BONE_NUM 1\n1 1 1 1 1 1\nWEIGHTS_SIZE 1\n"
     "APPLY_BONE_NUM 1\n2 0.5\nWEIGHTS_END\nGEOMETRY_END\n",
     [](const ModelData* m) {
       ModelGeometry* g = OnlyGeometry(m);
       // The size comes from the second table alone; the three rows of the first are gone.
       ASSERT_EQ(1, g->weightsSize);
       EXPECT_EQ(0.5f, g->weights[0].slots[0].weight);
     }},
    {"weights need both counts", "GEOMETRY_BEGIN\nWEIGHTS_BEGIN\nAPPLY_BONE_NUM 2\nWEIGHTS_END\nGEOMETRY_END\n",
     [](const ModelData* m) { EXPECT_EQ(nullptr, OnlyGeometry(m)->weights); }},
    {"TEX_ID with fewer lines than announced", "GEOMETRY_BEGIN\nPOLYGON_DATA_BEGIN\nTEX_ID 5\na\nb\n",
     [](const ModelData* m) { EXPECT_EQ(0, m->geometries->count); }},
    {"CHILD_COUNT 0 ends a block without children",
     "BONE\nBONE_NAME a\nCHILD_COUNT 0\nBONE_NAME b\nCHILD_COUNT 0\n",
     [](const ModelData* m) {
       ASSERT_EQ(1, m->rootBones->count);  // "b" is outside any bone block
       // The bone that follows must not be attached here either, since a count of 0 asks for no
       // children.
       EXPECT_EQ(0, At<ModelBone>(m->rootBones, 0)->children->count);
     }},
    {"two names in one root block give two roots",
     "BONE\nBONE_NAME a\nBONE_NAME b\nCHILD_COUNT 0\n",
     [](const ModelData* m) { EXPECT_EQ(2, m->rootBones->count); }},
    {"a second name in a child block replaces the first",
     "BONE\nBONE_NAME a\nCHILD_COUNT 1\nBONE_NAME x\nBONE_NAME y\nCHILD_COUNT 0\n",
     [](const ModelData* m) {
       ModelBone* a = At<ModelBone>(m->rootBones, 0);
       // The announced child block yields one bone even with two names in it, whereas in the entry
       // above each name in a root block starts a root of its own.
       ASSERT_EQ(1, a->children->count);
       EXPECT_EQ(u"y", At<ModelBone>(a->children, 0)->name.View());
     }},
    {"the bone index bias is added in double precision",
     "GEOMETRY_BEGIN\nWEIGHTS_BEGIN\nWEIGHTS_SIZE 1\nAPPLY_BONE_NUM 1\n0.000002 1\nWEIGHTS_END\nGEOMETRY_END\n",
     [](const ModelData* m) {
       // 0.000002 + 0.00001 rounds to a different float when the bias is taken as a float.
       EXPECT_EQ(static_cast<float>(0.000002 + 0.00001), OnlyGeometry(m)->weights[0].slots[0].boneIndex);
     }},
    {"number lines split at spaces only", "MATERIAL_BEGIN\nDIFFUSE\n1\t2 3 4\nMATERIAL_END\n",
     [](const ModelData* m) {
       const Color4& c = At<ModelMaterial>(m->materials, 0)->diffuse;
       EXPECT_EQ(1.0f, c.r);  // "1\t2" converts as 1
       EXPECT_EQ(3.0f, c.g);
       EXPECT_EQ(4.0f, c.b);
       // The tab leaves only three words on the line, so alpha has no number and becomes 0.
       EXPECT_EQ(0.0f, c.a);
     }},
    {"an empty value line is consumed",
     "MATERIAL_BEGIN\nDIFFUSE\n\nMATERIAL_NAME m\nMATERIAL_END\n",
     [](const ModelData* m) {
       ASSERT_EQ(1, m->materials->count);
       // The blank line served as the DIFFUSE value. Had it been skipped, the MATERIAL_NAME line
       // would have been read as the colour and the name lost.
       EXPECT_EQ(u"m", At<ModelMaterial>(m->materials, 0)->name.View());
     }},
    {"identifier lines split at spaces only", "MODEL_ID\n[hero]\tx y\n",
     [](const ModelData* m) { EXPECT_EQ(u"[hero]\tx", m->modelId.View()); }},
    {"the bone array line splits at spaces only", "BONE_ARRAY\n[a]\tb  c\n",
     [](const ModelData* m) {
       // The two spaces before "c" count as one gap and do not produce an empty name.
       ASSERT_EQ(2, m->boneArray->count);
       EXPECT_EQ(u"[a]\tb", At<ModelBone>(m->boneArray, 0)->name.View());
     }},
    {"square brackets separate nothing in data blocks",
     "GEOMETRY_BEGIN\nFLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_ID [p]\nFLOAT_ARRAY_END\nPOLYGON_DATA_BEGIN\n"
     "[VERTEX_OFFSET] 3\n<NORMAL_OFFSET> 2\nPOLYGON_DATA_END\nGEOMETRY_END\n",
     [](const ModelData* m) {
       ModelGeometry* g = OnlyGeometry(m);
       EXPECT_EQ(u"[p]", At<FloatArray>(g->floatArrays, 0)->id.View());
       PolygonData* p = At<PolygonData>(g->polygons, 0);
       // "[VERTEX_OFFSET]" is not recognised as a tag here, so the offset keeps its default; angle
       // brackets are still stripped, so the normal offset is read.
       EXPECT_EQ(-1, p->vertexOffset);
       EXPECT_EQ(2, p->normalOffset);
     }},
    {"square brackets separate nothing in bone blocks",
     "BONE\n[BONE_ID] x\nBONE_NAME [a]\n[BONE_ID] y\n<BONE_TYPE> 3\nCHILD_COUNT 0\n",
     [](const ModelData* m) {
       ModelBone* a = At<ModelBone>(m->rootBones, 0);
       EXPECT_EQ(u"[a]", a->name.View());
       // Neither bracketed BONE_ID line counts: the first comes before the name, and the second is
       // not recognised as a tag.
       EXPECT_TRUE(a->id.Empty());
       EXPECT_EQ(3, a->type);
     }},
    {"counts that announce no data leave the next line a tag line",
     "GEOMETRY_BEGIN\nFLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_FLOAT_COUNT 3\nFLOAT_ARRAY_COUNT -1\nFLOAT_ARRAY\n"
     "FLOAT_ARRAY_END\nPOLYGON_DATA_BEGIN\nTEX_ID 0\nPOLYGON_INDEX_COUNT 0\nPOLYGON_DATA_END\n"
     "WEIGHTS_BEGIN\nWEIGHTS_SIZE 0\nAPPLY_BONE_NUM 4\nWEIGHTS_END\nGEOMETRY_END\n",
     [](const ModelData* m) {
       ModelGeometry* g = OnlyGeometry(m);
       ASSERT_EQ(1, g->floatArrays->count);
       // A zero or negative count takes no data line. If one did, it would swallow the tag after
       // it, such as POLYGON_DATA_END, and the blocks would not close as expected.
       ASSERT_EQ(1, g->polygons->count);
       EXPECT_EQ(0, At<PolygonData>(g->polygons, 0)->indices->count);
       EXPECT_EQ(0, At<PolygonData>(g->polygons, 0)->texSourceIds->count);
       EXPECT_EQ(nullptr, g->weights);
     }},
    {"huge child count at the end of the file", "BONE\nBONE_NAME a\nCHILD_COUNT 2147483647\nBONE_NAME b\n",
     [](const ModelData* m) {
       ModelBone* a = At<ModelBone>(m->rootBones, 0);
       // The search for children stops at the end of the text. Bone "b" is kept although its own
       // block is unfinished, whereas an unfinished geometry or material is dropped.
       ASSERT_EQ(1, a->children->count);
     }},
};

TEST(TextModelReader, EdgeCases) {
  // A failed ASSERT inside a check returns from that lambda only, so the remaining cases still
  // run, and the trace names the case that failed.
  for (const auto& c : kEdgeCases) {
    SCOPED_TRACE(c.name);
    ModelPtr model = Read(c.text);
    c.check(model.get());
  }
}

TEST(TextModelReader, LongTagLinesAreReadInPieces) {
  // The first 1023 characters are one tag line; "MODEL_ID" after them is a tag line of its own.
  std::string text = std::string(1023, 'x') + "MODEL_ID\nid\n";
  EXPECT_EQ(u"id", Read(text)->modelId.View());
  // A data line cut by its announced size: the rest is read as tag lines.
  std::string cut = "GEOMETRY_BEGIN\nFLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_FLOAT_COUNT 2\nFLOAT_ARRAY_COUNT 1\n"
                    "FLOAT_ARRAY\n1 " + std::string(300, '0') + "2 FLOAT_ARRAY_END\nFLOAT_ARRAY_END\n"
                    "GEOMETRY_END\n";
  // The data line is 302 characters up to the "2", and 255 of them are read: "1 " and 253 zeros.
  // The rest, 47 zeros with "2 FLOAT_ARRAY_END", is a tag line whose first word is no tag, so the
  // block is closed by the FLOAT_ARRAY_END on the next line.
  ModelPtr model = Read(cut);
  ASSERT_EQ(1, model->geometries->count);
  GrowArray* tuples = At<FloatArray>(At<ModelGeometry>(model->geometries, 0)->floatArrays, 0)->tuples;
  ASSERT_EQ(1, tuples->count);
  EXPECT_EQ(1.0f, GrowArrayGet<float>(tuples, 0)[0]);
  EXPECT_EQ(0.0f, GrowArrayGet<float>(tuples, 0)[1]);  // "2" fell outside the 255 characters
}

// Each value line is read with its own buffer: a line of exactly `limit` characters is read
// whole (its line end is left over and reads as an empty tag line); one character more leaves
// its last number to the next read.
struct LineLimitCase {
  const char* name;
  // The most characters one read takes from this value line, not counting its line end.
  std::size_t limit;
  // Text up to and including the tag line that announces the value line.
  const char* before;
  // Closes the open blocks, so that the record is kept and lastValue can look into it.
  const char* after;
  float (*lastValue)(const ModelData* model);  // 2 when the last number was read, else 0
};

ModelBone* FirstRoot(const ModelData* m) { return At<ModelBone>(m->rootBones, 0); }
ModelMaterial* FirstMaterial(const ModelData* m) { return At<ModelMaterial>(m->materials, 0); }

// The limits differ by tag: 1023 for colours, 2047 for the bind shape matrix, 2347 for the two
// bone matrices and 16383 for the bone array. The index, weight and float lines are tested with
// small announced counts, which go with much shorter limits. A changed buffer size in the reader
// needs the matching entry changed here.
const LineLimitCase kLineLimits[] = {
    {"DIFFUSE", 1023, "MATERIAL_BEGIN\nDIFFUSE\n", "MATERIAL_END\n",
     [](const ModelData* m) { return FirstMaterial(m)->diffuse.g; }},
    {"AMBIENT", 1023, "MATERIAL_BEGIN\nAMBIENT\n", "MATERIAL_END\n",
     [](const ModelData* m) { return FirstMaterial(m)->ambient.g; }},
    {"SPECULAR", 1023, "MATERIAL_BEGIN\nSPECULAR\n", "MATERIAL_END\n",
     [](const ModelData* m) { return FirstMaterial(m)->specular.g; }},
    {"EMMITION", 1023, "MATERIAL_BEGIN\nEMMITION\n", "MATERIAL_END\n",
     [](const ModelData* m) { return FirstMaterial(m)->emission.g; }},
    {"BIND_SHAPE_MATRIX", 2047, "GEOMETRY_BEGIN\nBIND_SHAPE_MATRIX\n", "GEOMETRY_END\n",
     [](const ModelData* m) { return OnlyGeometry(m)->bindShapeMatrix.m[1]; }},
    {"INV_BIND_MATRIX", 2347, "BONE\nBONE_NAME a\nINV_BIND_MATRIX\n", "CHILD_COUNT 0\n",
     [](const ModelData* m) { return FirstRoot(m)->invBindMatrix.m[1]; }},
    {"JOINT_MATRIX", 2347, "BONE\nBONE_NAME a\nJOINT_MATRIX\n", "CHILD_COUNT 0\n",
     [](const ModelData* m) { return FirstRoot(m)->jointMatrix.m[1]; }},
    {"POLYGON_INDEX_COUNT 1", 127, "GEOMETRY_BEGIN\nPOLYGON_DATA_BEGIN\nPOLYGON_INDEX_COUNT 1\n",
     "POLYGON_DATA_END\nGEOMETRY_END\n",
     [](const ModelData* m) {
       const GrowArray* indices = At<PolygonData>(OnlyGeometry(m)->polygons, 0)->indices;
       // Only one index is announced, but the line gives every value it holds. When the "2" is cut
       // off, one index is left and the count check prevents reading past it.
       return indices->count == 2 ? static_cast<float>(*GrowArrayGet<int32_t>(indices, 1)) : 0.0f;
     }},
    {"APPLY_BONE_NUM 1 of 1 row", 127, "GEOMETRY_BEGIN\nWEIGHTS_BEGIN\nWEIGHTS_SIZE 1\nAPPLY_BONE_NUM 1\n",
     "WEIGHTS_END\nGEOMETRY_END\n", [](const ModelData* m) { return OnlyGeometry(m)->weights[0].slots[0].weight; }},
    {"FLOAT_ARRAY of 1 x 2", 255,
     "GEOMETRY_BEGIN\nFLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_FLOAT_COUNT 2\nFLOAT_ARRAY_COUNT 1\nFLOAT_ARRAY\n",
     "FLOAT_ARRAY_END\nGEOMETRY_END\n",
     [](const ModelData* m) {
       const GrowArray* tuples = At<FloatArray>(OnlyGeometry(m)->floatArrays, 0)->tuples;
       // The count is checked first, since a line that lost its second number may leave no tuple
       // to read.
       return tuples->count == 1 ? GrowArrayGet<float>(tuples, 0)[1] : 0.0f;
     }},
    {"BONE_ARRAY", 16383, "BONE_ARRAY\n", "",
     [](const ModelData* m) { return m->boneArray->count == 2 ? 2.0f : 0.0f; }},
};

TEST(TextModelReader, ValueLinesAreReadUpToTheirLengths) {
  for (const auto& c : kLineLimits) {
    for (std::size_t length : {c.limit, c.limit + 1}) {
      SCOPED_TRACE(std::string(c.name) + " line of " + std::to_string(length));
      // The two digits and length - 2 spaces add up to exactly length characters. At a limit of
      // 127 there are 125 spaces and the "2" is the last character read; at 128 it falls just
      // outside.
      std::string line = "1" + std::string(length - 2, ' ') + "2";
      ModelPtr model = Read(std::string(c.before) + line + "\n" + c.after);
      EXPECT_EQ(length == c.limit ? 2.0f : 0.0f, c.lastValue(model.get()));
    }
  }
}

TEST(TextModelReader, BoneNamedTwiceInTheHierarchyIsNotPlacedTwice) {
  WarningSink warnings;
  ModelPtr model = Read("BONE_ARRAY\na\nBONE\nBONE_NAME a\nCHILD_COUNT 1\nBONE_NAME a\nCHILD_COUNT 1\n"
                        "BONE_NAME a\nCHILD_COUNT 0\nBONE\nBONE_NAME a\nCHILD_COUNT 0\n",
                        &warnings);
  // The record from the bone array is used for the first bone of that name in the hierarchy. Each
  // later "a" gets a record of its own, because reusing this one as its own child would turn the
  // hierarchy into a cycle.
  ModelBone* a = At<ModelBone>(model->boneArray, 0);
  ASSERT_EQ(2, model->rootBones->count);
  EXPECT_EQ(a, At<ModelBone>(model->rootBones, 0));
  // The second root block comes after "a" has been placed, so it gets a new record too.
  EXPECT_NE(a, At<ModelBone>(model->rootBones, 1));
  ASSERT_EQ(1, a->children->count);
  ModelBone* child = At<ModelBone>(a->children, 0);
  EXPECT_NE(a, child);
  EXPECT_EQ(u"a", child->name.View());
  ASSERT_EQ(1, child->children->count);
  // The third level differs from its parent as well, so the chain has no loop at any of its
  // levels.
  EXPECT_NE(child, At<ModelBone>(child->children, 0));
  EXPECT_TRUE(HasWarningContaining(warnings, "twice"));
}

TEST(TextModelReader, DeepNestingReadsWithoutRecursion) {
  // Deep enough that a reader or release calling itself once per level would risk overflowing the
  // stack.
  constexpr int kDepth = 20000;
  std::string text = "BONE\n";
  // A 45-degree turn about z with a move of 1.25 along x, used for both matrices of a bone. Its
  // values are not checked; the lines have to be consumed without disturbing the nesting.
  const std::string matrix = "0.707107 0.707107 0.000000 0.000000 -0.707107 0.707107 0.000000 "
                             "0.000000 0.000000 0.000000 1.000000 0.000000 1.250000 0.000000 "
                             "0.000000 1.000000\n";
  for (int i = 0; i < kDepth; ++i) {
    // Every bone announces one child, the last one included, so the text ends while a child is
    // still expected.
    text += "BONE_NAME b" + std::to_string(i) + "\nBONE_ID b" + std::to_string(i) +
            "\nINV_BIND_MATRIX\n" + matrix + "JOINT_MATRIX\n" + matrix + "CHILD_COUNT 1\n";
  }
  ModelPtr model = Read(text);
  ASSERT_EQ(1, model->rootBones->count);
  int depth = 0;
  // Follows the first child down until a bone has none, where At gives null.
  for (ModelBone* bone = At<ModelBone>(model->rootBones, 0); bone != nullptr;
       bone = At<ModelBone>(bone->children, 0)) {
    ++depth;
  }
  EXPECT_EQ(kDepth, depth);
}

TEST(TextModelReader, AnnouncedCountsDoNotSizeAllocations) {
  // Counts near the int range with short data lines: the reader allocates by what is there.
  WarningSink warnings;
  ModelPtr model = Read(
      "GEOMETRY_BEGIN\nFLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_FLOAT_COUNT 4\nFLOAT_ARRAY_COUNT 2147483647\n"
      "FLOAT_ARRAY\n1 2 3 4 5\nFLOAT_ARRAY_END\nPOLYGON_DATA_BEGIN\nPOLYGON_INDEX_COUNT 2147483647\n"
      "1 2 3\nTEX_ID 2147483647\nuv\nPOLYGON_DATA_END\nWEIGHTS_BEGIN\nWEIGHTS_SIZE 2147483647\n"
      "APPLY_BONE_NUM 2147483647\n1 0.5 2 0.5\nWEIGHTS_END\nGEOMETRY_END\n",
      &warnings);
  // TEX_ID takes the remaining lines and stops at the end of the file, cutting the geometry off.
  EXPECT_EQ(0, model->geometries->count);
  // The same text without TEX_ID, so the geometry closes and its contents can be checked.
  model = Read(
      "GEOMETRY_BEGIN\nFLOAT_ARRAY_BEGIN\nFLOAT_ARRAY_FLOAT_COUNT 4\nFLOAT_ARRAY_COUNT 2147483647\n"
      "FLOAT_ARRAY\n1 2 3 4 5\nFLOAT_ARRAY_END\nPOLYGON_DATA_BEGIN\nPOLYGON_INDEX_COUNT 2147483647\n"
      "1 2 3\nPOLYGON_DATA_END\nWEIGHTS_BEGIN\nWEIGHTS_SIZE 2147483647\n"
      "APPLY_BONE_NUM 2147483647\n1 0.5 2 0.5\nWEIGHTS_END\nGEOMETRY_END\n",
      &warnings);
  ModelGeometry* g = OnlyGeometry(model.get());
  // Five floats at a width of 4 make one full tuple; the fifth is left out.
  EXPECT_EQ(1, At<FloatArray>(g->floatArrays, 0)->tuples->count);
  EXPECT_EQ(3, At<PolygonData>(g->polygons, 0)->indices->count);
  // The row count is cut to what the data can fill instead of the announced 2147483647.
  EXPECT_LE(g->weightsSize, 64);
  // The first row takes its pairs in order, so slot 1 holds the second pair, "2 0.5".
  EXPECT_EQ(0.5f, g->weights[0].slots[1].weight);
  EXPECT_TRUE(HasWarningContaining(warnings, "cut"));
}

// Records cost what their texts hold, so many small valid records load whole; only a file whose
// records would pass the memory limit (64 MiB + 8 x its size) has the rest skipped.
TEST(TextModelReader, ManySmallRecordsLoadWholeWithinTheMemoryLimit) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "MATERIAL_BEGIN\nMATERIAL_END\n";
  // Each bone has its own BONE block and no children, so all of them become roots.
  for (int i = 0; i < 20000; ++i) text += "BONE\nBONE_NAME b" + std::to_string(i) + "\nCHILD_COUNT 0\n";
  text += "GEOMETRY_BEGIN\n";
  for (int i = 0; i < 5000; ++i) {
    text += "POLYGON_DATA_BEGIN\nMATERIAL_ID m\nVERTEX_ID p\nVERTEX_OFFSET 0\nPOLYGON_INDEX_COUNT 3\n0 1 2\nPOLYGON_DATA_END\n";
  }
  text += "GEOMETRY_END\n";
  WarningSink warnings;
  ModelPtr model = Read(text, &warnings);
  EXPECT_EQ(model->materials->count, 20000);
  EXPECT_EQ(model->rootBones->count, 20000);
  ASSERT_EQ(model->geometries->count, 1);
  EXPECT_EQ(At<ModelGeometry>(model->geometries, 0)->polygons->count, 5000);
  // An empty sink here also means that the warning checked at the end comes from the second read.
  EXPECT_TRUE(warnings.Messages().empty());

  // Two bytes of text per bone (a bone-array line holds 8192): about 250,000 bones fill the limit.
  std::string flood;
  // 75 lines of 8000 names make 600,000 bones. Each line is 16,000 characters, below the 16,383 a
  // bone array line may have, so names go missing through the memory limit and not through the
  // line length.
  for (int line = 0; line < 75; ++line) {
    flood += "BONE_ARRAY\n";
    for (int i = 0; i < 8000; ++i) flood += "b ";
    flood += "\n";
  }
  ModelPtr cut = Read(flood, &warnings);
  // The text is 75 × 16,012 = 1,200,900 bytes, so the limit is 64 MiB plus about 9.6 million
  // bytes, roughly 76.7 million in all.
  const std::size_t limit = MemoryBudgetFor(flood.size());
  // Fewer than all 600,000 must load, and the lower bound next to it makes sure the limit does not
  // bite far too early.
  EXPECT_LT(cut->boneArray->count, 600000);
  EXPECT_GT(cut->boneArray->count, 100000);
  // Counts only the records themselves, without any text or arrays they own, so it is a lower
  // bound on the memory used.
  EXPECT_LE(static_cast<std::size_t>(cut->boneArray->count) * sizeof(ModelBone), limit);
  EXPECT_TRUE(HasWarningContaining(warnings, "bones skipped"));
}

TEST(TextModelReader, ReadsCp932NamesWithCrLfFromAFile) {
  // The fixture directory is a string literal supplied by the build and joined to the file name at
  // compile time.
  std::u16string path = Utf8ToUtf16(MG_TEST_FIXTURES "/model/cp932_crlf.mdl");
  ModelPtr model(CreateModelData());
  ASSERT_TRUE(ReadModelFile(model.get(), path));
  // An exact match also shows that no carriage return of the CR LF line ends is left on the value.
  EXPECT_EQ(u"\u52C7\u8005", model->modelId.View());  // 勇者
  ASSERT_EQ(1, model->materials->count);
  // The first character is the bytes 83 5C in CP932, and 5C alone is a backslash, so handling the
  // text byte by byte could misread this name.
  EXPECT_EQ(u"\u30BD\u30D5\u30C8", At<ModelMaterial>(model->materials, 0)->name.View());  // ソフト
  EXPECT_EQ(0.75f, At<ModelMaterial>(model->materials, 0)->diffuse.b);
  ASSERT_EQ(1, model->textures->count);
  EXPECT_EQ(u"\u9854.png", At<ModelTexture>(model->textures, 0)->name.View());  // 顔.png
  ASSERT_EQ(1, model->geometries->count);
  FloatArray* positions = FindFloatArray(At<ModelGeometry>(model->geometries, 0), u"pos");
  ASSERT_NE(nullptr, positions);
  EXPECT_EQ(2, positions->tuples->count);
  ASSERT_EQ(1, model->rootBones->count);
  EXPECT_EQ(u"\u80F4", At<ModelBone>(model->rootBones, 0)->name.View());  // 胴
  // Sharing between bone array and hierarchy compares decoded names, so it works for non-ASCII
  // ones as well.
  EXPECT_EQ(At<ModelBone>(model->boneArray, 0), At<ModelBone>(model->rootBones, 0));
}

TEST(TextModelReader, MissingFileLeavesTheRecordUnchanged) {
  ModelPtr model(CreateModelData());
  EXPECT_FALSE(ReadModelFile(model.get(), u"/nonexistent/dir/x.mdl"));
  // The directory is not set when the file cannot be opened, so a failed read leaves no trace of
  // the path in the model.
  EXPECT_TRUE(model->directory.Empty());
  EXPECT_EQ(0, model->materials->count);
}

}  // namespace
