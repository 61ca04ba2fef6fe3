// Skins, scene nodes and animations of the COLLADA import, and the order they are read in.
#include <gtest/gtest.h>

#include "tests/collada/ColladaTestUtil.h"

namespace {

// A mesh of `positions` position tuples, skinned by joints "root" and "arm".
std::string SkinnedDoc(int positions, std::string_view vertexWeights, std::string_view sceneAndAnimations,
                       std::string_view bindShape = "<bind_shape_matrix>1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>",
                       std::string_view weightValues = "0 1 0.5 0.25 0.000001 0.3") {
  // Every coordinate is zero, since the tests look at skins and not at shape. The number of values
  // equals the count attribute written below, so 3 positions give 9 zeros. The triangle names
  // positions 0 to 2, so `positions` must be at least 3.
  std::string values;
  for (int i = 0; i < positions * 3; ++i) values += "0 ";
  return Doc(R"(<library_geometries><geometry id="body"><mesh>
  <source id="body-pos"><float_array count=")" + std::to_string(positions * 3) + "\">" + values + R"(</float_array>
    <technique_common><accessor stride="3"/></technique_common></source>
  <vertices id="body-vtx"><input semantic="POSITION" source="#body-pos"/></vertices>
  <triangles count="1"><input semantic="VERTEX" source="#body-vtx" offset="0"/><p>0 1 2</p></triangles>
</mesh></geometry></library_geometries>
<library_controllers><controller id="ctl"><skin source="#body">)" + std::string(bindShape) + R"(
  <source id="joints"><Name_array count="2">root arm</Name_array></source>
  <source id="binds"><float_array count="32">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1  2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1</float_array></source>
  <source id="weights"><float_array count="6">)" + std::string(weightValues) + R"(</float_array></source>
  <joints><input semantic="JOINT" source="#joints"/><input semantic="INV_BIND_MATRIX" source="#binds"/></joints>
  )" + std::string(vertexWeights) + R"(
</skin></controller></library_controllers>)" + std::string(sceneAndAnimations));
}

// Two nodes match skin joints through their sid. "Armature", "Camera" and the node with id "arm"
// have no sid and serve as the counter-examples. The root matrix is short by its last row, and the
// arm's matrix carries the sid "other", so its nines would show up at once if it were read.
const char* kScene = R"(<library_visual_scenes><visual_scene id="s">
  <node id="Armature" type="NODE">
    <node id="Armature_root" sid="root" type="JOINT"><matrix sid="transform">1 0 0 1 0 1 0 2 0 0 1 3</matrix>
      <node id="Armature_arm" sid="arm" type="JOINT"><matrix sid="other">9 9 9 9 9 9 9 9 9 9 9 9 9 9 9 9</matrix></node>
      <node id="arm" type="JOINT"/>
    </node>
  </node>
  <node id="Camera" type="NODE"/>
</visual_scene></library_visual_scenes>)";

