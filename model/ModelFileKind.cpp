/*
 * Picks the reader for a model path from its ending alone, without opening the file. Each rule
 * first cuts the path to its own length, so an ending past the cut goes unseen: a 512-character
 * path ending in ".dae" is judged by the token rule as ending in ".da" and gets kNone.
 */
#include "model/ModelFileKind.h"

namespace {

constexpr std::size_t kExtensionRulePathLength = 511;
constexpr std::size_t kSuffixRulePathLength = 1023;

// The last non-empty piece of `path` split at every "."; empty when the path has no "."
// or only empty pieces.
std::u16string_view ExtensionToken(std::u16string_view path) {
  if (path.find(u'.') == std::u16string_view::npos) return {};
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == u'.') --end;
  // For "a.mdl." end is 5 and the dot at 1 gives "mdl"; for "mdl." no dot remains before end, so
  // the token starts at 0.
  std::size_t begin = path.rfind(u'.', end == 0 ? 0 : end - 1);
  begin = begin == std::u16string_view::npos ? 0 : begin + 1;
  return end > begin ? path.substr(begin, end - begin) : std::u16string_view();
}

bool EndsWith(std::u16string_view path, std::u16string_view suffix) {
  return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
}

}  // namespace

ModelFileKind ChooseModelReader(std::u16string_view path, ReaderRule rule) {
  if (rule == ReaderRule::kExtensionToken) {
    std::u16string_view token = ExtensionToken(path.substr(0, kExtensionRulePathLength));
    if (token == u"mdl" || token == u"MDL") return ModelFileKind::kTextModel;
    if (token == u"dae" || token == u"DAE") return ModelFileKind::kCollada;
    return ModelFileKind::kNone;
  }
  path = path.substr(0, kSuffixRulePathLength);
  if (EndsWith(path, u".mdl")) return ModelFileKind::kTextModel;
  if (EndsWith(path, u".dae")) return ModelFileKind::kCollada;
  return ModelFileKind::kNone;
}
