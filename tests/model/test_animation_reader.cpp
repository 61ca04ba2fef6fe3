#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "model/AnimationReader.h"
#include "platform/TextEncoding.h"

namespace {

struct ModelDeleter {
  void operator()(ModelData* model) const { ReleaseModelData(model); }
};
using ModelPtr = std::unique_ptr<ModelData, ModelDeleter>;

// A loaded model with two skinning bones whose ids are "hip" and "knee".
ModelPtr SkinnedModel() {
  ModelPtr model(CreateModelData());
  model->modelId.Assign(u"walker");
  for (const char16_t* id : {u"hip", u"knee"}) {
    ModelBone* bone = CreateModelBone();
    bone->id.Assign(id);
    bone->name.Assign(std::u16string(u"name_") + id);
    AppendRecord(model->boneArray, bone);
  }
  return model;
}

ModelAnimation* Last(const ModelData* model) {
  return RecordAt<ModelAnimation>(model->animations, model->animations->count - 1);
}

AnimationChannel* Channel(const ModelAnimation* animation, int64_t i) {
  return RecordAt<AnimationChannel>(animation->channels, i);
}

const char kWalk[] = R"(TARGET_MODEL_ID
walker
ANIMATION_ID
walk trailing
ANIMATION_BEGIN
TARGET hip
KEY_TIME
0 0.5  1.0
POSE_MATRIX
1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1
1 0 0 0 0 1 0 0 0 0 1 0 0 0 2 1
2 0 0 0
<POSE_MATRIX_END>
ANIMATION_END
ANIMATION_BEGIN
[TARGET] name_knee
ANIMATION_END
)";

TEST(AnimationReader, ReadsChannelsKeysAndPoses) {
  ModelPtr model = SkinnedModel();
  ASSERT_TRUE(ReadAnimationText(model.get(), kWalk));
  ASSERT_EQ(1, model->animations->count);
  ModelAnimation* animation = Last(model.get());
  EXPECT_EQ(u"walk", animation->id.View());
  ASSERT_EQ(2, animation->channels->count);
  AnimationChannel* hip = Channel(animation, 0);
  EXPECT_EQ(u"hip", hip->target.View());
  EXPECT_EQ(RecordAt<ModelBone>(model->boneArray, 0), hip->bone);
  ASSERT_EQ(3, hip->keyTimes->count);
  EXPECT_EQ(0.5f, *GrowArrayGet<float>(hip->keyTimes, 1));
  ASSERT_EQ(3, hip->poses->count);  // counts of keys and poses are not checked against each other
  EXPECT_EQ(2.0f, GrowArrayGet<Matrix16>(hip->poses, 1)->m[14]);
  const Matrix16* shortPose = GrowArrayGet<Matrix16>(hip->poses, 2);
  EXPECT_EQ(2.0f, shortPose->m[0]);
  EXPECT_EQ(0.0f, shortPose->m[15]);  // missing numbers read as 0
  // Bones are found by id, not by name.
  AnimationChannel* knee = Channel(animation, 1);
  EXPECT_EQ(u"name_knee", knee->target.View());
  EXPECT_EQ(nullptr, knee->bone);
}

struct AnimationCase {
  const char* name;
  const char* text;
  bool result;
  int64_t animations;  // entries in the model afterwards
  int64_t channels;    // of the last animation when one was added
};

const AnimationCase kCases[] = {
    {"only the two ids", "ANIMATION_ID\nidle\nTARGET_MODEL_ID\nwalker\n", true, 1, 0},
    {"another model", "ANIMATION_BEGIN\nANIMATION_END\nTARGET_MODEL_ID\nrunner\n", false, 0, 0},
    {"the model id line splits at spaces only", "TARGET_MODEL_ID\n[walker]\n", false, 0, 0},
    {"no target model id is accepted", "ANIMATION_BEGIN\nANIMATION_END\n", true, 1, 1},
    {"ends inside a pose list",
     "ANIMATION_BEGIN\nTARGET hip\nANIMATION_END\nANIMATION_BEGIN\nTARGET knee\nPOSE_MATRIX\n1 2 3\n",
     true, 1, 1},
    {"channel tags without a channel", "TARGET hip\nKEY_TIME\n1 2\nPOSE_MATRIX\nANIMATION_END\n", true, 1, 0},
    {"a channel ends once however many end tags follow",
     "ANIMATION_BEGIN\nANIMATION_END\nANIMATION_END\nANIMATION_END\n", true, 1, 1},
    {"a channel begun again is replaced", "ANIMATION_BEGIN\nKEY_TIME\n1\nANIMATION_BEGIN\nANIMATION_END\n",
     true, 1, 1},
    {"empty file", "", true, 1, 0},
};

