// Tag lines are wide text of at most 1023 characters; the key-time line is narrow text of at most
// 39999 characters and pose lines narrow text of at most 1023. A channel belongs to the animation
// once its "ANIMATION_END" is read; one still open at the end of the file is dropped.
#include "model/AnimationReader.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "model/TextFileSupport.h"
#include "platform/LineReader.h"
#include "platform/Numbers.h"

using namespace textfile;

namespace {

constexpr std::size_t kTagLineBuffer = 1024;
constexpr std::size_t kKeyTimeLineBuffer = 40000;
constexpr std::size_t kPoseLineBuffer = 1024;
constexpr int kMatrixValues = 16;

// The model's bone array indexed by id, first match kept, so that a file of many "TARGET" lines
// costs one lookup each.
class BonesById {
 public:
  explicit BonesById(const ModelData* model) {
    for (int64_t i = 0; i < GrowArrayCount(model->boneArray); ++i) {
      ModelBone* bone = RecordAt<ModelBone>(model->boneArray, i);
      if (bone != nullptr) bones_.emplace(std::u16string(bone->id.View()), bone);
    }
  }
  ModelBone* Find(std::u16string_view id) const {
    auto found = bones_.find(std::u16string(id));
    return found == bones_.end() ? nullptr : found->second;
  }

 private:
  std::unordered_map<std::u16string, ModelBone*> bones_;
};

struct AnimationRead {
  ModelAnimation* animation = nullptr;
  AnimationChannel* channel = nullptr;  // the current channel
  bool channelAppended = false;         // the current channel already belongs to the animation

  void DropOpenChannel() {
    if (channel != nullptr && !channelAppended) ReleaseAnimationChannel(channel);
    channel = nullptr;
    channelAppended = false;
  }
};

// A token as a record would hold it (at most 1023 units), for exact comparisons with records.
Text1024 Text1024Of(std::u16string_view text) {
  Text1024 copy;
  copy.Assign(text);
  return copy;
}

bool FirstTokenOfNextLine(LineReader* lines, std::u16string_view* token) {
  LinePiece<char16_t> piece;
  if (!lines->ReadWide(kTagLineBuffer, &piece)) return false;
  Tokenizer<char16_t> tokens(piece.text, kSpaceOnly);
  if (!tokens.Next(token)) *token = {};
  return true;
}

void ReadKeyTimes(LineReader* lines, AnimationChannel* channel) {
  LinePiece<char> piece;
  if (!lines->ReadNarrow(kKeyTimeLineBuffer, &piece)) return;
  GrowArrayReserve(channel->keyTimes, MaxTokens(piece.text.size()));
  ForEachNumberToken(piece.text, [&](std::string_view token) {
    float time = CAtofFloat(token);
    GrowArrayAppend(channel->keyTimes, &time);
    return true;
  });
}

void ReadPoses(LineReader* lines, AnimationChannel* channel, RecordBudget* budget) {
  LinePiece<char> piece;
  while (lines->ReadNarrow(kPoseLineBuffer, &piece)) {
    std::string_view line = UpToNul(piece.text);
    Tokenizer<char> tokens(line, kTopLevel);
    std::string_view first;
    if (tokens.Next(&first) && first == "POSE_MATRIX_END") return;
    if (!budget->Take(sizeof(Matrix16), "pose matrices")) continue;
    Matrix16 pose;
    ReadFloats(line, pose.m, kMatrixValues);
    GrowArrayAppend(channel->poses, &pose);
  }
}

}  // namespace

bool ReadAnimationText(ModelData* model, std::string_view bytes, WarningSink* warnings) {
  LineReader lines(bytes);
  RecordBudget budget(bytes.size(), warnings);
  BonesById bones(model);
  AnimationRead read;
  read.animation = CreateModelAnimation();
  LinePiece<char16_t> piece;
  while (lines.ReadWide(kTagLineBuffer, &piece)) {
    TagLine tag = SplitTag(piece.text, kTopLevel);
    if (tag.tag == u"TARGET_MODEL_ID") {
      std::u16string_view target;
      if (!FirstTokenOfNextLine(&lines, &target)) continue;
      if (!model->modelId.Equals(Text1024Of(target).View())) {
        Warn(warnings, "animation is for the model \"" + ForMessage(target) + "\", not \"" +
                           ForMessage(model->modelId.View()) + "\"");
        read.DropOpenChannel();
        ReleaseAnimation(read.animation);
        return false;
      }
    } else if (tag.tag == u"ANIMATION_ID") {
      std::u16string_view id;
      if (FirstTokenOfNextLine(&lines, &id) && !id.empty()) read.animation->id.Assign(id);
    } else if (tag.tag == u"ANIMATION_BEGIN") {
      read.DropOpenChannel();
      if (!budget.Take(sizeof(AnimationChannel), "animation channels")) continue;
      read.channel = CreateAnimationChannel();
    } else if (read.channel == nullptr) {
      // The remaining tags act on the current channel.
    } else if (tag.tag == u"TARGET") {
      read.channel->target.Assign(tag.value);
      read.channel->bone = bones.Find(read.channel->target.View());
    } else if (tag.tag == u"KEY_TIME") {
      ReadKeyTimes(&lines, read.channel);
    } else if (tag.tag == u"POSE_MATRIX") {
      ReadPoses(&lines, read.channel, &budget);
    } else if (tag.tag == u"ANIMATION_END") {
      // A channel is appended once, however many end tags follow it.
      if (!read.channelAppended) AppendRecord(read.animation->channels, read.channel);
      read.channelAppended = true;
    }
  }
  if (read.channel != nullptr && !read.channelAppended) {
    Warn(warnings, "animation channel cut off by the end of the file; dropped");
  }
  read.DropOpenChannel();
  AppendRecord(model->animations, read.animation);
  return true;
}

bool ReadAnimationFile(ModelData* model, std::u16string_view path, WarningSink* warnings) {
  Text1024 copied;
  copied.Assign(path);
  std::string bytes;
  if (!LoadTextFile(copied.View(), kMaxAnimationFileBytes, "animation", &bytes, warnings)) {
    return false;
  }
  return ReadAnimationText(model, bytes, warnings);
}