// The three libraries stand in the document in the order they depend on each other: the skin makes
// the bones by joint name, the scene finds them by sid and gives them their ids, and the channel
// then finds its bone by that id.
TEST(ColladaSkins, SkinsThenSceneThenAnimationsShareOneBone) {
  ModelPtr model = ImportText(SkinnedDoc(3, R"(<vertex_weights count="3">
    <input semantic="JOINT" source="#joints" offset="0"/><input semantic="WEIGHT" source="#weights" offset="1"/>
    <vcount>1 2 0</vcount><v>0 1  1 2 0 3</v></vertex_weights>)",
                                         std::string(kScene) + R"(<library_animations>
  <animation id="a"><source id="t"><float_array count="2">0 1</float_array></source>
    <source id="m"><float_array count="32">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 2</float_array></source>
    <sampler id="smp"><input semantic="INPUT" source="#t"/><input semantic="OUTPUT" source="#m"/></sampler>
    <channel source="#smp" target="Armature_arm/transform"/></animation>
</library_animations>)"));
  // Only the two skin joints count here, although the scene has five nodes. The bones of the other
  // three nodes are reached through the hierarchy alone.
  ASSERT_EQ(GrowArrayCount(model->boneArray), 2);
  ModelBone* root = At<ModelBone>(model->boneArray, 0);
  ModelBone* arm = At<ModelBone>(model->boneArray, 1);
  EXPECT_EQ(U8(root->name), "root");
  EXPECT_EQ(U8(root->id), "Armature_root");  // set by the scene through the sid
  // Nodes of type JOINT get 2; the nodes of type NODE checked further down get 1.
  EXPECT_EQ(root->type, 2);
  // The second matrix of "binds" has 2 on its diagonal, and "arm" is the second joint name.
  EXPECT_FLOAT_EQ(arm->invBindMatrix.m[0], 2.0f);
  // Twelve numbers leave the last row 0 0 0 0; a matrix of another sid is not read.
  EXPECT_FLOAT_EQ(root->jointMatrix.m[3], 1.0f);
  EXPECT_FLOAT_EQ(root->jointMatrix.m[15], 0.0f);
  // The arm keeps an identity matrix here, not the nines of the "other" matrix.
  EXPECT_FLOAT_EQ(arm->jointMatrix.m[0], 1.0f);
  EXPECT_FLOAT_EQ(arm->jointMatrix.m[1], 0.0f);

  // One root for each top-level node, in document order: "Armature", then "Camera".
  ASSERT_EQ(GrowArrayCount(model->rootBones), 2);
  ModelBone* armature = At<ModelBone>(model->rootBones, 0);
  EXPECT_EQ(armature->type, 1);
  EXPECT_EQ(At<ModelBone>(model->rootBones, 1)->type, 1);
  ASSERT_EQ(GrowArrayCount(armature->children), 1);
  // The same pointer is expected, not an equal copy: the scene links the bones the skin made, so a
  // change to a joint is seen from both lists.
  EXPECT_EQ(At<ModelBone>(armature->children, 0), root);
  ASSERT_EQ(GrowArrayCount(root->children), 2);
  EXPECT_EQ(At<ModelBone>(root->children, 0), arm);
  // A node without sid whose id is a joint name gets a bone of its own.
  EXPECT_NE(At<ModelBone>(root->children, 1), arm);
  // A bone's name comes from the skin's joint list, so a bone made for a scene node alone has an
  // id but no name.
  EXPECT_TRUE(At<ModelBone>(root->children, 1)->name.Empty());

  const ModelGeometry* body = At<ModelGeometry>(model->geometries, 0);
  // The 5 is the fourth number of the text and lands in m[3], so matrices keep the order in which
  // the document writes them.
  EXPECT_FLOAT_EQ(body->bindShapeMatrix.m[3], 5.0f);
  ASSERT_EQ(body->weightsSize, 3);
  // Vertex 0 has one pair, "0 1": joint 0 with weight index 1, which is the value 1. Bone indices
  // are stored as floats, and small whole numbers compare exactly.
  EXPECT_EQ(body->weights[0].slots[0].boneIndex, 0.0f);
  EXPECT_FLOAT_EQ(body->weights[0].slots[0].weight, 1.0f);
  // Vertex 1 names joint 1 at 0.5 and joint 0 at 0.25: heaviest first.
  EXPECT_EQ(body->weights[1].slots[0].boneIndex, 1.0f);
  EXPECT_FLOAT_EQ(body->weights[1].slots[0].weight, 0.5f);
  EXPECT_EQ(body->weights[1].slots[1].boneIndex, 0.0f);
  EXPECT_FLOAT_EQ(body->weights[1].slots[1].weight, 0.25f);
  // A vcount of 0 still leaves a row for the vertex, with zero weight in its first slot.
  EXPECT_EQ(body->weights[2].slots[0].weight, 0.0f);

  // The document's animations are gathered as channels of a single model animation. Its id is
  // generated and does not come from the document's "a".
  ASSERT_EQ(GrowArrayCount(model->animations), 1);
  const ModelAnimation* animation = At<ModelAnimation>(model->animations, 0);
  EXPECT_EQ(U8(animation->id), "ColladaAnim_001");
  ASSERT_EQ(GrowArrayCount(animation->channels), 1);
  const AnimationChannel* channel = At<AnimationChannel>(animation->channels, 0);
  // The target is cut at the slash: "Armature_arm/transform" leaves the node id.
  EXPECT_EQ(U8(channel->target), "Armature_arm");
  // The target matches the id the scene gave this bone, not its joint name "arm", so the link
  // depends on the scene being read before the animations.
  EXPECT_EQ(channel->bone, arm);
  EXPECT_EQ(GrowArrayCount(channel->keyTimes), 2);
  ASSERT_EQ(GrowArrayCount(channel->poses), 2);
  // The 32 output values make two poses of 16. The last value of the second pose is the 2 that
  // ends the text.
  EXPECT_FLOAT_EQ(GrowArrayGet<Matrix16>(channel->poses, 1)->m[15], 2.0f);
}

