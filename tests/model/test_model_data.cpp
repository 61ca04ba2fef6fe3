/*
 * Builds model records by hand and checks their defaults, lookups and release. Collections hold
 * pointers to records, and an appended record belongs to the model tree, so one ReleaseModelData
 * call at the end frees them together. Bones are the exception to single ownership, since the bone
 * array and the hierarchy may hold the same one.
 */
#include <gtest/gtest.h>

#include "model/ModelData.h"

namespace {

TEST(ModelData, CreatedEmptyAndReleasedAtOnce) {
  ModelData* model = CreateModelData();
  for (GrowArray* collection : {model->geometries, model->materials, model->textures,
                                model->rootBones, model->boneArray, model->animations}) {
    ASSERT_NE(nullptr, collection);
    EXPECT_EQ(0, collection->count);
    // Eight bytes is the size of one record pointer on a 64-bit build.
    EXPECT_EQ(8, collection->elementSize);
  }
  EXPECT_TRUE(model->modelId.Empty());
  ReleaseModelData(model);
  ReleaseModelData(nullptr);
}

// Run under ASan: a bone held by boneArray and the hierarchy is freed once, a bone only in the
// hierarchy is freed too, and nothing leaks.
TEST(ModelData, ReleaseFreesSharedBonesOnce) {
  ModelData* model = CreateModelData();
  ModelBone* root = CreateModelBone();
  ModelBone* shared = CreateModelBone();
  ModelBone* hierarchyOnly = CreateModelBone();
  AppendRecord(model->boneArray, root);
  AppendRecord(model->boneArray, shared);
  AppendRecord(model->rootBones, root);
  AppendRecord(root->children, shared);
  AppendRecord(shared->children, hierarchyOnly);
  // A deep chain below the hierarchy-only bone: the release walks it without recursion.
  ModelBone* parent = hierarchyOnly;
  for (int i = 0; i < 20000; ++i) {
    ModelBone* child = CreateModelBone();
    AppendRecord(parent->children, child);
    parent = child;
  }
  ModelAnimation* animation = CreateModelAnimation();
  AnimationChannel* channel = CreateAnimationChannel();
  // The channel only refers to the bone, which boneArray already holds; freeing it through this
  // pointer as well would be a double free.
  channel->bone = shared;
  AppendRecord(animation->channels, channel);
  AppendRecord(model->animations, animation);
  ReleaseModelData(model);
}

TEST(ModelData, GeometryRecordsAndLookups) {
  ModelData* model = CreateModelData();
  ModelGeometry* geometry = CreateModelGeometry();
  EXPECT_EQ(0, geometry->weightsSize);
  EXPECT_EQ(nullptr, geometry->weights);
  // i % 5 == 0 picks elements 0, 5, 10 and 15, the diagonal of the identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(i % 5 == 0 ? 1.0f : 0.0f, geometry->bindShapeMatrix.m[i]);
  FloatArray* first = CreateFloatArray();
  first->id.Assign(u"pos");
  first->tuples = GrowArrayCreate(4);  // width 1: no tuples, still found by id
  FloatArray* second = CreateFloatArray();
  second->id.Assign(u"pos");
  AppendRecord(geometry->floatArrays, first);
  AppendRecord(geometry->floatArrays, second);
  AppendRecord(model->geometries, geometry);
  // Of two arrays with the same id the first appended is found, and the comparison is
  // case-sensitive.
  EXPECT_EQ(first, FindFloatArray(geometry, u"pos"));
  EXPECT_EQ(nullptr, FindFloatArray(geometry, u"Pos"));

  PolygonData* polygons = CreatePolygonData();
  EXPECT_EQ(0, PolygonStride(polygons));
  polygons->normalOffset = 1;
  polygons->texOffset = 2;
  // The stride is the largest offset plus one: 2 + 1 = 3 here, and 0 above while no offset is set.
  EXPECT_EQ(3, PolygonStride(polygons));
  AppendRecord(geometry->polygons, polygons);

  ModelMaterial* material = CreateModelMaterial();
  material->name.Assign(u"mat");
  AppendRecord(model->materials, material);
  ModelTexture* texture = CreateModelTexture();
  texture->id.Assign(u"tex");
  AppendRecord(model->textures, texture);
  EXPECT_EQ(material, FindMaterial(model, u"mat"));
  EXPECT_EQ(texture, FindTexture(model, u"tex"));
  // Materials and textures are searched separately, so a material's name finds no texture.
  EXPECT_EQ(nullptr, FindTexture(model, u"mat"));

  ModelBone* bone = CreateModelBone();
  bone->name.Assign(u"n");
  bone->id.Assign(u"i");
  AppendRecord(model->boneArray, bone);
  EXPECT_EQ(bone, FindBoneByName(model, u"n"));
  EXPECT_EQ(bone, FindBoneById(model, u"i"));
  // Names and ids are separate keys too.
  EXPECT_EQ(nullptr, FindBoneById(model, u"n"));
  ReleaseModelData(model);
}

}  // namespace
