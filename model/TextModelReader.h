// Reader of the game's text model files (".mdl"): identity and collider file name, materials,
// textures, geometries (float arrays, primitive lists, bone weights), the skinning bone list and
// the bone hierarchy, into an empty ModelData. Animations come from separate files
// (AnimationReader.h).
//
// The file is loaded whole and read line by line as the game's tools wrote it (CP932 text,
// "\r\n" or "\n" line ends). Counts announced in the file never size an allocation beyond what
// the file can hold, and the fixed-size records a damaged file can make the reader create are
// bounded by a budget proportional to the file's size; whatever is skipped is reported to the
// warning sink when one is given. Cost: linear in the file size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "model/ModelData.h"
#include "model/TextFileSupport.h"
#include "platform/LineReader.h"
#include "platform/Warnings.h"

// The largest text model file the reader loads (bigger files are treated as unreadable).
inline constexpr std::size_t kMaxTextModelFileBytes = std::size_t{1} << 30;

// Reads the text model file at `path` (at most 1023 characters are used) into `model`. False,
// with the record unchanged, when the file cannot be opened or read; otherwise true, whatever
// the file held.
bool ReadModelFile(ModelData* model, std::u16string_view path, WarningSink* warnings = nullptr);

// The same over a file's bytes already in memory; `path` only sets the model's directory.
// Always true.
bool ReadModelText(ModelData* model, std::string_view bytes, std::u16string_view path,
                   WarningSink* warnings = nullptr);

// An open text model file: the line position plus what reading it needs to remember (the record
// budget, the bones already placed in the hierarchy, an index of the bone array by name).
class TextModelFile {
 public:
  TextModelFile(std::string_view bytes, WarningSink* sink)
      : lines(bytes), budget(bytes.size(), sink), warnings(sink) {}

  // The first bone of the model's boneArray with this name, or null.
  ModelBone* FindArrayBone(const ModelData* model, std::u16string_view name);

  LineReader lines;
  textfile::RecordBudget budget;
  WarningSink* warnings;
  std::unordered_set<const ModelBone*> inHierarchy;

 private:
  std::unordered_map<std::u16string, ModelBone*> bonesByName_;
  std::int64_t indexedBones_ = 0;
};

// Reads one bone block and, after its "CHILD_COUNT" line, its child blocks (iteratively, so any
// depth is safe). A bone read with no `parent` is appended to rootBones; children are appended
// to their parents. Returns the block's bone, or null when the file ended before its
// "BONE_NAME" (or the bone was skipped). A bone already placed in the hierarchy is never placed
// twice: a second block naming it gets a bone of its own.
ModelBone* ReadBoneBlock(ModelData* model, TextModelFile* file, ModelBone* parent);