// A row has eight slots. Vertex 0 overfills them, vertex 1 tests the order of equal weights, and
// vertex 2 tests weights too small to count.
TEST(ColladaSkins, RowsKeepTheEightHeaviestInfluences) {
  // Eleven influences of rising weight, then two equal ones, then zero and tiny weights.
  std::string weights;
  // These take weight indices 0 to 10, with values 0.01 to 0.11. The three added next are index 11
  // (0.5), 12 (zero) and 13 (0.000001).
  for (int i = 1; i <= 11; ++i) weights += std::to_string(i / 100.0) + " ";
  weights += "0.5 0 0.000001";
  std::string v;
  // All eleven influences name joint 1. They are expected in separate slots, so repeated joints
  // are not summed into one weight.
  for (int i = 0; i < 11; ++i) v += "1 " + std::to_string(i) + " ";
  // Vertex 1 gives joints 0 and 1 the same weight index 11. Vertex 2 uses indices 12 and 13, the
  // zero and the tiny weight.
  v += "0 11 1 11  0 12 1 13";
  std::string doc = SkinnedDoc(3, R"(<vertex_weights count="3">
    <input semantic="JOINT" source="#joints" offset="0"/><input semantic="WEIGHT" source="#weights" offset="1"/>
    <vcount>11 2 2</vcount><v>)" + v + "</v></vertex_weights>",
                               "", "", weights);
  // SkinnedDoc caps the weight source at six values; give it fourteen.
  doc.replace(doc.find("count=\"6\""), 9, "count=\"14\"");
  ModelPtr model = ImportText(doc);
  const ModelGeometry* body = At<ModelGeometry>(model->geometries, 0);
  ASSERT_EQ(body->weightsSize, 3);
  // Slot 0 holds 0.11 and slot 7 holds 0.04. The influences 0.01 to 0.03 come first in the
  // document, so keeping the first eight instead of the heaviest would fail here.
  for (int s = 0; s < 8; ++s) EXPECT_FLOAT_EQ(body->weights[0].slots[s].weight, (11 - s) / 100.0f) << s;
  EXPECT_FLOAT_EQ(body->weights[1].slots[0].weight, 0.5f);
  EXPECT_EQ(body->weights[1].slots[0].boneIndex, 0.0f);  // of two equal weights the first leads
  EXPECT_EQ(body->weights[1].slots[1].boneIndex, 1.0f);
  // The weight 0.000001 is dropped just like the zero, so the whole row stays empty.
  for (int s = 0; s < 8; ++s) EXPECT_EQ(body->weights[2].slots[s].weight, 0.0f);
}

