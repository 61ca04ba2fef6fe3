/*
 * Tests images by decoding them and keeps nothing but the outcome and the warnings. GroupTextures
 * first merges the uses that many models make of one file, so that CheckTexture decodes it once
 * and puts a failure down to the first model in the group. CheckPicture does the same for one
 * entry of the fixed ShellPictures list. Both go through Decode, which words the reason for a
 * failure so that it fits into the middle of a report.
 */
#include "tools/validate-world/ImageCheck.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/TextEncoding.h"
#include "platform/image/ImageDecoder.h"
#include "tools/validate-world/SourceLines.h"

namespace {

// Decodes the image at `path`; false with the reason (in report words) when it cannot be used.
bool Decode(const std::u16string& path, WarningSink* warnings, std::string* reason) {
  const FileStatus status = StatFile(path);
  if (status.state != FileState::kRegular) {
    *reason = DescribeUnusable(path, status);
    return false;
  }
  // The pixels are dropped on return; what counts is that decoding succeeds.
  DecodedImage image;
  std::string error;
  if (DecodeImageFile(path, image, &error, warnings)) return true;
  *reason = "does not decode (" + error + ")";
  return false;
}

}  // namespace

std::vector<TextureGroup> GroupTextures(const World& world, std::vector<TextureUse> uses) {
  std::map<std::string, TextureGroup> groups;
  for (TextureUse& use : uses) {
    // The displayed path is the key, so uses whose paths resolve to the same display text fall
    // into one group.
    const std::string display = world.DisplayResolved(use.path);
    TextureGroup& group = groups[display];
    group.display = display;
    group.uses.push_back(std::move(use));
  }
  std::vector<TextureGroup> out;
  for (auto& [display, group] : groups) {
    // The front element becomes the model that CheckTexture names, so sorting makes that choice
    // independent of the order in which the uses arrived.
    std::sort(group.uses.begin(), group.uses.end(),
              [](const TextureUse& a, const TextureUse& b) { return a.model < b.model; });
    out.push_back(std::move(group));
  }
  return out;
}

Problems CheckTexture(const World& world, const TextureGroup& group) {
  Problems problems;
  // Guards front() below, which has no meaning on an empty vector.
  if (group.uses.empty()) return problems;
  const TextureUse& first = group.uses.front();
  WarningSink warnings;
  std::string reason;
  if (!Decode(first.path, &warnings, &reason)) {
    // A set, because one model can name the same texture twice. Uses from a.mdl, a.mdl and b.mdl
    // give two models, so the report says "1 more model names it". The group is not empty here, so
    // the subtraction cannot wrap.
    std::set<std::string> models;
    for (const TextureUse& use : group.uses) models.insert(use.model);
    const std::size_t others = models.size() - 1;
    std::string message = "the texture \"" + Utf16ToUtf8(first.name) + "\" (" + group.display + ") " + reason +
                          ": loading the model stops the tool with its missing-texture message";
    if (others > 0) message += " (" + std::to_string(others) + (others == 1 ? " more model names it)" : " more models name it)");
    SourceLines model(first.modelPath);
    Report(&problems, first.model, model.FindLine(first.name), Severity::kError, message);
  }
  SourceLines none(u"");
  // Also runs after a failed decode, so the decoder's warnings appear beside the error.
  AddReaderWarnings(warnings, group.display, &none, world, &problems);
  return problems;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<ShellPicture>& ShellPictures() {
  static const std::vector<ShellPicture> pictures = {
      {u"./pict/ButtonClose.png", "the close button draws"},
      {u"./pict/ButtonCloseDown.png", "the pressed close button draws"},
      {u"./pict/ButtonSize.png", "the maximise button draws"},
      {u"./pict/ButtonSizeDown.png", "the pressed maximise button draws"},
      {u"./pict/ButtonMin.png", "the minimise button draws"},
      {u"./pict/ButtonMinDown.png", "the pressed minimise button draws"},
      {u"./pict/CheckBoxUnChecked.png", "the unchecked check boxes draw"},
      {u"./pict/CheckBoxChecked.png", "the checked check boxes draw"},
      {u"./pict/IconDir.png", "the model tree's folders draw"},
      {u"./pict/IconMdf.png", "the model tree's definitions draw"},
  };
  return pictures;
}

Problems CheckPicture(const World& world, const ShellPicture& picture) {
  Problems problems;
  const std::u16string path = world.Resolve(picture.path);
  const std::string file = World::Display(picture.path);
  WarningSink warnings;
  std::string reason;
  if (!Decode(path, &warnings, &reason)) {
    // The use text ends in its verb, so the report reads "the close button draws without a
    // picture".
    Report(&problems, file, 0, Severity::kError, reason + ": " + picture.use + " without a picture");
  }
  SourceLines none(u"");
  AddReaderWarnings(warnings, file, &none, world, &problems);
  return problems;
}
