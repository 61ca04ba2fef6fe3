// Every real COLLADA document of the fixtures (tests/fixtures/real/collada): it loads, and its figures match what the
// document holds. The expected figures were worked out once from the documents with a separate
// script (Python, xml.etree) that applies the reading rules; they were never taken from this
// importer. Values are split at any XML white space and a list's stride counts all of its inputs;
// the vertex figures of animation_hierarchical (tangent inputs), morph_weight_animation and
// skin_and_morph (values broken over lines) were worked out again by the script under those
// rules. `listsWithMaterial` counts the primitive lists whose "material" names a material, or
// a symbol that the first "instance_material" of that symbol in the visual scenes binds to one.
#include <gtest/gtest.h>

#include "tests/collada/ColladaTestUtil.h"

namespace {

// Loads fixture documents and compares counts and first entries of the model with a table that has
// one row per document. The main test walks geometries, primitive lists, materials, textures,
// bones and animation channels, adding up totals as it goes. Two further tests look at the bone
// links and weights of a skinned character, and at a file that must be refused. Rows are filled by
// position, so a field added or moved here means changing every row in the table.
struct Expected {
  const char* file;
  // The vertices figure counts corners, not distinct positions: a cube of 12 triangles has 36. The
  // texturedMaterials figure counts materials that name a texture and can be lower than textures,
  // as for duck.dae with one texture and no textured material.
  int64_t geometries, primitiveLists, listsWithMaterial, vertices, materials, texturedMaterials, textures;
  // Compared only when the document has materials; rows without them, such as cameras.dae, hold
  // empty filler.
  struct {
    const char* name;
    Color4 diffuse;
    const char* texture;
  } firstMaterial;
  // Compared only when textures is above 0.
  const char* firstTexture;
  // Channels, keys and poses belong to the model's first animation, with keys and poses summed
  // over its channels. The two sums may differ: morph_weight_animation has 10 keys and no poses.
  int64_t bones, rootBones, channels, keys, poses;
  // Holds only the leading names in model order, for example 3 of the 52 bones of
  // stormtrooper.dae. An empty vector checks no names.
  std::vector<const char*> firstBones;
};

// A geometry counts even if it yields no primitive list: earthCylindrical.DAE has 2 geometries and
// 0 lists. A list likewise counts even if it adds no vertices, as in ConcavePolygon.dae with 1
// list and 0 vertices.
const Expected kDocuments[] = {
    // clang-format off
    {"assimp/Collada/COLLADA.dae", 2, 2, 2, 20166, 2, 0, 0, {"Stone", {0.521569f, 0.596078f, 0.658824f, 1}, ""}, "", 0, 6, 0, 0, 0, {}},
    {"assimp/Collada/Cinema4D.dae", 3, 3, 3, 3888, 1, 0, 0, {"ID1", {0, 0, 0, 0}, ""}, "", 0, 3, 0, 0, 0, {}},
    {"assimp/Collada/ConcavePolygon.dae", 1, 1, 1, 0, 1, 0, 0, {"test_Smoothing", {0, 0, 0, 0}, ""}, "", 0, 1, 0, 0, 0, {}},
    {"assimp/Collada/box_nested_animation.dae", 1, 1, 1, 36, 1, 0, 0, {"Material-material", {0.8f, 0.8f, 0.8f, 1}, ""}, "", 1, 1, 1, 40, 40, {"Bone"}},
    {"assimp/Collada/cameras.dae", 0, 0, 0, 0, 0, 0, 0, {"", {0, 0, 0, 0}, ""}, "", 0, 3, 0, 0, 0, {}},
    {"assimp/Collada/cube_UTF8BOM.dae", 1, 1, 1, 36, 1, 0, 0, {"Blue", {0.137255f, 0.403922f, 0.870588f, 1}, ""}, "", 0, 5, 0, 0, 0, {}},
    {"assimp/Collada/cube_triangulate.dae", 1, 1, 1, 36, 1, 0, 0, {"Blue", {0.137255f, 0.403922f, 0.870588f, 1}, ""}, "", 0, 5, 0, 0, 0, {}},
    {"assimp/Collada/cube_tristrips.dae", 1, 0, 0, 0, 1, 0, 0, {"material", {0.137255f, 0.403922f, 0.870588f, 1}, ""}, "", 0, 1, 0, 0, 0, {}},
    {"assimp/Collada/cube_with_2UVs.DAE", 1, 1, 1, 36, 2, 0, 0, {"ColorEffectR0G0B0-material", {0, 0, 0, 1}, ""}, "", 0, 1, 0, 0, 0, {}},
    {"assimp/Collada/cube_xmlspecialchars.dae", 1, 1, 1, 36, 1, 0, 0, {"Blue", {0.137255f, 0.403922f, 0.870588f, 1}, ""}, "", 0, 5, 0, 0, 0, {}},
    {"assimp/Collada/duck.dae", 1, 1, 1, 12636, 1, 0, 1, {"blinn3", {0, 0, 0, 0}, ""}, "./duckCM.tga", 0, 3, 0, 0, 0, {}},
    {"assimp/Collada/earthCylindrical.DAE", 2, 0, 0, 0, 1, 0, 1, {"_01___Default", {0, 0, 0, 0}, ""}, "\\..\\LWO\\LWO2\\MappingModes\\EarthCylindric.jpg", 0, 2, 0, 0, 0, {}},
    {"assimp/Collada/kwxport_test_vcolors.dae", 1, 3, 3, 36, 3, 0, 3, {"top", {0, 0, 0, 0}, ""}, "./../X/top.tga", 0, 1, 0, 0, 0, {}},
    {"assimp/Collada/library_animation_clips.dae", 1, 0, 0, 0, 1, 0, 0, {"id-material-9", {0, 0, 0, 0}, ""}, "", 5, 1, 12, 216, 216, {"id-skelbones-2-0", "id-skelbones-2-1", "id-skelbones-2-2"}},
    {"assimp/Collada/lights.dae", 0, 0, 0, 0, 0, 0, 0, {"", {0, 0, 0, 0}, ""}, "", 0, 5, 0, 0, 0, {}},
    {"assimp/Collada/malformed_skin_joint_index_oob.dae", 1, 1, 1, 36, 1, 0, 0, {"Material-material", {0.8f, 0.8f, 0.8f, 1}, ""}, "", 1, 1, 1, 40, 40, {"Bone"}},
    {"assimp/Collada/simpleBone.dae", 1, 1, 1, 36, 1, 0, 0, {"Material-material", {0.64f, 0.64f, 0.64f, 1}, ""}, "", 2, 4, 0, 0, 0, {"Bone", "Bone_001"}},
    {"assimp/Collada/sphere.dae", 1, 1, 1, 2280, 1, 0, 0, {"lambert1", {0.5f, 0.5f, 0.5f, 1}, ""}, "", 0, 1, 0, 0, 0, {}},
    {"assimp/Collada/teapot_instancenodes.DAE", 1, 1, 1, 3072, 1, 0, 0, {"ColorMaterial_1C1CB100", {0.109804f, 0.109804f, 0.694118f, 1}, ""}, "", 0, 2, 0, 0, 0, {}},
    {"assimp/invalid/box_nested_animation_4286.dae", 1, 1, 1, 0, 1, 0, 0, {"Material-material", {0.8f, 0.8f, 0.8f, 1}, ""}, "", 1, 1, 1, 40, 40, {"Bone"}},
    {"khronos-cts-ctf2007/Collada/04_ColladaCore/animation_hierarchical/animation_hierarchical.dae", 4, 4, 4, 144, 1, 0, 0, {"phong2", {0.104429f, 0.5f, 0.091f, 1}, ""}, "", 0, 2, 0, 0, 0, {}},
    {"khronos-cts-ctf2007/Collada/04_ColladaCore/asset_scale_upaxis/asset_scale_upaxis.dae", 1, 1, 1, 19980, 1, 0, 0, {"material1", {0.7f, 0.65f, 0.65f, 1}, ""}, "", 0, 5, 0, 0, 0, {}},
    {"khronos-cts-ctf2007/Collada/04_ColladaCore/morph_weight_animation/morph_weight_animation.dae", 4, 4, 4, 9120, 1, 0, 0, {"lambert1", {0.5f, 0.5f, 0.5f, 1}, ""}, "", 0, 5, 3, 10, 0, {}},
    {"khronos-cts-ctf2007/Collada/10_MayaExported/04_Materials_And_Textures/simple_010_TextureFormats-PNG_02/simple_010_TextureFormats-PNG_02.dae", 16, 0, 0, 0, 2, 0, 1, {"lambert2", {0, 0, 0, 0}, ""}, "../../../../Textures/PNGTestTexture.png", 0, 5, 0, 0, 0, {}},
    {"khronos-cts-ctf2007/Collada/10_MayaExported/05_Vertex_Attributes/simple_000_N_TexCoord_sets_00/simple_000_N_TexCoord_sets_00.dae", 1, 0, 0, 0, 1, 0, 5, {"layeredTexture1Material", {0, 0, 0, 0}, ""}, "../../../../Textures/Texture_5.jpg", 0, 3, 0, 0, 0, {}},
    {"khronos-cts-ctf2007/Collada/11_MaxExported/01_ExportOptions/simple_001_PolyList_00/simple_001_PolyList_00.dae", 1, 1, 1, 9, 1, 0, 0, {"ColorMaterial_1749274", {0.101961f, 0.694118f, 0.101961f, 1}, ""}, "", 0, 4, 0, 0, 0, {}},
    {"khronos-cts-ctf2007/Collada/11_MaxExported/04_Materials_And_Textures/simple_010_TextureFormats-BMP_00/simple_010_TextureFormats-BMP_00.dae", 1, 1, 1, 54, 1, 0, 1, {"material1", {0, 0, 0, 0}, ""}, "../../../../Textures/BMPTestTexture.bmp", 0, 3, 0, 0, 0, {}},
    {"khronos-cts/collada/library_geometries/geometry/mesh/mixed/polygons_polylist_triangles/polygons_polylist_triangles.dae", 3, 2, 2, 15, 1, 0, 0, {"lambert1", {0, 0, 0, 0}, ""}, "", 0, 5, 0, 0, 0, {}},
    {"khronos-cts/collada/library_geometries/geometry/mesh/source/float_array/NaN/NaN.dae", 1, 1, 1, 6, 1, 1, 1, {"lambert1", {0, 0, 0, 0}, "file1"}, "fullRed.png", 0, 3, 0, 0, 0, {}},
    {"khronos-cts/collada/library_images/image/image_1_load/image_1_load.dae", 1, 1, 1, 6, 1, 0, 1, {"lambert1", {0, 0, 0, 0}, ""}, "fullRed.png", 0, 3, 0, 0, 0, {}},
    {"threejs/elf/elf.dae", 1, 4, 4, 42624, 4, 4, 4, {"pasted__lambert2SG_001-material", {0, 0, 0, 0}, "ce_jpg"}, "ce.jpg", 0, 1, 0, 0, 0, {}},
    {"threejs/skin_and_morph.dae", 2, 2, 1, 480, 1, 0, 0, {"lambert1", {0.9f, 0.5f, 0.5f, 1}, ""}, "", 7, 2, 0, 0, 0, {"joint1", "joint2", "joint3"}},
    {"threejs/stormtrooper/stormtrooper.dae", 1, 1, 1, 19554, 1, 1, 1, {"Stormtroopermat-material", {0, 0, 0, 0}, "Stormtrooper_D"}, "Stormtrooper_D.jpg", 52, 2, 65, 7540, 7540, {"mixamorig_Hips", "mixamorig_Spine", "mixamorig_Spine1"}},
    // clang-format on
};

// MG_TEST_FIXTURES has to expand to a narrow string holding the fixture root. Wrapping it in
// std::string lets + join the parts before the whole path is converted to the UTF-16 that the
// importer takes.
std::u16string FixturePath(const char* file) {
  return Utf8ToUtf16(std::string(MG_TEST_FIXTURES) + "/real/collada/" + file);
}

TEST(ColladaRealDocuments, FiguresMatchTheDocuments) {
  for (const Expected& e : kDocuments) {
    // Adds the document's path to each failure below, which would otherwise show only numbers
    // without saying which row they came from.
    SCOPED_TRACE(e.file);
    ModelPtr model(CreateModelData());
    WarningSink warnings;
    // A document that does not load ends the whole test, so later rows are not checked. Most
    // figures below use EXPECT instead, so one wrong number does not hide the others.
    ASSERT_TRUE(ImportCollada(model.get(), FixturePath(e.file), &warnings));
    // An empty string means that no fault was found. This comes before the loops below, which
    // follow the model's arrays and rely on their structure.
    EXPECT_EQ(CheckWellFormed(model.get()), "");

    int64_t lists = 0;
    int64_t vertices = 0;
    int64_t withMaterial = 0;  // lists whose material the upload finds
    for (int64_t g = 0; g < GrowArrayCount(model->geometries); ++g) {
      const ModelGeometry* geometry = At<ModelGeometry>(model->geometries, g);
      // The lists counter advances together with l but is not reset for each geometry, so it ends
      // as the total over the model.
      for (int64_t l = 0; l < GrowArrayCount(geometry->polygons); ++l, ++lists) {
        const PolygonData* list = At<PolygonData>(geometry->polygons, l);
        // The stride is the number of indices per corner, so 108 indices at stride 3 make 36
        // corners. The test for a positive stride prevents a division by zero; such a list still
        // counts in lists.
        if (PolygonStride(list) > 0) vertices += GrowArrayCount(list->indices) / PolygonStride(list);
        // The comparison adds 1 when the list's material id leads to a material of the model and 0
        // otherwise. In skin_and_morph.dae this holds for 1 of 2 lists.
        withMaterial += FindMaterial(model.get(), list->materialId.View()) != nullptr;
      }
    }
    EXPECT_EQ(GrowArrayCount(model->geometries), e.geometries);
    EXPECT_EQ(lists, e.primitiveLists);
    EXPECT_EQ(withMaterial, e.listsWithMaterial);
    EXPECT_EQ(vertices, e.vertices);

    EXPECT_EQ(GrowArrayCount(model->materials), e.materials);
    // Counted apart from the texture array, because an image can be loaded without a material
    // using it: image_1_load.dae has 1 texture but 0 textured materials.
    int64_t textured = 0;
    for (int64_t m = 0; m < GrowArrayCount(model->materials); ++m)
      textured += !At<ModelMaterial>(model->materials, m)->textureName.Empty();
    EXPECT_EQ(textured, e.texturedMaterials);
    // Entry 0 exists only if there is at least one material, and some documents have none.
    if (e.materials > 0) {
      const ModelMaterial* first = At<ModelMaterial>(model->materials, 0);
      EXPECT_EQ(U8(first->name), e.firstMaterial.name);
      EXPECT_EQ(U8(first->textureName), e.firstMaterial.texture);
      // The table gives colours to at most six decimals, such as 0.521569, so the comparison
      // allows for that rounding instead of asking for equal floats.
      EXPECT_NEAR(first->diffuse.r, e.firstMaterial.diffuse.r, 1e-6);
      EXPECT_NEAR(first->diffuse.g, e.firstMaterial.diffuse.g, 1e-6);
      EXPECT_NEAR(first->diffuse.b, e.firstMaterial.diffuse.b, 1e-6);
      EXPECT_NEAR(first->diffuse.a, e.firstMaterial.diffuse.a, 1e-6);
    }
    EXPECT_EQ(GrowArrayCount(model->textures), e.textures);
    // Guards entry 0 in the same way; the name is the path as the document writes it, relative
    // parts and backslashes included.
    if (e.textures > 0) {
      EXPECT_EQ(U8(At<ModelTexture>(model->textures, 0)->name), e.firstTexture);
    }

    EXPECT_EQ(GrowArrayCount(model->boneArray), e.bones);
    // Checks names by position, so a change in the order of the bones fails here even when their
    // number stays right.
    for (std::size_t b = 0; b < e.firstBones.size(); ++b)
      EXPECT_EQ(U8(At<ModelBone>(model->boneArray, static_cast<int64_t>(b))->name), e.firstBones[b]);
    // Root bones are counted apart from boneArray and can exist without it: cameras.dae has 3 root
    // bones and 0 bones.
    EXPECT_EQ(GrowArrayCount(model->rootBones), e.rootBones);

    // Each document must give exactly one animation, even one without any channels such as
    // lights.dae. ASSERT is needed because the next line takes entry 0.
    ASSERT_EQ(GrowArrayCount(model->animations), 1);
    const ModelAnimation* animation = At<ModelAnimation>(model->animations, 0);
    EXPECT_EQ(GrowArrayCount(animation->channels), e.channels);
    int64_t keys = 0;
    int64_t poses = 0;
    // Sums both arrays over the channels: stormtrooper.dae has 65 channels and 7540 keys, an
    // average of 116 per channel.
    for (int64_t c = 0; c < GrowArrayCount(animation->channels); ++c) {
      keys += GrowArrayCount(At<AnimationChannel>(animation->channels, c)->keyTimes);
      poses += GrowArrayCount(At<AnimationChannel>(animation->channels, c)->poses);
    }
    EXPECT_EQ(keys, e.keys);
    EXPECT_EQ(poses, e.poses);
  }
}

// The table test only counts channels and bones; this one checks that they are connected, and that
// the skin weights hold real values.
TEST(ColladaRealDocuments, SkinnedCharacterChannelsFindTheirBones) {
  ModelPtr model(CreateModelData());
  ASSERT_TRUE(ImportCollada(model.get(), FixturePath("threejs/stormtrooper/stormtrooper.dae")));
  const ModelAnimation* animation = At<ModelAnimation>(model->animations, 0);
  // Counts channels whose bone pointer is set. The bound of 40 is deliberately looser than the 65
  // channels in the table, so some channels may stay without a bone.
  int64_t bound = 0;
  for (int64_t c = 0; c < GrowArrayCount(animation->channels); ++c)
    bound += At<AnimationChannel>(animation->channels, c)->bone != nullptr;
  EXPECT_GT(bound, 40);
  const ModelGeometry* body = At<ModelGeometry>(model->geometries, 0);
  EXPECT_GT(body->weightsSize, 0);
  // A positive weight in the first slot of the first entry shows that the weights were filled in,
  // not merely allocated.
  EXPECT_GT(body->weights[0].slots[0].weight, 0.0f);
}

// The name ends in .dae but the content is a JPEG, so the import must fail on what the file holds.
// The model has to stay without geometries afterwards.
TEST(ColladaRealDocuments, AJpegNamedDaeDoesNotLoad) {
  ModelPtr model(CreateModelData());
  EXPECT_FALSE(ImportCollada(model.get(), FixturePath("khronos-cts-ctf2007/Collada/01_Corrupt_Datasets/Renamed_jpg/Renamed_jpg.dae")));
  EXPECT_EQ(GrowArrayCount(model->geometries), 0);
}

}  // namespace
