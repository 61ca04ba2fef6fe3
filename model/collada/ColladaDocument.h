// Document access shared by the COLLADA readers: a parsed document, child selection by local
// element name (COLLADA's default namespace and any prefix are ignored), attribute predicates
// compared as values, element texts and the number-text conventions (values split at XML white
// space, each converted like the C run-time, texts cut at a character limit).
// Nothing here builds query strings from document text; every path is a fixed list of steps.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "model/ModelData.h"
#include "platform/Warnings.h"

struct ColladaDocument {
  // The file the document was parsed from, mapped into memory (parsed in place); released after
  // `xml`, which points into it.
  struct Mapping {
    void* data = nullptr;
    std::size_t size = 0;
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping();
  } mapping;
  pugi::xml_document xml;
  WarningSink* warnings = nullptr;
  std::size_t bytes = 0;  // size of the document text, which decides whether readers use threads
};

// Documents at least this long have their bigger parts read on several threads.
inline constexpr std::size_t kParallelDocumentBytes = 256 * 1024;

namespace collada {

// Characters one value may take in a number text; texts are cut at count * kCharsPerValue - 1.
inline constexpr int64_t kCharsPerValue = 128;

// The element name without a namespace prefix.
std::string_view LocalName(pugi::xml_node node);
// Whether `node` is an element whose local name is `name`.
bool IsElement(pugi::xml_node node, std::string_view name);

// One step of a child path: an element name and, when `attribute` is not empty, the attribute
// value the element must carry (compared exactly).
struct Step {
  std::string_view name;
  std::string_view attribute = {};
  std::string_view value = {};
};

bool Matches(pugi::xml_node node, const Step& step);

// The first child of `parent` matching the step, or an empty node.
pugi::xml_node FirstChild(pugi::xml_node parent, const Step& step);
// The next sibling after `node` matching the step, or an empty node.
pugi::xml_node NextSibling(pugi::xml_node node, const Step& step);

// The first node in document order reached from `context` by the path, or an empty node.
// Paths are a handful of steps, so the depth-first walk is bounded by the path length.
pugi::xml_node FirstAtPath(pugi::xml_node context, std::initializer_list<Step> steps);

// Calls `visit` for every node reached from `context` by the path, in document order.
template <class Visit>
void ForEachAtPath(pugi::xml_node context, std::initializer_list<Step> steps, Visit&& visit) {
  constexpr std::size_t kMaxSteps = 8;
  const Step* path = steps.begin();
  const std::size_t depth = steps.size();
  if (depth == 0 || depth > kMaxSteps) return;
  pugi::xml_node cursor[kMaxSteps];
  std::size_t level = 0;
  cursor[0] = FirstChild(context, path[0]);
  while (true) {
    if (!cursor[level]) {
      if (level == 0) return;
      --level;
      cursor[level] = NextSibling(cursor[level], path[level]);
      continue;
    }
    if (level + 1 == depth) {
      visit(cursor[level]);
      cursor[level] = NextSibling(cursor[level], path[level]);
      continue;
    }
    cursor[level + 1] = FirstChild(cursor[level], path[level + 1]);
    ++level;
  }
}

// The attribute's text; false when the element has no such attribute.
bool Attribute(pugi::xml_node node, const char* name, std::string_view* value);
// The attribute converted like atoi; false when it is missing.
bool IntAttribute(pugi::xml_node node, const char* name, int32_t* value);

// The text content of the element (all its text descendants, in order) without leading and
// trailing XML white space. The view points into the document or into `scratch`.
std::string_view TextOf(pugi::xml_node node, std::string* scratch);

// A fragment reference without its first character (whatever it is); empty stays empty.
std::string_view DropFirst(std::string_view reference);

// count * kCharsPerValue - 1 (times each extra factor), at least 0 and saturated, as a length.
std::size_t CutLength(int64_t count, int64_t factor = 1);
inline std::string_view Cut(std::string_view text, std::size_t length) {
  return text.size() > length ? text.substr(0, length) : text;
}

// The white space of XML (space, tab, line feed, carriage return), which separates the values
// of number and name lists.
constexpr bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Calls `visit` for every piece of `text` between white space; a run of white space separates once.
template <class Visit>
void ForEachToken(std::string_view text, Visit&& visit) {
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    while (p < end && IsXmlSpace(*p)) ++p;
    if (p == end) return;
    const char* start = p;
    while (p < end && !IsXmlSpace(*p)) ++p;
    if (!visit(std::string_view(start, static_cast<std::size_t>(p - start)))) return;
  }
}

// Converts the values of `text` from `*position` on (values split at XML white space, each
// converted like atof / atoi), at most `max` of them, into `out`; advances `*position` past them
// and returns how many were converted (0 at the end of the text).
std::size_t ConvertFloats(std::string_view text, std::size_t* position, float* out, std::size_t max);
std::size_t ConvertInts(std::string_view text, std::size_t* position, int32_t* out, std::size_t max);

