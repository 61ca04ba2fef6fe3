// Geometry reading of the COLLADA import: sources, inputs, index streams, polylists.
#include <gtest/gtest.h>

#include "tests/collada/ColladaTestUtil.h"

namespace {

// A mesh with positions (4 tuples), normals (1), two uv sets (4 each) and the given lists.
std::string Mesh(std::string_view lists, std::string_view extraSources = "") {
  // The extra sources go in before the vertices element and the lists after it. The positions are
  // the four corners of a unit square, so valid position indices run from 0 to 3, while the single
  // normal leaves 0 as the one valid normal index.
  return Doc(std::string(R"(<library_geometries><geometry id="g"><mesh>
  <source id="g-pos"><float_array id="g-pos-a" count="12">0 0 0 1 0 0 1 1 0 0 1 0</float_array>
    <technique_common><accessor source="#g-pos-a" count="4" stride="3"/></technique_common></source>
  <source id="g-nrm"><float_array id="g-nrm-a" count="3">0 0 1</float_array>
    <technique_common><accessor count="1" stride="3"/></technique_common></source>
  <source id="g-uv0"><float_array count="8">0 0 1 0 1 1 0 1</float_array>
    <technique_common><accessor count="4" stride="2"/></technique_common></source>
  <source id="g-uv1"><float_array count="8">0 0 .5 0 .5 .5 0 .5</float_array>
    <technique_common><accessor count="4" stride="2"/></technique_common></source>)") +
             std::string(extraSources) + R"(
  <vertices id="g-vtx"><input semantic="POSITION" source="#g-pos"/><input semantic="NORMAL" source="#g-nrm"/></vertices>)" +
             std::string(lists) + "</mesh></geometry></library_geometries>");
}

// The returned geometry belongs to the model, so the model has to stay alive while it is used. A
// wrong count is recorded as a failure but does not stop the calling test.
const ModelGeometry* OnlyGeometry(const ModelPtr& model) {
  EXPECT_EQ(GrowArrayCount(model->geometries), 1);
  return At<ModelGeometry>(model->geometries, 0);
}

