// Driver, images and materials of the COLLADA import.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/collada/ColladaTestUtil.h"

namespace {

// Feeds small COLLADA documents to the importer, some as text through ImportText and some as files
// through ImportCollada, and compares the resulting model with literal values. The first two tests
// share this string of images, effects and materials; the second adds geometry and a scene that
// binds material symbols. Tests that need a real path use a fixture that writes documents into a
// directory under the test temp path. The remaining tests cover effect lookup by id, failed loads,
// UTF-16 input and entity declarations.
const char* kEffects = R"(
<library_images>
  <image id="img1"><init_from>textures/wood.png</init_from></image>
  <image id="noFile"/>
</library_images>
<library_effects>
  <effect id="phongFx"><profile_COMMON>
    <newparam sid="surf"><surface type="2D"><init_from>img1</init_from></surface></newparam>
    <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
    <technique sid="common"><phong><diffuse><texture texture="samp" texcoord="UV"/></diffuse></phong></technique>
  </profile_COMMON></effect>
  <effect id="lambertFx"><profile_COMMON>
    <technique sid="common"><lambert><diffuse><color>0.25 0.5 0.75</color></diffuse></lambert></technique>
  </profile_COMMON></effect>
  <effect id="lostSampler"><profile_COMMON>
    <technique sid="common"><phong><diffuse><texture texture="nowhere"/><color>1 0 0 1 9</color></diffuse></phong></technique>
  </profile_COMMON></effect>
  <effect id="blinnFx"><profile_COMMON>
    <technique sid="common"><blinn><diffuse><color>1 1 1 1</color></diffuse></blinn></technique>
  </profile_COMMON></effect>
</library_effects>
<library_materials>
  <material id="wood"><instance_effect url="#phongFx"/></material>
  <material id="paint"><instance_effect url="#lambertFx"/></material>
  <material id="lost"><instance_effect url="#lostSampler"/></material>
  <material id="shiny"><instance_effect url="#blinnFx"/></material>
  <material id="noEffect"/>
  <material id="missingFx"><instance_effect url="#none"/></material>
</library_materials>)";

// Materials keep document order, so the expected rows do too. A material without instance_effect
// leaves no entry, while missingFx, whose url leads to no effect, still yields a material with
// zero colour and no texture.
TEST(ColladaMaterials, DiffuseColourAndTextureOfPhongAndLambert) {
  WarningSink warnings;
  ModelPtr model = ImportText(Doc(kEffects), &warnings);
  // ASSERT rather than EXPECT, because the next lines index into the array.
  ASSERT_EQ(GrowArrayCount(model->textures), 1);  // the image without init_from is skipped
  EXPECT_EQ(U8(At<ModelTexture>(model->textures, 0)->id), "img1");
  EXPECT_EQ(U8(At<ModelTexture>(model->textures, 0)->name), "textures/wood.png");
  EXPECT_EQ(U8(model->directory), "models/");

  ASSERT_EQ(GrowArrayCount(model->materials), 5);  // the one without instance_effect is skipped
  // The texture of wood is reached in three steps: samp names the sampler, its source names surf,
  // and surf names img1. The result is the image's id, not its file path. The colour text of lost
  // holds five numbers, 1 0 0 1 9; the first four become r, g, b and a, and the 9 is ignored.
  struct Expected {
    const char* name;
    Color4 diffuse;
    const char* texture;
  } expected[] = {
      {"wood", {0, 0, 0, 0}, "img1"},
      {"paint", {0.25f, 0.5f, 0.75f, 0}, ""},  // three numbers: alpha stays 0
      {"lost", {1, 0, 0, 1}, ""},              // sampler without newparam: no texture
      {"shiny", {0, 0, 0, 0}, ""},             // blinn is not read
      {"missingFx", {0, 0, 0, 0}, ""},
  };
  for (int i = 0; i < 5; ++i) {
    const ModelMaterial* material = At<ModelMaterial>(model->materials, i);
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(U8(material->name), expected[i].name);
    EXPECT_EQ(U8(material->textureName), expected[i].texture);
    EXPECT_FLOAT_EQ(material->diffuse.r, expected[i].diffuse.r);
    EXPECT_FLOAT_EQ(material->diffuse.g, expected[i].diffuse.g);
    EXPECT_FLOAT_EQ(material->diffuse.b, expected[i].diffuse.b);
    EXPECT_FLOAT_EQ(material->diffuse.a, expected[i].diffuse.a);
    // No effect here sets these three colours. The nonzero r, g and b of paint would show in the
    // sum if its diffuse were also written to one of them.
    EXPECT_EQ(material->specular.r + material->ambient.g + material->emission.b, 0.0f);
  }
  // A lower bound, so further warnings do not break the test.
  EXPECT_GE(warnings.Messages().size(), 2u);
}