TEST(AnimationReader, CasesOfTheTagTable) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ModelPtr model = SkinnedModel();
    EXPECT_EQ(c.result, ReadAnimationText(model.get(), c.text));
    ASSERT_EQ(c.animations, model->animations->count);
    if (c.animations > 0) {
      EXPECT_EQ(c.channels, Last(model.get())->channels->count);
    }
  }
}

TEST(AnimationReader, LinesAreSplitAndCutAsTheirTagsSay) {
  // Identifier lines and key times split at spaces only. A pose line is read with a buffer of
  // 1024: 1023 characters fit, but their line end is then left over and reads as an empty pose
  // line; one character more leaves the last number to a pose line of its own.
  struct PoseLine {
    std::size_t length;
    int64_t poses;
    float secondValue;
  };
  for (const PoseLine& c : {PoseLine{1022, 1, 2.0f}, PoseLine{1023, 2, 2.0f}, PoseLine{1024, 2, 0.0f}}) {
    SCOPED_TRACE(c.length);
    std::string text = "ANIMATION_ID\n[walk]\tx y\nANIMATION_BEGIN\nKEY_TIME\n1\t2 3\nPOSE_MATRIX\n1" +
                       std::string(c.length - 2, ' ') + "2\nPOSE_MATRIX_END\nANIMATION_END\n";
    ModelPtr model = SkinnedModel();
    ASSERT_TRUE(ReadAnimationText(model.get(), text));
    EXPECT_EQ(u"[walk]\tx", Last(model.get())->id.View());
    AnimationChannel* channel = Channel(Last(model.get()), 0);
    ASSERT_NE(nullptr, channel);
    ASSERT_EQ(2, channel->keyTimes->count);
    EXPECT_EQ(3.0f, *GrowArrayGet<float>(channel->keyTimes, 1));
    ASSERT_EQ(c.poses, channel->poses->count);
    EXPECT_EQ(c.secondValue, GrowArrayGet<Matrix16>(channel->poses, 0)->m[1]);
  }
}

TEST(AnimationReader, TwoFilesGiveTwoAnimationsInCallOrder) {
  auto dir = std::filesystem::temp_directory_path() / ("mg_animation_reader_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const char* names[] = {"walk.ani", "stand.ani"};
  for (const char* name : names) {
    std::FILE* out = std::fopen((dir / name).string().c_str(), "wb");
    ASSERT_NE(nullptr, out);
    std::string text = std::string("TARGET_MODEL_ID\r\nwalker\r\nANIMATION_ID\r\n") + name + "\r\n";
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }
  ModelPtr model = SkinnedModel();
  for (const char* name : names) {
    EXPECT_TRUE(ReadAnimationFile(model.get(), Utf8ToUtf16((dir / name).string())));
  }
  EXPECT_FALSE(ReadAnimationFile(model.get(), Utf8ToUtf16((dir / "missing.ani").string())));
  ASSERT_EQ(2, model->animations->count);
  EXPECT_EQ(u"walk.ani", RecordAt<ModelAnimation>(model->animations, 0)->id.View());
  EXPECT_EQ(u"stand.ani", RecordAt<ModelAnimation>(model->animations, 1)->id.View());
  std::filesystem::remove_all(dir);
}

TEST(AnimationReader, DamagedFilesStayBounded) {
  // A key-time line of 39999 characters, and a pose list of empty lines whose matrices would
  // outgrow the file many times over.
  std::string text = "ANIMATION_BEGIN\nKEY_TIME\n";
  for (int i = 0; i < 25000; ++i) text += "1 ";
  text += "\nPOSE_MATRIX\n" + std::string(2000000, '\n') + "POSE_MATRIX_END\nANIMATION_END\n";
  WarningSink warnings;
  ModelPtr model = SkinnedModel();
  ASSERT_TRUE(ReadAnimationText(model.get(), text, &warnings));
  AnimationChannel* channel = Channel(Last(model.get()), 0);
  ASSERT_NE(nullptr, channel);
  EXPECT_EQ(20000, channel->keyTimes->count);  // the line is read up to 39999 characters
  EXPECT_LT(channel->poses->count, 2000000);
  EXPECT_FALSE(warnings.Messages().empty());
}

}  // namespace
