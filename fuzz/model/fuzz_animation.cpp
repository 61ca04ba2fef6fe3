// Feeds arbitrary bytes to the animation reader on a small skinned model, then releases it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/AnimationReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModelData* model = CreateModelData();
  model->modelId.Assign(u"walker");
  for (const char16_t* id : {u"hip", u"knee"}) {
    ModelBone* bone = CreateModelBone();
    bone->id.Assign(id);
    AppendRecord(model->boneArray, bone);
  }
  WarningSink warnings;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadAnimationText(model, bytes, &warnings);
  ReadAnimationText(model, bytes, &warnings);
  ReleaseModelData(model);
  return 0;
}
