// ReadColladaAnimations: reads the animation library into one animation "ColladaAnim_001" with one
// channel per animation element (the inner elements when animations are grouped in an outer one).
// A channel's key times come from its sampler's INPUT source and its poses, sixteen values each,
// from the OUTPUT source; its bone is the first bone of the bone array with the target's node id.
// Sources and bones are found through hash indexes that keep the first match. The reading is in
// two steps: the draft (channels, key times and poses) needs only the document and may run while
// the other readers run; the finish links each channel to its bone once the scene has set the ids.
#include <string>
#include <unordered_map>
#include <vector>

#include "model/collada/ColladaDocument.h"

using namespace collada;

namespace {

constexpr char kAnimationId[] = "ColladaAnim_001";
constexpr int64_t kPoseValues = 16;

struct AnimationSources {
  std::vector<std::vector<float>> values;
  std::unordered_map<std::string_view, std::size_t> byId;

  const std::vector<float>* Find(std::string_view id) const {
    auto found = byId.find(id);
    return found == byId.end() ? nullptr : &values[found->second];
  }
};

void ReadSources(std::vector<std::string>* warnings, pugi::xml_node animation, AnimationSources* sources,
                 std::string* scratch) {
  for (pugi::xml_node source = FirstChild(animation, {"source"}); source; source = NextSibling(source, {"source"})) {
    std::string_view id;
    Attribute(source, "id", &id);
    std::vector<float> values;
    if (pugi::xml_node floats = FirstChild(source, {"float_array"})) {
      int32_t count = 0;
      if (!IntAttribute(floats, "count", &count)) {
        warnings->push_back("animation source " + Quote(id) + " has no \"count\"; its values were skipped");
      } else if (count > 0) {
        ReadFloatArray(floats, count, static_cast<int64_t>(count) + 1, [&](int64_t n) {
          values.resize(static_cast<std::size_t>(n));
          return values.data();
        }, scratch);
      }
    }
    sources->byId.emplace(id, sources->values.size());
    sources->values.push_back(std::move(values));
  }
}

// The value list of the first input of `semantic` among the samplers of that id, or null.
const std::vector<float>* SamplerValues(pugi::xml_node animation, std::string_view sampler, std::string_view semantic,
                                        const AnimationSources& sources) {
  pugi::xml_node input = FirstAtPath(animation, {{"sampler", "id", sampler}, {"input", "semantic", semantic}});
  std::string_view reference;
  if (!input || !Attribute(input, "source", &reference)) return nullptr;
  return sources.Find(DropFirst(reference));
}

AnimationChannel* ReadChannel(std::vector<std::string>* warnings, pugi::xml_node animation, std::string* scratch) {
  AnimationSources sources;
  ReadSources(warnings, animation, &sources, scratch);
  pugi::xml_node channelNode = FirstChild(animation, {"channel"});
  if (!channelNode) return nullptr;
  std::string_view animationId;
  Attribute(animation, "id", &animationId);
  int64_t later = 0;
  for (pugi::xml_node next = NextSibling(channelNode, {"channel"}); next; next = NextSibling(next, {"channel"})) ++later;
  if (later > 0) {
    warnings->push_back("animation " + Quote(animationId) + ": " + std::to_string(later) +
                        " channels after the first are not read and will not play: export one channel per animation");
  }
  std::string_view target;
  std::string_view sampler;
  if (!Attribute(channelNode, "target", &target) || !Attribute(channelNode, "source", &sampler)) {
    warnings->push_back("a channel without \"target\" or \"source\" was dropped");
    return nullptr;
  }
  sampler = DropFirst(sampler);
  const std::vector<float>* times = SamplerValues(animation, sampler, "INPUT", sources);
  const std::vector<float>* outputs = SamplerValues(animation, sampler, "OUTPUT", sources);
  if (times == nullptr || outputs == nullptr) return nullptr;
  if (outputs->size() != times->size() * kPoseValues) {
    warnings->push_back("animation " + Quote(animationId) + ": channel " + Quote(target) + " gives " +
                        std::to_string(outputs->size()) + " values for " + std::to_string(times->size()) +
                        " keys, not one matrix of 16 per key, so it does not play as exported: bake it to matrices");
  }

  AnimationChannel* channel = CreateAnimationChannel();
  GrowArrayReserve(channel->keyTimes, static_cast<int64_t>(times->size()));
  for (float time : *times) GrowArrayAppend(channel->keyTimes, &time);
  const int64_t poses = static_cast<int64_t>(outputs->size()) / kPoseValues;
  GrowArrayReserve(channel->poses, poses);
  for (int64_t i = 0; i < poses; ++i) GrowArrayAppend(channel->poses, outputs->data() + i * kPoseValues);
  std::string_view node = target.substr(0, target.find('/'));
  AssignText(&channel->target, node);
  return channel;
}

}  // namespace

ColladaAnimationDraft::~ColladaAnimationDraft() { ReleaseAnimation(animation); }

void DraftColladaAnimations(const ColladaDocument& document, ColladaAnimationDraft* draft) {
  draft->animation = CreateModelAnimation();
  AssignText(&draft->animation->id, kAnimationId);
  std::string scratch;
  auto read = [&](pugi::xml_node element) {
    if (AnimationChannel* channel = ReadChannel(&draft->warnings, element, &scratch)) {
      AppendRecord(draft->animation->channels, channel);
    }
  };
  const pugi::xml_node& root = document.xml;
  if (FirstAtPath(root, {{"COLLADA"}, {"library_animations"}, {"animation"}, {"animation"}})) {
    ForEachAtPath(root, {{"COLLADA"}, {"library_animations"}, {"animation"}, {"animation"}}, read);
  } else {
    ForEachAtPath(root, {{"COLLADA"}, {"library_animations"}, {"animation"}}, read);
  }
}

void FinishColladaAnimations(ModelData* model, const ColladaDocument& document, ColladaAnimationDraft* draft) {
  for (const std::string& message : draft->warnings) Warn(document, message);
  if (draft->animation == nullptr) return;
  std::unordered_map<std::u16string, ModelBone*> bonesById;
  for (int64_t i = 0; i < GrowArrayCount(model->boneArray); ++i) {
    ModelBone* bone = RecordAt<ModelBone>(model->boneArray, i);
    if (bone != nullptr) bonesById.emplace(std::u16string(bone->id.View()), bone);
  }
  for (int64_t i = 0; i < GrowArrayCount(draft->animation->channels); ++i) {
    AnimationChannel* channel = RecordAt<AnimationChannel>(draft->animation->channels, i);
    auto bone = bonesById.find(std::u16string(channel->target.View()));
    channel->bone = bone == bonesById.end() ? nullptr : bone->second;
  }
  AppendRecord(model->animations, draft->animation);
  draft->animation = nullptr;
}

bool ReadColladaAnimations(ModelData* model, const ColladaDocument& document) {
  ColladaAnimationDraft draft;
  DraftColladaAnimations(document, &draft);
  FinishColladaAnimations(model, document, &draft);
  return true;
}