// The index text holds four pairs. Row 0 takes three of them: (7, 1) and (0, 40) point nowhere,
// and (1, 1) stays. Row 1 asks for 99 pairs but finds only (0, 1). Rows 2 and 3 have no vcount at
// all.
TEST(ColladaSkins, DamagedInfluencesAreDroppedAndRowsCoverEveryPosition) {
  WarningSink warnings;
  // count says 2 rows for 4 positions; joint 7 and weight index 40 point nowhere.
  ModelPtr model = ImportText(SkinnedDoc(4, R"(<vertex_weights count="2">
    <input semantic="JOINT" source="#joints" offset="0"/><input semantic="WEIGHT" source="#weights" offset="1"/>
    <vcount>3 99</vcount><v>7 1 0 40 1 1 0 1</v></vertex_weights>)",
                                         ""),
                              &warnings);
  const ModelGeometry* body = At<ModelGeometry>(model->geometries, 0);
  // The rows follow the geometry's 4 positions and not the count of 2, so a lookup by position
  // index stays inside the array.
  ASSERT_EQ(body->weightsSize, 4);
  // The surviving third pair moves up to slot 0; dropped influences leave no gap before it.
  EXPECT_EQ(body->weights[0].slots[0].boneIndex, 1.0f);
  EXPECT_EQ(body->weights[0].slots[1].weight, 0.0f);
  EXPECT_EQ(body->weights[1].slots[0].boneIndex, 0.0f);
  // Only a lower bound, so that further warnings about the same document do not break the test.
  EXPECT_GE(warnings.Messages().size(), 3u);
}

// No case may add bones, but the cases stop at different points. The bind-shape matrix is expected
// even when the weights are missing or lack a count, and an empty vcount still leaves a weights
// array without any bones.
TEST(ColladaSkins, SkinsThatCannotBeReadCreateNothing) {
  const char* weights = R"(<vertex_weights count="3"><input semantic="WEIGHT" source="#weights" offset="1"/>
    <vcount>1 1 1</vcount><v>0 1 1 1 0 1</v></vertex_weights>)";
  struct Case {
    std::string doc;
    int64_t bones;
    bool weights;
    float bindShape;
  } cases[] = {
      {SkinnedDoc(3, weights, "", "<bind_shape_matrix></bind_shape_matrix>"), 0, false, 0},
      {SkinnedDoc(3, weights, "", ""), 2, true, 0},
      {SkinnedDoc(3, "<vertex_weights><vcount>1</vcount></vertex_weights>", ""), 0, false, 5},
      {SkinnedDoc(3, R"(<vertex_weights count="3"><vcount></vcount></vertex_weights>)", ""), 0, true, 5},
      {SkinnedDoc(3, "", ""), 0, false, 5},
  };
  // The closing quote in the search text matters: it skips "#body-pos" and "#body-vtx" and hits
  // only the skin's source. The skin then names a geometry that does not exist, so the bones and
  // weights given for this case in the table are replaced below.
  cases[1].doc.replace(cases[1].doc.find("#body\""), 6, "#nobody\"");
  cases[1].bones = 0;
  cases[1].weights = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.doc.substr(c.doc.find("<skin")));
    WarningSink warnings;
    ModelPtr model = ImportText(c.doc, &warnings);
    const ModelGeometry* body = At<ModelGeometry>(model->geometries, 0);
    EXPECT_EQ(GrowArrayCount(model->boneArray), c.bones);
    // This checks only whether the array exists. It is separate from the bone count because the
    // case with an empty vcount has the one without the other.
    EXPECT_EQ(body->weights != nullptr, c.weights);
    EXPECT_FLOAT_EQ(body->bindShapeMatrix.m[3], c.bindShape);
  }
}

TEST(ColladaSkins, InverseBindMatricesFollowJointPositions) {
  // A second controller names "arm" again and a new "hand": "hand" takes its own (second) matrix.
  std::string doc = SkinnedDoc(3, R"(<vertex_weights count="3"><input semantic="WEIGHT" source="#weights" offset="1"/>
    <vcount>1 1 1</vcount><v>0 1 1 1 0 1</v></vertex_weights>)",
                               "");
  // The 13 is the length of "</controller>", so the copy includes its closing tag.
  std::string second = doc.substr(doc.find("<controller"), doc.find("</controller>") + 13 - doc.find("<controller"));
  second.replace(second.find("root arm"), 8, "arm hand");
  second.replace(second.find("#binds"), 6, "#nothing");
  // The third controller is copied after the second was edited, so its replacements look for "arm
  // hand" and "#nothing", not for the first controller's text.
  std::string third = second;
  third.replace(third.find("arm hand"), 8, "arm wrist");
  third.replace(third.find("#nothing"), 8, "#binds");
  doc.insert(doc.find("</library_controllers>"), second + third);
  ModelPtr model = ImportText(doc);
  // Six joint names are listed but only four differ: root, arm, hand, wrist. A name seen before
  // reuses its bone.
  ASSERT_EQ(GrowArrayCount(model->boneArray), 4);
  EXPECT_EQ(U8(At<ModelBone>(model->boneArray, 2)->name), "hand");
  EXPECT_FLOAT_EQ(At<ModelBone>(model->boneArray, 2)->invBindMatrix.m[0], 1.0f);  // no list: identity
  EXPECT_EQ(U8(At<ModelBone>(model->boneArray, 3)->name), "wrist");
  // "wrist" is the fourth bone of the model but the second joint of its own controller, so it
  // takes the second matrix of "binds". Indexing by the model's bone number would look for a
  // fourth matrix where there are two.
  EXPECT_FLOAT_EQ(At<ModelBone>(model->boneArray, 3)->invBindMatrix.m[0], 2.0f);
}

