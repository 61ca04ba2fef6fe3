// Bone blocks of the text model reader. A block starts at its "BONE_NAME" line and ends with its
// "CHILD_COUNT" line, after which its child blocks follow directly. The nesting is walked with
// an explicit stack of open blocks, so a file of any depth reads without recursion, and a child
// count larger than what the file holds stops at the end of the file.
#include <algorithm>
#include <vector>

#include "model/TextModelReader.h"
#include "platform/Numbers.h"

using namespace textfile;

namespace {

constexpr std::size_t kTagLineBuffer = 1024;
constexpr std::size_t kBoneMatrixLineBuffer = 2348;
constexpr int kMatrixValues = 16;

struct OpenBlock {
  bool isRoot = false;         // read with no parent: its bones go to rootBones
  bool discarded = false;      // the parent was skipped: nothing of this block is kept
  bool named = false;          // its "BONE_NAME" was read
  bool currentIsNew = false;   // `current` was made by this block (not from boneArray)
  ModelBone* current = nullptr;
  bool readingChildren = false;
  std::int64_t childrenLeft = 0;
};

void DestroyBone(ModelBone* bone) {
  GrowArrayDestroy(bone->children);
  delete bone;
}

// A block named its bone a second time: a bone not yet attached to a parent is given back.
void DropUnattached(TextModelFile* file, OpenBlock* block) {
  if (block->current == nullptr || block->isRoot) return;
  file->inHierarchy.erase(block->current);
  if (block->currentIsNew) DestroyBone(block->current);
  block->current = nullptr;
}

void StartBone(ModelData* model, TextModelFile* file, OpenBlock* block, std::u16string_view name) {
  block->named = true;
  if (block->discarded) return;
  DropUnattached(file, block);
  block->current = nullptr;
  block->currentIsNew = false;
  ModelBone* bone = file->FindArrayBone(model, name);
  if (bone != nullptr && file->inHierarchy.count(bone) != 0) {
    // Placing one record twice would make the hierarchy a graph with loops.
    Warn(file->warnings, "bone \"" + ForMessage(name) +
                             "\" appears twice in the hierarchy; the second block gets its own bone");
    bone = nullptr;
  }
  if (bone == nullptr) {
    if (!file->budget.Take(sizeof(ModelBone), "bones")) return;
    bone = CreateModelBone();
    bone->name.Assign(name);
    block->currentIsNew = true;
  }
  file->inHierarchy.insert(bone);
  block->current = bone;
  if (block->isRoot) AppendRecord(model->rootBones, bone);
}

void ReadMatrix(TextModelFile* file, ModelBone* bone, Matrix16* target) {
  LinePiece<char> piece;
  if (!file->lines.ReadNarrow(kBoneMatrixLineBuffer, &piece)) return;
  if (bone != nullptr) ReadFloats(piece.text, target->m, kMatrixValues);
}

}  // namespace

ModelBone* ReadBoneBlock(ModelData* model, TextModelFile* file, ModelBone* parent) {
  std::vector<OpenBlock> blocks;
  OpenBlock first;
  first.isRoot = parent == nullptr;
  blocks.push_back(first);
  for (;;) {
    OpenBlock& block = blocks.back();
    bool finished = false;
    if (block.readingChildren) {
      if (block.childrenLeft > 0 && !file->lines.AtEnd()) {
        --block.childrenLeft;
        OpenBlock child;
        child.discarded = block.discarded || block.current == nullptr;
        blocks.push_back(child);  // `block` is not used past this point
        continue;
      }
      finished = true;
    } else {
      LinePiece<char16_t> piece;
      if (!file->lines.ReadWide(kTagLineBuffer, &piece)) {
        finished = true;
      } else {
        TagLine tag = SplitTag(piece.text, kBoneBlock);
        if (tag.tag == u"BONE_NAME") {
          StartBone(model, file, &block, tag.value);
        } else if (!block.named) {
          // Everything before the block's name is ignored.
        } else if (tag.tag == u"BONE_ID") {
          if (block.current != nullptr) block.current->id.Assign(tag.value);
        } else if (tag.tag == u"BONE_TYPE") {
          if (block.current != nullptr) block.current->type = CAtoi(tag.value);
        } else if (tag.tag == u"INV_BIND_MATRIX") {
          ReadMatrix(file, block.current, block.current ? &block.current->invBindMatrix : nullptr);
        } else if (tag.tag == u"JOINT_MATRIX") {
          ReadMatrix(file, block.current, block.current ? &block.current->jointMatrix : nullptr);
        } else if (tag.tag == u"CHILD_COUNT") {
          block.readingChildren = true;
          block.childrenLeft = std::max(0, CAtoi(tag.value));
        }
      }
    }
    if (!finished) continue;
    ModelBone* bone = block.discarded ? nullptr : block.current;
    blocks.pop_back();
    if (blocks.empty()) return bone;
    ModelBone* owner = blocks.back().current;
    if (bone != nullptr && owner != nullptr) AppendRecord(owner->children, bone);
  }
}