TEST(ColladaGeometry, TrianglesWithTwoUvSets) {
  ModelPtr model = ImportText(Mesh(R"(
  <triangles material="mat" count="2">
    <input semantic="VERTEX" source="#g-vtx" offset="0"/><input semantic="NORMAL" source="#g-nrm" offset="1"/>
    <input semantic="TEXCOORD" source="#g-uv0" offset="2" set="0"/><input semantic="TEXCOORD" source="#g-uv1" offset="2" set="1"/>
    <p>0 0 0 1 0 1 2 0 2  0 0 0 2 0 2 3 0 3</p></triangles>)"));
  const ModelGeometry* geometry = OnlyGeometry(model);
  EXPECT_EQ(U8(geometry->id), "g");
  // One array each for positions, normals and the two uv sets.
  ASSERT_EQ(GrowArrayCount(geometry->floatArrays), 4);
  // The position source is known by the vertices id only.
  EXPECT_EQ(FindFloatArray(geometry, u"g-pos"), nullptr);
  ASSERT_NE(FindFloatArray(geometry, u"g-vtx"), nullptr);
  EXPECT_EQ(GrowArrayCount(FindFloatArray(geometry, u"g-vtx")->tuples), 4);
  // A uv tuple is two floats of 4 bytes, so the element size of 8 shows that the accessor's stride
  // of 2 was used.
  EXPECT_EQ(FindFloatArray(geometry, u"g-uv0")->tuples->elementSize, 8);
  ASSERT_EQ(GrowArrayCount(geometry->polygons), 1);
  const PolygonData* list = At<PolygonData>(geometry->polygons, 0);
  EXPECT_EQ(U8(list->materialId), "mat");
  EXPECT_EQ(U8(list->vertexSourceId), "g-vtx");
  EXPECT_EQ(U8(list->normalSourceId), "g-nrm");
  EXPECT_EQ(list->vertexOffset, 0);
  EXPECT_EQ(list->normalOffset, 1);
  // An offset of -1 marks an input the list does not have.
  EXPECT_EQ(list->colorOffset, -1);
  // Both uv sets are written with offset 2, and the list keeps a single offset for all of its uv
  // sets.
  EXPECT_EQ(list->texOffset, 2);
  // The stride is the highest offset plus one, here 2 + 1. Two triangles of three corners thus
  // need 2 * 3 * 3 = 18 indices.
  EXPECT_EQ(PolygonStride(list), 3);
  ASSERT_EQ(GrowArrayCount(list->texSourceIds), 2);
  EXPECT_EQ(U8(*TexSourceIdAt(list, 1)), "g-uv1");
  EXPECT_EQ(Indices(list), (std::vector<int32_t>{0, 0, 0, 1, 0, 1, 2, 0, 2, 0, 0, 0, 2, 0, 2, 3, 0, 3}));
}

TEST(ColladaGeometry, PolylistFanTriangulatesAndBeatsTriangles) {
  // The mesh has a triangles element and a polylist, and just the polylist is kept. A polygon of n
  // corners becomes a fan of n - 2 triangles around its first corner, so 4, 3 and 2 corners give
  // 2, 1 and 0 triangles. With a stride of 2, that is 3 * 3 * 2 = 18 indices.
  ModelPtr model = ImportText(Mesh(R"(
  <triangles count="1"><input semantic="VERTEX" source="#g-vtx" offset="0"/><p>0 1 2</p></triangles>
  <polylist count="3"><input semantic="VERTEX" source="#g-vtx" offset="0"/><input semantic="TEXCOORD" source="#g-uv0" offset="1"/>
    <vcount>4 3 2</vcount><p>0 0 1 1 2 2 3 3  3 0 2 1 1 2  0 0 1 1</p></polylist>)"));
  const ModelGeometry* geometry = OnlyGeometry(model);
  ASSERT_EQ(GrowArrayCount(geometry->polygons), 1);
  // The quad becomes (0,1,2) (0,2,3); the triangle stays; the two-corner polygon is dropped.
  EXPECT_EQ(Indices(At<PolygonData>(geometry->polygons, 0)),
            (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 0, 0, 2, 2, 3, 3, 3, 0, 2, 1, 1, 2}));
}

TEST(ColladaGeometry, PolylistWithoutInputsIgnoresItsCorners) {
  // Polygons of two billion corners without a single input: no indices, no work, no overflow.
  ModelPtr model = ImportText(Mesh(R"(
  <polylist count="2"><input semantic="VERTEX" offset="0"/><vcount>2147483645 4</vcount><p>0 1 2 3</p></polylist>)"));
  // The VERTEX input names no source and so does not count as an input. That leaves no stride by
  // which corners could be copied, whatever vcount claims.
  EXPECT_TRUE(Indices(At<PolygonData>(OnlyGeometry(model)->polygons, 0)).empty());
}

TEST(ColladaGeometry, DamagedDocumentsFoundByFuzzingLoadWellFormed) {
  for (const char* file : {"fuzz_polylist_vcount_without_inputs.dae"}) {
    SCOPED_TRACE(file);
    ModelPtr model(CreateModelData());
    WarningSink warnings;
    // This goes through the import from a file, not from memory. Damage inside the document must
    // not make the import fail; what matters is that the records left behind pass the check below.
    EXPECT_TRUE(ImportCollada(model.get(), Utf8ToUtf16(std::string(MG_TEST_FIXTURES) + "/collada/" + file), &warnings));
    EXPECT_EQ(CheckWellFormed(model.get()), "");
  }
}

TEST(ColladaGeometry, PolylistOfTrianglesStaysAsWritten) {
  // Every vcount is 3, so there is nothing to split and the index stream is kept whole. The two
  // polygons account for six indices, and the seventh stays at the end too.
  ModelPtr model = ImportText(Mesh(R"(
  <polylist count="2"><input semantic="VERTEX" source="#g-vtx" offset="0"/><vcount>3 3</vcount><p>0 1 2 2 3 0 1</p></polylist>)"));
  EXPECT_EQ(Indices(At<PolygonData>(OnlyGeometry(model)->polygons, 0)), (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 1}));
}

TEST(ColladaGeometry, TrianglesReadingOutsideArraysAreDropped) {
  // The stride is 2, with positions 0 to 3 and normal 0 valid. The second triangle fails on
  // position 4, the third on normal 1 and the fourth on position -1. A single bad index removes
  // its whole triangle, so that the corners after it keep their grouping by three.
  WarningSink warnings;
  ModelPtr model = ImportText(Mesh(R"(
  <triangles count="4"><input semantic="VERTEX" source="#g-vtx" offset="0"/><input semantic="NORMAL" source="#g-nrm" offset="1"/>
    <p>0 0 1 0 2 0  0 0 1 0 4 0  0 0 1 1 2 0  -1 0 1 0 2 0  3 0 2 0</p></triangles>)"),
                              &warnings);
  // Only the first triangle is valid; the trailing two vertices are valid and kept as they were.
  EXPECT_EQ(Indices(At<PolygonData>(OnlyGeometry(model)->polygons, 0)),
            (std::vector<int32_t>{0, 0, 1, 0, 2, 0, 3, 0, 2, 0}));
  // Dropping triangles is reported, although the import carries on.
  EXPECT_FALSE(warnings.Messages().empty());
}

TEST(ColladaGeometry, StridesAndCountsTheTextCannotBackAreHarmless) {
  // A stride of 1, 0, -3 or 5 leaves an array without tuples, whereas a zero or absent count, or
  // an absent accessor, leaves no array at all. The tuple count is limited by the values really in
  // the text: a claimed two billion with 4 values at stride 3 gives 2 tuples, the second one
  // partly filled.
  struct Case {
    const char* source;
    int64_t tuples;  // -1: no array of that id
  } cases[] = {
      {R"(<source id="s"><float_array count="3">1 2 3</float_array><technique_common><accessor stride="1"/></technique_common></source>)", 0},
      {R"(<source id="s"><float_array count="3">1 2 3</float_array><technique_common><accessor stride="0"/></technique_common></source>)", 0},
      {R"(<source id="s"><float_array count="3">1 2 3</float_array><technique_common><accessor stride="-3"/></technique_common></source>)", 0},
      {R"(<source id="s"><float_array count="5">1 2 3</float_array><technique_common><accessor stride="5"/></technique_common></source>)", 0},
      {R"(<source id="s"><float_array count="0">1 2 3</float_array><technique_common><accessor stride="3"/></technique_common></source>)", -1},
      {R"(<source id="s"><float_array count="2000000000">1 2 3 4</float_array><technique_common><accessor stride="3"/></technique_common></source>)", 2},
      {R"(<source id="s"><float_array count="4">1 2 3 4 5 6</float_array><technique_common><accessor stride="3"/></technique_common></source>)", 2},
      {R"(<source id="s"><float_array count="6">1	2 3 4 5 6</float_array><technique_common><accessor stride="3"/></technique_common></source>)", 2},
      {R"(<source id="s"><float_array>1 2 3</float_array><technique_common><accessor stride="3"/></technique_common></source>)", -1},
      {R"(<source id="s"><float_array count="3">1 2 3</float_array></source>)", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    ModelPtr model = ImportText(Mesh("", c.source));
    const FloatArray* array = FindFloatArray(OnlyGeometry(model), u"s");
    // No array and an empty array are different results, so the missing one is checked apart and
    // never dereferenced.
    if (c.tuples < 0) {
      EXPECT_EQ(array, nullptr);
    } else {
      ASSERT_NE(array, nullptr);
      EXPECT_EQ(GrowArrayCount(array->tuples), c.tuples);
    }
  }
}

TEST(ColladaGeometry, ValuesBrokenOverLinesReadExactly) {
  // Runs of spaces, a tab, a line feed and a carriage return all separate values. The count
  // promises 6 values, but the text holds 5: 1, 2, 3, 9 and 4.
  ModelPtr model = ImportText(Mesh("", "<source id=\"s\"><float_array count=\"6\">  1   2\n3\t9\r\n4 </float_array>"
                                       "<technique_common><accessor stride=\"3\"/></technique_common></source>"));
  const FloatArray* array = FindFloatArray(OnlyGeometry(model), u"s");
  ASSERT_EQ(GrowArrayCount(array->tuples), 2);
  const float* first = GrowArrayGet<float>(array->tuples, 0);
  const float* second = GrowArrayGet<float>(array->tuples, 1);
  EXPECT_EQ(std::vector<float>(first, first + 3), (std::vector<float>{1, 2, 3}));
  // The last tuple lacks its third value, which is 0.
  EXPECT_EQ(std::vector<float>(second, second + 3), (std::vector<float>{9, 4, 0}));
}

TEST(ColladaGeometry, InputsOfOtherSemanticsAndDamagedListsAreSkipped) {
  // Of the five lists, the third has no index text and the fourth no count, and both are dropped.
  // The first, second and fifth remain, so the records at 0, 1 and 2 are the tangent list, the one
  // without usable offsets and the one with the huge offset.
  WarningSink warnings;
  ModelPtr model = ImportText(Mesh(R"(
  <triangles count="1"><input semantic="VERTEX" source="#g-vtx" offset="0"/><input semantic="TEXTANGENT" source="#t" offset="1"/>
    <p>0 9 1 9 2 9</p></triangles>
  <triangles count="1"><input semantic="VERTEX" source="#g-vtx"/><input semantic="NORMAL" source="#g-nrm" offset="-2"/><p>0 1 2</p></triangles>
  <triangles count="1"><input semantic="VERTEX" source="#g-vtx" offset="0"/></triangles>
  <triangles><input semantic="VERTEX" source="#g-vtx" offset="0"/><p>0 1 2</p></triangles>
  <triangles count="1" material="m"><input semantic="VERTEX" source="#g-vtx" offset="2147483647"/><p>0 1 2</p></triangles>)"),
                              &warnings);
  const ModelGeometry* geometry = OnlyGeometry(model);
  ASSERT_EQ(GrowArrayCount(geometry->polygons), 3);
  // The tangent is not recorded, but its offset counts in the stride: one triangle of three
  // corners with two indices each.
  const PolygonData* tangent = At<PolygonData>(geometry->polygons, 0);
  // The highest offset among inputs that are not recorded is kept separately. Without it the
  // stride would be 1, and the 9s would be read as positions.
  EXPECT_EQ(tangent->otherOffset, 1);
  EXPECT_EQ(PolygonStride(tangent), 2);
  EXPECT_EQ(Indices(tangent), (std::vector<int32_t>{0, 9, 1, 9, 2, 9}));
  const PolygonData* noOffsets = At<PolygonData>(geometry->polygons, 1);
  // One input has no offset and the other a negative one, so neither adds to the stride. At stride
  // 0 the indices cannot be divided into corners, and none are kept.
  EXPECT_EQ(PolygonStride(noOffsets), 0);
  EXPECT_TRUE(Indices(noOffsets).empty());
  // An offset whose stride would not fit 32 bits is refused with its input.
  const PolygonData* huge = At<PolygonData>(geometry->polygons, 2);
  // The stride would be 2147483647 + 1, one more than a signed 32-bit value can hold. The list
  // itself stays, with its vertex input marked as absent.
  EXPECT_EQ(huge->vertexOffset, -1);
  EXPECT_EQ(PolygonStride(huge), 0);
  EXPECT_GE(warnings.Messages().size(), 4u);
}

TEST(ColladaGeometry, GeometriesWithoutMeshOrVerticesAreSkipped) {
  // The skipped geometries lack, in order, a mesh, a vertices element, an input inside it, and an
  // id. The last one is accepted although no source with the id p exists, so a dangling position
  // reference alone does not rule a geometry out.
  WarningSink warnings;
  ModelPtr model = ImportText(Doc(R"(<library_geometries>
  <geometry id="spline"><spline/></geometry>
  <geometry id="novertices"><mesh/></geometry>
  <geometry id="noinput"><mesh><vertices id="v"/></mesh></geometry>
  <geometry><mesh><vertices id="v"><input semantic="POSITION" source="#p"/></vertices></mesh></geometry>
  <geometry id="ok"><mesh><vertices id="v"><input semantic="POSITION" source="#p"/></vertices></mesh></geometry>
</library_geometries>)"),
                              &warnings);
  ASSERT_EQ(GrowArrayCount(model->geometries), 1);
  EXPECT_EQ(U8(At<ModelGeometry>(model->geometries, 0)->id), "ok");
  // Four geometries are skipped and four warnings arrive, so the dangling source of the accepted
  // geometry adds none.
  EXPECT_EQ(warnings.Messages().size(), 4u);
}

}  // namespace