TEST(ColladaScene, AJointTakesOnePlaceInTheHierarchy) {
  // "arm" is named three times and "root" twice, once inside itself: each joint keeps the place of
  // its first node, later nodes still set its id, and the hierarchy stays a tree.
  WarningSink warnings;
  ModelPtr model = ImportText(SkinnedDoc(3, R"(<vertex_weights count="3"><vcount>1 1 1</vcount><v>0 0 0 0 0 0</v></vertex_weights>)",
                                         R"(<library_visual_scenes><visual_scene>
  <node sid="root"><node sid="arm" id="first"/><node sid="arm" id="second"><node sid="root"/><node id="leaf"/></node></node>
  <node sid="arm" id="third"><node sid="arm"/></node>
</visual_scene></library_visual_scenes>)"),
                              &warnings);
  ModelBone* root = At<ModelBone>(model->boneArray, 0);
  ModelBone* arm = At<ModelBone>(model->boneArray, 1);
  // The top-level "arm" node adds no second root, because the bone already hangs under "root".
  ASSERT_EQ(GrowArrayCount(model->rootBones), 1);
  EXPECT_EQ(At<ModelBone>(model->rootBones, 0), root);
  ASSERT_EQ(GrowArrayCount(root->children), 1);
  EXPECT_EQ(At<ModelBone>(root->children, 0), arm);
  // The last id given to the joint stands. The node nested in "third" repeats the sid without an
  // id and does not leave it blank.
  EXPECT_EQ(U8(arm->id), "third");
  ASSERT_EQ(GrowArrayCount(arm->children), 1);  // the leaf of the second "arm" node
  EXPECT_EQ(U8(At<ModelBone>(arm->children, 0)->id), "leaf");
  // Each comparison adds 0 or 1, so this counts the messages that contain the phrase. The first
  // tree repeats both "arm" and "root" and still gives one message.
  int repeated = 0;
  for (const std::string& message : warnings.Messages()) repeated += message.find("already in the hierarchy") != std::string::npos;
  EXPECT_EQ(repeated, 2);  // one per scene tree
}

// The 5000 nodes lie one inside the other. The bound keeps the depth of the hierarchy independent
// of the file, which matters to code that recurses through children.
TEST(ColladaScene, DeepNestingIsBounded) {
  std::string nodes;
  for (int i = 0; i < 5000; ++i) nodes += "<node>";
  for (int i = 0; i < 5000; ++i) nodes += "</node>";
  WarningSink warnings;
  ModelPtr model = ImportText(Doc("<library_visual_scenes><visual_scene>" + nodes + "</visual_scene></library_visual_scenes>"),
                              &warnings);
  int depth = 0;
  // The walk follows first children and ends when a bone has none, where At gives null.
  for (ModelBone* bone = At<ModelBone>(model->rootBones, 0); bone != nullptr; bone = At<ModelBone>(bone->children, 0)) ++depth;
  EXPECT_EQ(depth, 1000);
  // The cut is reported once, not once for each of the 4000 nodes below it.
  EXPECT_EQ(warnings.Messages().size(), 1u);
}

