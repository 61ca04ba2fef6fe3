// ReadColladaScene: turns the node trees of the visual scenes into the bone hierarchy. Every node
// becomes a bone; a node whose "sid" names a skin joint reuses that joint's bone, so the skinning
// bones and the hierarchy share their records. The trees are walked with an explicit stack and
// nodes deeper than kMaxNodeDepth are skipped. A joint bone takes one place in the hierarchy, the
// place of the first node that names it; later nodes of the same "sid" still set its id, type and
// matrix, and their child nodes hang below it. So the hierarchy stays a tree even when a document
// nests a joint inside itself.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/collada/ColladaDocument.h"

using namespace collada;

namespace {

constexpr int kMaxNodeDepth = 1000;

struct SceneContext {
  std::unordered_map<std::u16string, ModelBone*> jointsByName;  // first bone of each name
  std::unordered_set<ModelBone*> placed;                         // joint bones already in the hierarchy
};

// Selects or creates the node's bone and sets its id, type and joint matrix.
ModelBone* ReadNodeBone(const SceneContext& context, pugi::xml_node node, std::string* scratch, bool* reused) {
  ModelBone* bone = nullptr;
  std::string_view text;
  if (Attribute(node, "sid", &text)) {
    auto found = context.jointsByName.find(ToUtf16(text));
    if (found != context.jointsByName.end()) bone = found->second;
  }
  *reused = bone != nullptr;
  if (bone == nullptr) bone = CreateModelBone();
  if (Attribute(node, "id", &text)) AssignText(&bone->id, text);
  if (Attribute(node, "type", &text)) bone->type = text == "NODE" ? 1 : text == "JOINT" ? 2 : 0;
  if (pugi::xml_node matrix = FirstChild(node, {"matrix", "sid", "transform"})) {
    ReadMatrix(TextOf(matrix, scratch), &bone->jointMatrix);
  }
  return bone;
}

struct PendingNode {
  pugi::xml_node node;
  ModelBone* parent;
  int depth;
};

void ReadTree(ModelData* model, const ColladaDocument& document, SceneContext* context, pugi::xml_node root,
              std::string* scratch) {
  std::vector<PendingNode> pending{{root, nullptr, 0}};
  std::vector<pugi::xml_node> children;
  int64_t tooDeep = 0;
  int64_t repeated = 0;
  while (!pending.empty()) {
    PendingNode current = pending.back();
    pending.pop_back();
    bool reused = false;
    ModelBone* bone = ReadNodeBone(*context, current.node, scratch, &reused);
    if (reused && !context->placed.insert(bone).second) {
      ++repeated;
    } else {
      AppendRecord(current.parent == nullptr ? model->rootBones : current.parent->children, bone);
    }
    children.clear();
    for (pugi::xml_node child = FirstChild(current.node, {"node"}); child; child = NextSibling(child, {"node"})) {
      children.push_back(child);
    }
    if (!children.empty() && current.depth + 1 >= kMaxNodeDepth) {
      tooDeep += static_cast<int64_t>(children.size());
      continue;
    }
    // Pushed in reverse so that children are read, and appended, in document order.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      pending.push_back({*child, bone, current.depth + 1});
    }
  }
  if (repeated > 0) {
    Warn(document, std::to_string(repeated) + " scene nodes name a joint that is already in the hierarchy; it keeps its first place");
  }
  if (tooDeep > 0) {
    Warn(document, std::to_string(tooDeep) + " scene nodes nested deeper than " + std::to_string(kMaxNodeDepth) +
                       " levels were skipped");
  }
}

}  // namespace

bool ReadColladaScene(ModelData* model, const ColladaDocument& document) {
  SceneContext context;
  context.jointsByName = BonesByName(model);
  std::string scratch;
  ForEachAtPath(document.xml, {{"COLLADA"}, {"library_visual_scenes"}, {"visual_scene"}, {"node"}},
                [&](pugi::xml_node node) { ReadTree(model, document, &context, node, &scratch); });
  return true;
}