TEST(ColladaMaterials, ListMaterialSymbolsFollowTheSceneBindings) {
  // Each list's "material": a material's own id (kept even though the scene binds it elsewhere),
  // a symbol bound twice (the first binding, found in a nested node's controller, wins), a symbol
  // bound to no existing material, an unbound symbol, and no attribute at all.
  std::string lists;
  // The order matters: list l carries entry l of this array and is compared with expected[l] at
  // the end.
  for (const char* material : {R"( material="wood")", R"( material="woodSG")", R"( material="ghostSG")",
                               R"( material="unbound")", ""}) {
    // One degenerate triangle is enough, since only the material attribute is under test; all
    // three corners use index 0, the single position in the source.
    lists += std::string("<triangles count=\"1\"") + material +
             R"(><input semantic="VERTEX" source="#g-vtx" offset="0"/><p>0 0 0</p></triangles>)";
  }
  // The node order decides the result for woodSG. The nested node inner comes first and binds it
  // to paint, so the later binding to wood under mesh is ignored.
  ModelPtr model = ImportText(Doc(std::string(kEffects) + R"(
<library_geometries><geometry id="g"><mesh>
  <source id="g-pos"><float_array count="3">0 0 0</float_array><technique_common><accessor stride="3"/></technique_common></source>
  <vertices id="g-vtx"><input semantic="POSITION" source="#g-pos"/></vertices>)" + lists + R"(
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="s">
  <node id="root"><node id="inner">
    <instance_controller url="#skin"><bind_material><technique_common>
      <instance_material symbol="woodSG" target="#paint"/>
    </technique_common></bind_material></instance_controller>
  </node></node>
  <node id="mesh"><instance_geometry url="#g"><bind_material><technique_common>
    <instance_material symbol="wood" target="#paint"/>
    <instance_material symbol="woodSG" target="#wood"/>
    <instance_material symbol="ghostSG" target="#ghost"/>
  </technique_common></bind_material></instance_geometry></node>
</visual_scene></library_visual_scenes>)"));
  ASSERT_EQ(GrowArrayCount(model->geometries), 1);
  const ModelGeometry* geometry = At<ModelGeometry>(model->geometries, 0);
  // Names that resolve to no material are kept as written instead of being cleared, so ghostSG and
  // unbound come back unchanged.
  const char* expected[] = {"wood", "paint", "ghostSG", "unbound", ""};
  ASSERT_EQ(GrowArrayCount(geometry->polygons), 5);
  for (int64_t l = 0; l < 5; ++l) EXPECT_EQ(U8(At<PolygonData>(geometry->polygons, l)->materialId), expected[l]) << l;
}

TEST(ColladaMaterials, EffectIdsAreComparedAsValuesNotQueries) {
  // An id with quotes and brackets must neither break the lookup nor match anything else.
  ModelPtr model = ImportText(Doc(R"(
<library_effects>
  <effect id="a']|//effect[@id='b"><profile_COMMON><technique><phong><diffuse><color>1 1 1 1</color></diffuse></phong></technique></profile_COMMON></effect>
  <effect id="b"><profile_COMMON><technique><phong><diffuse><color>0 1 0 1</color></diffuse></phong></technique></profile_COMMON></effect>
</library_effects>
<library_materials><material id="m"><instance_effect url="#a']|//effect[@id='b"/></material></library_materials>)"));
  ASSERT_EQ(GrowArrayCount(model->materials), 1);
  // If the id were pasted into a query, its quote would end the literal and the rest could select
  // effect b, whose green diffuse has r = 0. A value of 1 shows that the white effect was found.
  EXPECT_FLOAT_EQ(At<ModelMaterial>(model->materials, 0)->diffuse.r, 1.0f);
}

// The directory is never removed, so files outlive a test and are shared by all tests of this
// fixture. Give each test its own file names, and never write absent.dae, which has to stay
// missing.
class ColladaFiles : public ::testing::Test {
 protected:
  std::filesystem::path dir_ = std::filesystem::path(::testing::TempDir()) / "collada_files";
  void SetUp() override { std::filesystem::create_directories(dir_); }
  // Binary mode keeps the bytes as given; text mode on Windows would expand line feeds and damage
  // UTF-16 content. The temporary stream closes at the end of its statement, so the file is
  // complete before the path is returned.
  std::u16string Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return Utf8ToUtf16((dir_ / name).string());
  }
};

// The ending is removed once, so two.dae.dae becomes two.dae. Each file is written just before its
// import, so the test also works where Crate.dae and Crate.DAE are the same file.
TEST_F(ColladaFiles, ModelIdDropsOnlyLowerCaseEnding) {
  struct Case {
    const char* file;
    const char* modelId;
  } cases[] = {{"Crate.dae", "Crate"}, {"Crate.DAE", "Crate.DAE"}, {"two.dae.dae", "two.dae"}};
  for (const Case& c : cases) {
    ModelPtr model(CreateModelData());
    ASSERT_TRUE(ImportCollada(model.get(), Write(c.file, Doc(""))));
    EXPECT_EQ(U8(model->modelId), c.modelId);
    // An import that succeeds gives the model one animation, even with an empty body.
    EXPECT_EQ(GrowArrayCount(model->animations), 1);
  }
}

TEST_F(ColladaFiles, BackslashPathsOpenAndSplit) {
  std::u16string path = Write("Back.dae", Doc(""));
  for (char16_t& c : path) {
    if (c == u'/') c = u'\\';
  }
  ModelPtr model(CreateModelData());
  ASSERT_TRUE(ImportCollada(model.get(), path));
  EXPECT_EQ(U8(model->modelId), "Back");
  // "Back.dae" has 8 characters, so the prefix is the directory with its last separator, still
  // written with backslashes.
  EXPECT_EQ(model->directory.View(), path.substr(0, path.size() - 8));
}

TEST_F(ColladaFiles, MissingOrMalformedDocumentKeepsOnlyDirectory) {
  // The first path is never written; the second file exists but its elements are not closed.
  for (std::u16string path : {Utf8ToUtf16((dir_ / "absent.dae").string()), Write("bad.dae", "<COLLADA><unclosed>")}) {
    ModelPtr model(CreateModelData());
    WarningSink warnings;
    EXPECT_FALSE(ImportCollada(model.get(), path, &warnings));
    // The directory is filled in even when loading fails, whereas the model id and the animation
    // appear only on success.
    EXPECT_FALSE(model->directory.Empty());
    EXPECT_TRUE(model->modelId.Empty());
    EXPECT_EQ(GrowArrayCount(model->animations), 0);
    EXPECT_EQ(warnings.Messages().size(), 1u);
  }
}

TEST_F(ColladaFiles, Utf16DocumentsLoad) {
  // The middle pieces are ordinary literals because a raw string would not process the \x escapes.
  // The bytes E6 9C A8 are the UTF-8 form of U+6728.
  std::string utf8 = R"(<?xml version="1.0" encoding="UTF-16"?><COLLADA><library_images>)"
                     "<image id=\"\xE6\x9C\xA8\"><init_from>\xE6\x9C\xA8.png</init_from></image>"
                     "</library_images></COLLADA>";
  std::u16string text = Utf8ToUtf16(utf8);
  // FF FE is the little-endian byte order mark, so the loop must write the low byte first: U+6728
  // becomes 28 67.
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  ModelPtr model(CreateModelData());
  ASSERT_TRUE(ImportCollada(model.get(), Write("wide.dae", bytes)));
  ASSERT_EQ(GrowArrayCount(model->textures), 1);
  EXPECT_EQ(At<ModelTexture>(model->textures, 0)->id.View(), u"\u6728");
  EXPECT_EQ(At<ModelTexture>(model->textures, 0)->name.View(), u"\u6728.png");
}

TEST(ColladaDocument, EntitiesAndDoctypeAreNotExpanded) {
  WarningSink warnings;
  ModelPtr model = ImportText(R"(<?xml version="1.0"?>
<!DOCTYPE COLLADA [ <!ENTITY big "AAAAAAAAAAAAAAAAAAAA"> <!ENTITY ext SYSTEM "file:///etc/passwd"> ]>
<COLLADA><library_images><image id="i"><init_from>&ext;&big;&amp;x</init_from></image></library_images></COLLADA>)",
                              &warnings);
  ASSERT_EQ(GrowArrayCount(model->textures), 1);
  std::string name = U8(At<ModelTexture>(model->textures, 0)->name);
  // Reading the external entity would bring in account lines starting with "root:", and expanding
  // the internal one would leave a run of A in the name.
  EXPECT_EQ(name.find("root:"), std::string::npos);
  EXPECT_EQ(name.find("AAAA"), std::string::npos);
}

}  // namespace