// Builds one animation whose source and sampler ids start with `id`, so several fit in one
// document. `values` counts single numbers, not poses: 48 are three poses of 16. `extra` follows
// the channel, so a channel passed there is the second one.
std::string Animation(std::string_view id, std::string_view target, int keys, int values, std::string_view extra = "") {
  std::string times;
  std::string poses;
  for (int i = 0; i < keys; ++i) times += std::to_string(i) + " ";
  for (int i = 0; i < values; ++i) poses += "1 ";
  std::string s(id);
  return "<animation id=\"" + s + "\"><source id=\"" + s + "-t\"><float_array count=\"" + std::to_string(keys) + "\">" + times +
         "</float_array></source><source id=\"" + s + "-m\"><float_array count=\"" + std::to_string(values) + "\">" + poses +
         "</float_array></source><sampler id=\"" + s + "-s\"><input semantic=\"INPUT\" source=\"#" + s +
         "-t\"/><input semantic=\"OUTPUT\" source=\"#" + s + "-m\"/></sampler><channel source=\"#" + s + "-s\" target=\"" +
         std::string(target) + "\"/>" + std::string(extra) + "</animation>";
}

// Keys and poses are counted independently: 17 values give one whole pose beside two keys. In the
// nested case, neither the outer animation's own channel nor the later sibling "c" is expected.
TEST(ColladaAnimations, ChannelsByTheRules) {
  struct Case {
    const char* name;
    std::string library;
    std::vector<std::pair<int64_t, int64_t>> channels;  // keys, poses
  } cases[] = {
      {"none", "", {}},
      {"flat", "<library_animations>" + Animation("a", "n/transform", 3, 48) + Animation("b", "m", 2, 17) + "</library_animations>",
       {{3, 3}, {2, 1}}},
      {"nested", "<library_animations><animation id=\"outer\">" + Animation("a", "n", 1, 16) + Animation("b", "m", 2, 32) +
                     "<channel source=\"#x\" target=\"y\"/></animation>" + Animation("c", "o", 3, 48) + "</library_animations>",
       {{1, 1}, {2, 2}}},
      {"second channel ignored", "<library_animations>" + Animation("a", "n", 2, 32, "<channel source=\"#zz\" target=\"q\"/>") +
                                     "</library_animations>",
       {{2, 2}}},
      {"output source elsewhere", "<library_animations><animation><sampler id=\"s\"><input semantic=\"INPUT\" source=\"#a-t\"/>"
                                  "<input semantic=\"OUTPUT\" source=\"#a-m\"/></sampler><channel source=\"#s\" target=\"n\"/>"
                                  "</animation>" + Animation("a", "n", 1, 16) + "</library_animations>",
       {{1, 1}}},
      {"channel without target", "<library_animations><animation><channel source=\"#s\"/></animation></library_animations>", {}},
      {"key count beyond text", "<library_animations>" + Animation("a", "n", 2, 16) + "</library_animations>", {{2, 1}}},
  };
  // The first count of 2 belongs to the key times. The huge count must not decide how many keys
  // are read, as the text still holds two. The index 6 is the last table entry, so cases added
  // before it shift it.
  cases[6].library.replace(cases[6].library.find("count=\"2\""), 9, "count=\"999999999\"");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelPtr model = ImportText(Doc(c.library));
    // One model animation is expected even when the document has no animation library; it then has
    // no channels.
    ASSERT_EQ(GrowArrayCount(model->animations), 1);
    const ModelAnimation* animation = At<ModelAnimation>(model->animations, 0);
    ASSERT_EQ(GrowArrayCount(animation->channels), static_cast<int64_t>(c.channels.size()));
    for (std::size_t i = 0; i < c.channels.size(); ++i) {
      const AnimationChannel* channel = At<AnimationChannel>(animation->channels, static_cast<int64_t>(i));
      EXPECT_EQ(GrowArrayCount(channel->keyTimes), c.channels[i].first);
      EXPECT_EQ(GrowArrayCount(channel->poses), c.channels[i].second);
      // These documents have neither skins nor scenes, so no target can find a bone. The channels
      // are kept all the same.
      EXPECT_EQ(channel->bone, nullptr);
    }
  }
}

}  // namespace