inline constexpr std::size_t kChunkValues = 1024;

// Calls `sink(const T* values, size_t n)` for consecutive chunks of the values of `text`, at most
// `limit` values in all (a negative limit takes all); returns how many were converted.
template <class T, class Sink>
int64_t ForEachChunk(std::string_view text, int64_t limit, Sink&& sink) {
  T buffer[kChunkValues];
  std::size_t position = 0;
  int64_t taken = 0;
  while (limit < 0 || taken < limit) {
    std::size_t want = kChunkValues;
    if (limit >= 0 && static_cast<int64_t>(want) > limit - taken) want = static_cast<std::size_t>(limit - taken);
    std::size_t n;
    if constexpr (std::is_same_v<T, float>) {
      n = ConvertFloats(text, &position, buffer, want);
    } else {
      n = ConvertInts(text, &position, buffer, want);
    }
    if (n == 0) break;
    sink(static_cast<const T*>(buffer), n);
    taken += static_cast<int64_t>(n);
  }
  return taken;
}

// Calls `sink(value)` for at most `limit` values of `text` (negative: all); returns the count.
template <class Sink>
int64_t ForEachFloat(std::string_view text, int64_t limit, Sink&& sink) {
  return ForEachChunk<float>(text, limit, [&](const float* values, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) sink(values[i]);
  });
}
template <class Sink>
int64_t ForEachInt(std::string_view text, int64_t limit, Sink&& sink) {
  return ForEachChunk<int32_t>(text, limit, [&](const int32_t* values, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) sink(values[i]);
  });
}

// Appends `n` zero elements at once, with the same logical capacity steps as one append at a
// time, and returns the first of them (null when n <= 0).
void* AppendZeroed(GrowArray* array, int64_t n);

// Converts at most `limit` values of `text` (negative: all) into the storage `room(total)` returns
// for the number of values found, and returns that number. Texts of many values are split at
// white space and converted on a few threads; the result is the same as one pass.
int64_t ConvertAllFloats(std::string_view text, int64_t limit, const std::function<float*(int64_t)>& room);
int64_t ConvertAllInts(std::string_view text, int64_t limit, const std::function<int32_t*(int64_t)>& room);

// The values of a "float_array" element with the given "count": its text cut at
// count * kCharsPerValue - 1 characters, at most `limit` values, into `room(total)`.
int64_t ReadFloatArray(pugi::xml_node floatArray, int32_t count, int64_t limit,
                       const std::function<float*(int64_t)>& room, std::string* scratch);

// Reads up to 16 numbers of `text` into `matrix`; the rest become 0. Returns how many were read.
int ReadMatrix(std::string_view text, Matrix16* matrix);

// Stores a UTF-8 document text as a record text (cut at 1023 units).
void AssignText(Text1024* target, std::string_view utf8);
std::u16string ToUtf16(std::string_view utf8);

// The bones of the model's bone array by name; a repeated name keeps its first bone.
std::unordered_map<std::u16string, ModelBone*> BonesByName(const ModelData* model);

// Adds "collada: " + message to the sink when there is one.
void Warn(const ColladaDocument& document, const std::string& message);
// A short, printable form of a document text for warnings.
std::string Quote(std::string_view text);

}  // namespace collada

// The six readers, run by ImportCollada in this order. Each appends to the record, reports what
// it skipped to the document's warning sink, and returns true.
bool ReadColladaImages(ModelData* model, const ColladaDocument& document);
bool ReadColladaMaterials(ModelData* model, const ColladaDocument& document);
bool ReadColladaGeometries(ModelData* model, const ColladaDocument& document);
bool ReadColladaSkins(ModelData* model, const ColladaDocument& document);
bool ReadColladaScene(ModelData* model, const ColladaDocument& document);
bool ReadColladaAnimations(ModelData* model, const ColladaDocument& document);

// The animation reader in two steps. The draft reads the whole animation library but touches only
// the document and itself (its warnings are kept in it), so it may run on another thread while
// the other readers run; the finish, after the scene, links the channels to their bones, reports
// the warnings and appends the animation. A draft that is not finished releases its animation.
struct ColladaAnimationDraft {
  ModelAnimation* animation = nullptr;
  std::vector<std::string> warnings;
  bool outOfMemory = false;
  ColladaAnimationDraft() = default;
  ColladaAnimationDraft(const ColladaAnimationDraft&) = delete;
  ColladaAnimationDraft& operator=(const ColladaAnimationDraft&) = delete;
  ~ColladaAnimationDraft();
};
void DraftColladaAnimations(const ColladaDocument& document, ColladaAnimationDraft* draft);
void FinishColladaAnimations(ModelData* model, const ColladaDocument& document, ColladaAnimationDraft* draft);
