// ReadColladaGeometries: one geometry per mesh of the geometry library, with one float array per
// value source and one primitive list per "polylist" (or, when a mesh has none, per "triangles").
// Cost: one pass over each value text. Polylists whose polygons have more than three corners are
// fan-triangulated (corner 0, k, k + 1) so that every list is a triangle list; triangles are kept
// as written. After reading, every index is checked against the tuples of the array it selects,
// and a triangle that would read outside an array is dropped with a warning. A list's "material"
// that names no material but a symbol the scene binds to one is replaced by that material's name.
// A list's stride counts every input, read or not (tangents, binormals). What the rules leave out
// (<polygons>, strips, fans and lines, triangles beside polylists, later inputs of <vertices>) is
// named in a warning, and texture coordinates that are not finite read as 0.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/collada/ColladaDocument.h"
#include "platform/TextEncoding.h"
#include "platform/WorkerPool.h"

using namespace collada;

namespace {

using ArrayIndex = std::unordered_map<std::u16string, FloatArray*>;

// The stride, the highest offset + 1, must fit 32 bits.
constexpr int32_t kMaxInputOffset = std::numeric_limits<int32_t>::max() - 1;
using Messages = std::vector<std::string>;

// Records under construction are released when an allocation fails half-way.
template <class T, void (*Release)(T*)>
struct Owned {
  T* record;
  ~Owned() { Release(record); }
  T* Take() {
    T* taken = record;
    record = nullptr;
    return taken;
  }
};

FloatArray* ReadSource(Messages* messages, pugi::xml_node source, std::string_view vid,
                       std::string_view pos, std::string_view geometryId, std::string* scratch) {
  std::string_view id;
  if (!Attribute(source, "id", &id)) {
    messages->push_back("a source without \"id\" in geometry " + Quote(geometryId) + " was skipped");
    return nullptr;
  }
  pugi::xml_node floats = FirstChild(source, {"float_array"});
  int32_t count = 0;
  if (!floats || !IntAttribute(floats, "count", &count)) {
    messages->push_back("source " + Quote(id) + " has no \"float_array\" with \"count\" and was skipped");
    return nullptr;
  }
  if (count <= 0) return nullptr;
  pugi::xml_node accessor = FirstAtPath(source, {{"technique_common"}, {"accessor"}});
  int32_t width = 0;
  if (!accessor || !IntAttribute(accessor, "stride", &width)) {
    messages->push_back("source " + Quote(id) + " has no accessor \"stride\" and was skipped");
    return nullptr;
  }
  Owned<FloatArray, ReleaseFloatArray> owned{CreateFloatArray()};
  FloatArray* array = owned.record;
  AssignText(&array->id, id == pos ? vid : id);
  if (width < 2 || width > 4) {
    array->tuples = GrowArrayCreate(sizeof(float));  // a width the record cannot hold: no tuples
    return owned.Take();
  }
  array->tuples = GrowArrayCreate(static_cast<int64_t>(sizeof(float)) * width);
  // Tuples are contiguous floats; a last tuple the text leaves short keeps zeros.
  const int64_t read = ReadFloatArray(floats, count, count, [&](int64_t values) {
    return static_cast<float*>(AppendZeroed(array->tuples, (values + width - 1) / width));
  }, scratch);
  const int64_t filled = read % width;
  if (read < count || filled > 0) {
    messages->push_back("source " + Quote(id) + " holds " + std::to_string(read) + " of its " +
                       std::to_string(count) + " values; missing values of the last tuple are 0");
  }
  return owned.Take();
}

// Rebuilds a polylist's index stream with each polygon of n corners as n - 2 triangles.
void Triangulate(Messages* messages, PolygonData* polygons, const std::vector<int32_t>& vcount,
                 int64_t corner, std::string_view geometryId) {
  const int64_t available = GrowArrayCount(polygons->indices);
  const int32_t* in = available > 0 ? GrowArrayGet<int32_t>(polygons->indices, 0) : nullptr;
  GrowArray* out = GrowArrayCreate(sizeof(int32_t));
  int64_t cursor = 0;
  int64_t degenerate = 0;
  bool shortStream = false;
  for (int32_t corners : vcount) {
    // Without inputs a corner has no indices, so there is nothing to triangulate.
    if (corners <= 0 || corner <= 0) continue;
    int64_t need = corners * corner;
    if (need > available - cursor) {
      shortStream = true;
      break;
    }
    if (corners < 3) {
      ++degenerate;
    } else {
      GrowArrayReserve(out, (int64_t{corners} - 2) * 3 * corner);
      for (int64_t k = 1; k + 1 < corners; ++k) {
        for (int64_t c : {int64_t{0}, k, k + 1}) {
          for (int64_t i = 0; i < corner; ++i) GrowArrayAppend(out, &in[cursor + c * corner + i]);
        }
      }
    }
    cursor += need;
  }
  if (shortStream) {
    messages->push_back("a polylist of geometry " + Quote(geometryId) + " names more corners in \"vcount\" than \"p\" holds");
  } else if (cursor < available) {
    messages->push_back("a polylist of geometry " + Quote(geometryId) + " has indices past its \"vcount\"; they were dropped");
  }
  if (degenerate > 0) {
    messages->push_back("a polylist of geometry " + Quote(geometryId) + " has " + std::to_string(degenerate) +
                       " polygons of fewer than three corners; they were dropped");
  }
  GrowArrayDestroy(polygons->indices);
  polygons->indices = out;
}

PolygonData* ReadPrimitives(Messages* messages, pugi::xml_node element, bool polylist,
                            std::string_view geometryId, std::string* scratch) {
  Owned<PolygonData, ReleasePolygonData> owned{CreatePolygonData()};
  PolygonData* polygons = owned.record;
  std::string_view material;
  if (Attribute(element, "material", &material)) AssignText(&polygons->materialId, material);
  int64_t maxOffset = -1;
  for (pugi::xml_node input = FirstChild(element, {"input"}); input; input = NextSibling(input, {"input"})) {
    std::string_view semantic;
    std::string_view source;
    int32_t offset = 0;
    if (!Attribute(input, "semantic", &semantic) || !Attribute(input, "source", &source) ||
        !IntAttribute(input, "offset", &offset) || offset < 0) {
      messages->push_back("an input of geometry " + Quote(geometryId) +
                         " lacks \"semantic\", \"source\" or a non-negative \"offset\" and was skipped");
      continue;
    }
    if (offset > kMaxInputOffset) {
      messages->push_back("an input of geometry " + Quote(geometryId) + " has the offset " + std::to_string(offset) +
                         ", too large for an index stride, and was skipped");
      continue;
    }
    source = DropFirst(source);
    if (semantic == "VERTEX") {
      AssignText(&polygons->vertexSourceId, source);
      polygons->vertexOffset = offset;
    } else if (semantic == "NORMAL") {
      AssignText(&polygons->normalSourceId, source);
      polygons->normalOffset = offset;
    } else if (semantic == "TEXCOORD") {
      Text1024 id;
      AssignText(&id, source);
      AppendTexSourceId(polygons, id.View());
      polygons->texOffset = offset;
    } else if (semantic == "COLOR") {
      AssignText(&polygons->colorSourceId, source);
      polygons->colorOffset = offset;
    } else {
      // Not drawn, but its indices are part of every vertex of the stream.
      polygons->otherOffset = std::max(polygons->otherOffset, offset);
    }
    maxOffset = std::max<int64_t>(maxOffset, offset);
  }
  int32_t count = 0;
  pugi::xml_node p = FirstChild(element, {"p"});
  if (!IntAttribute(element, "count", &count) || !p) {
    messages->push_back("a primitive list of geometry " + Quote(geometryId) +
                       " has no \"count\" or no \"p\" and was skipped");
    return nullptr;
  }
  const int64_t corner = maxOffset + 1;
  std::vector<int32_t> vcount;
  bool onlyTriangles = true;
  if (polylist) {
    if (pugi::xml_node vcountNode = FirstChild(element, {"vcount"})) {
      ForEachInt(TextOf(vcountNode, scratch), -1, [&](int32_t n) {
        vcount.push_back(n);
        onlyTriangles = onlyTriangles && n == 3;
      });
    }
  }
  std::string_view text = Cut(TextOf(p, scratch), CutLength(count, corner));
  // The expected index count, never more than the text can hold.
  ConvertAllInts(text, -1, [&](int64_t n) { return static_cast<int32_t*>(AppendZeroed(polygons->indices, n)); });
  if (!onlyTriangles) Triangulate(messages, polygons, vcount, corner, geometryId);
  return owned.Take();
}

struct CheckedInput {
  int64_t offset;
  int64_t tuples;
};

// Drops every triangle (three vertices; the last group may be shorter) that has an index outside
// the tuples of an array it selects. Inputs whose array is missing select nothing and are not
// checked.
void DropInvalidTriangles(const ColladaDocument& document, PolygonData* polygons, const ArrayIndex& arrays,
                          std::string_view geometryId) {
  const int64_t stride = PolygonStride(polygons);
  if (stride <= 0) return;
  std::vector<CheckedInput> inputs;
  auto add = [&](const Text1024& id, int32_t offset) {
    if (offset < 0) return;
    auto found = arrays.find(std::u16string(id.View()));
    if (found == arrays.end()) return;
    inputs.push_back({offset, GrowArrayCount(found->second->tuples)});
  };
  add(polygons->vertexSourceId, polygons->vertexOffset);
  add(polygons->normalSourceId, polygons->normalOffset);
  add(polygons->colorSourceId, polygons->colorOffset);
  for (int64_t i = 0; i < GrowArrayCount(polygons->texSourceIds); ++i) {
    add(*TexSourceIdAt(polygons, i), polygons->texOffset);
  }
  if (inputs.empty()) return;
  const int64_t count = GrowArrayCount(polygons->indices);
  const int64_t vertices = count / stride;
  if (vertices == 0) return;
  const int32_t* in = GrowArrayGet<int32_t>(polygons->indices, 0);
  auto vertexValid = [&](int64_t k) {
    for (const CheckedInput& input : inputs) {
      int32_t index = in[k * stride + input.offset];
      if (index < 0 || index >= input.tuples) return false;
    }
    return true;
  };
  int64_t firstBad = -1;
  for (int64_t k = 0; k < vertices && firstBad < 0; ++k) {
    if (!vertexValid(k)) firstBad = k;
  }
  if (firstBad < 0) return;
  GrowArray* out = GrowArrayCreate(sizeof(int32_t));
  GrowArrayReserve(out, count);
  int64_t dropped = 0;
  for (int64_t first = 0; first < vertices; first += 3) {
    int64_t last = std::min<int64_t>(first + 3, vertices);
    bool valid = first + 3 <= firstBad;
    if (!valid) {
      valid = true;
      for (int64_t k = first; k < last && valid; ++k) valid = vertexValid(k);
    }
    if (!valid) {
      ++dropped;
      continue;
    }
    for (int64_t i = first * stride; i < last * stride; ++i) GrowArrayAppend(out, &in[i]);
  }
  for (int64_t i = vertices * stride; i < count; ++i) GrowArrayAppend(out, &in[i]);
  GrowArrayDestroy(polygons->indices);
  polygons->indices = out;
  Warn(document, "geometry " + Quote(geometryId) + ": " + std::to_string(dropped) +
                     " triangles with indices outside their arrays were dropped");
}

// The sum of the "count" attributes of the mesh's children of one kind, and how many there are.
std::pair<int64_t, int64_t> CountLists(pugi::xml_node mesh, std::string_view kind) {
  int64_t lists = 0;
  int64_t primitives = 0;
  for (pugi::xml_node list = FirstChild(mesh, {kind}); list; list = NextSibling(list, {kind})) {
    int32_t count = 0;
    ++lists;
    if (IntAttribute(list, "count", &count) && count > 0) primitives += count;
  }
  return {lists, primitives};
}

std::string Lists(int64_t n) { return std::to_string(n) + (n == 1 ? " list" : " lists"); }

// Names what the reading rules leave out of a mesh, so that the designer knows what the game will
// not show and what to export instead.
void WarnUnreadMeshParts(const ColladaDocument& document, pugi::xml_node mesh, pugi::xml_node vertices,
                         std::string_view geometryId) {
  const std::string geometry = "geometry " + Quote(geometryId);
  struct Unread {
    const char* kind;
    const char* what;
  };
  static constexpr Unread kNeverRead[] = {{"polygons", "polygons"}, {"tristrips", "strips"}, {"trifans", "fans"},
                                          {"lines", "lines"},       {"linestrips", "line strips"}};
  for (const Unread& unread : kNeverRead) {
    auto [lists, primitives] = CountLists(mesh, unread.kind);
    if (lists == 0) continue;
    Warn(document, geometry + ": <" + unread.kind + "> is not read (" + Lists(lists) + ", " +
                       std::to_string(primitives) + " " + unread.what + " will not show): export triangles or polylists");
  }
  if (FirstChild(mesh, {"polylist"})) {
    auto [lists, triangles] = CountLists(mesh, "triangles");
    if (lists > 0) {
      Warn(document, geometry + ": its <triangles> are not read beside its <polylist> lists (" + Lists(lists) + ", " +
                         std::to_string(triangles) +
                         " triangles will not show): export all of the mesh as one kind");
    }
  }
  std::string later;
  pugi::xml_node first = FirstChild(vertices, {"input"});
  for (pugi::xml_node input = NextSibling(first, {"input"}); input; input = NextSibling(input, {"input"})) {
    std::string_view semantic;
    Attribute(input, "semantic", &semantic);
    later += later.empty() ? "" : ", ";
    later += Quote(semantic);
  }
  if (!later.empty()) {
    Warn(document, geometry + ": the inputs of <vertices> after the first (" + later +
                       ") are not read: export them as inputs of the triangles or polylists");
  }
}

// Texture coordinates that are not finite would make the whole list invisible: they become 0,
// with one warning per coordinate source.
void ClearNonFiniteTexCoords(const ColladaDocument& document, const PolygonData* polygons, const ArrayIndex& arrays,
                             std::unordered_set<const FloatArray*>* cleared, std::string_view geometryId) {
  for (int64_t i = 0; i < GrowArrayCount(polygons->texSourceIds); ++i) {
    auto found = arrays.find(std::u16string(TexSourceIdAt(polygons, i)->View()));
    if (found == arrays.end() || !cleared->insert(found->second).second) continue;
    GrowArray* tuples = found->second->tuples;
    const int64_t values = GrowArrayCount(tuples) * static_cast<int64_t>(tuples->elementSize / sizeof(float));
    float* value = values > 0 ? static_cast<float*>(GrowArrayAt(tuples, 0)) : nullptr;
    int64_t replaced = 0;
    for (int64_t k = 0; k < values; ++k) {
      if (!std::isfinite(value[k])) {
        value[k] = 0.0f;
        ++replaced;
      }
    }
    if (replaced > 0) {
      Warn(document, "geometry " + Quote(geometryId) + ": texture coordinate source " +
                         Quote(Utf16ToUtf8(found->second->id.View())) + " holds " + std::to_string(replaced) +
                         " values that are not finite (INF or NaN); they read as 0");
    }
  }
}

ModelGeometry* ReadGeometry(const ColladaDocument& document, pugi::xml_node element, std::string* scratch) {
  std::string_view id;
  if (!Attribute(element, "id", &id)) {
    Warn(document, "a geometry without \"id\" was skipped");
    return nullptr;
  }
  pugi::xml_node mesh = FirstChild(element, {"mesh"});
  if (!mesh) {
    Warn(document, "geometry " + Quote(id) + " has no \"mesh\" and was skipped");
    return nullptr;
  }
  pugi::xml_node vertices = FirstChild(mesh, {"vertices"});
  pugi::xml_node firstInput = vertices ? FirstChild(vertices, {"input"}) : pugi::xml_node();
  std::string_view vid;
  std::string_view pos;
  if (!firstInput || !Attribute(vertices, "id", &vid) || !Attribute(firstInput, "source", &pos)) {
    Warn(document, "geometry " + Quote(id) + " has no \"vertices\" with \"id\" and an input and was skipped");
    return nullptr;
  }
  pos = DropFirst(pos);
  WarnUnreadMeshParts(document, mesh, vertices, id);

  // Sources and primitive lists are read independently (on several threads for big documents),
  // then kept in document order; their warnings follow in the same order.
  std::vector<pugi::xml_node> sources;
  std::vector<pugi::xml_node> lists;
  for (pugi::xml_node source = FirstChild(mesh, {"source"}); source; source = NextSibling(source, {"source"})) {
    sources.push_back(source);
  }
  const bool polylist = static_cast<bool>(FirstChild(mesh, {"polylist"}));
  const char* kind = polylist ? "polylist" : "triangles";
  for (pugi::xml_node list = FirstChild(mesh, {kind}); list; list = NextSibling(list, {kind})) lists.push_back(list);
  const std::size_t items = sources.size() + lists.size();
  std::vector<FloatArray*> readArrays(sources.size(), nullptr);
  std::vector<PolygonData*> readLists(lists.size(), nullptr);
  std::vector<Messages> messages(items);
  auto readItem = [&](int k) {
    std::size_t item = static_cast<std::size_t>(k);
    std::string local;
    if (item < sources.size()) {
      readArrays[item] = ReadSource(&messages[item], sources[item], vid, pos, id, &local);
    } else {
      std::size_t list = item - sources.size();
      readLists[list] = ReadPrimitives(&messages[item], lists[list], polylist, id, &local);
    }
  };
  try {
    if (document.bytes >= kParallelDocumentBytes) {
      ParallelFor(static_cast<int>(items), readItem);
    } else {
      for (std::size_t k = 0; k < items; ++k) readItem(static_cast<int>(k));
    }
  } catch (...) {
    for (FloatArray* array : readArrays) ReleaseFloatArray(array);
    for (PolygonData* list : readLists) ReleasePolygonData(list);
    throw;
  }
  for (const Messages& list : messages) {
    for (const std::string& message : list) Warn(document, message);
  }

  Owned<ModelGeometry, ReleaseGeometry> owned{CreateModelGeometry()};
  ModelGeometry* geometry = owned.record;
  AssignText(&geometry->id, id);
  ArrayIndex arrays;
  std::size_t next = 0;
  try {
    for (; next < readArrays.size(); ++next) {
      if (FloatArray* array = readArrays[next]) {
        AppendRecord(geometry->floatArrays, array);
        readArrays[next] = nullptr;
        arrays.emplace(std::u16string(array->id.View()), array);  // the first array of an id wins
      }
    }
    std::unordered_set<const FloatArray*> cleared;
    for (next = 0; next < readLists.size(); ++next) {
      if (PolygonData* polygons = readLists[next]) {
        ClearNonFiniteTexCoords(document, polygons, arrays, &cleared, id);
        DropInvalidTriangles(document, polygons, arrays, id);
        AppendRecord(geometry->polygons, polygons);
        readLists[next] = nullptr;
      }
    }
  } catch (...) {
    for (FloatArray* array : readArrays) ReleaseFloatArray(array);
    for (PolygonData* list : readLists) ReleasePolygonData(list);
    throw;
  }
  (void)scratch;
  return owned.Take();
}

// The material symbols the visual scenes bind: the first "instance_material" of each "symbol",
// anywhere below the scenes' nodes, gives the material name of its "target". The walk follows
// sibling and parent links, so any nesting depth is safe.
std::unordered_map<std::u16string, std::u16string> SceneBindings(const ColladaDocument& document) {
  std::unordered_map<std::u16string, std::u16string> bindings;
  pugi::xml_node scenes = FirstAtPath(document.xml, {{"COLLADA"}, {"library_visual_scenes"}});
  for (; scenes; scenes = NextSibling(scenes, {"library_visual_scenes"})) {
    pugi::xml_node current = scenes.first_child();
    while (current) {
      std::string_view symbol;
      std::string_view target;
      if (IsElement(current, "instance_material") && Attribute(current, "symbol", &symbol) &&
          Attribute(current, "target", &target)) {
        Text1024 key;
        Text1024 name;
        AssignText(&key, symbol);
        AssignText(&name, DropFirst(target));
        bindings.try_emplace(std::u16string(key.View()), std::u16string(name.View()));
      }
      if (current.first_child()) {
        current = current.first_child();
        continue;
      }
      while (current && current != scenes && !current.next_sibling()) current = current.parent();
      if (!current || current == scenes) break;
      current = current.next_sibling();
    }
  }
  return bindings;
}

// A primitive list's "material" is often a symbol that the scene binds to a material. A list
// whose value names no material takes the bound material instead, when one of that name exists;
// lists that name a material keep it.
void BindMaterialSymbols(ModelData* model, const ColladaDocument& document) {
  std::unordered_set<std::u16string> names;
  for (int64_t m = 0; m < GrowArrayCount(model->materials); ++m) {
    if (const ModelMaterial* material = RecordAt<ModelMaterial>(model->materials, m)) {
      names.emplace(material->name.View());
    }
  }
  bool scanned = false;
  std::unordered_map<std::u16string, std::u16string> bindings;
  for (int64_t g = 0; g < GrowArrayCount(model->geometries); ++g) {
    const ModelGeometry* geometry = RecordAt<ModelGeometry>(model->geometries, g);
    for (int64_t l = 0; geometry != nullptr && l < GrowArrayCount(geometry->polygons); ++l) {
      PolygonData* polygons = RecordAt<PolygonData>(geometry->polygons, l);
      if (polygons == nullptr || polygons->materialId.Empty()) continue;
      std::u16string symbol(polygons->materialId.View());
      if (names.count(symbol) != 0) continue;
      if (!scanned) {
        bindings = SceneBindings(document);
        scanned = true;
      }
      auto bound = bindings.find(symbol);
      if (bound != bindings.end() && names.count(bound->second) != 0) polygons->materialId.Assign(bound->second);
    }
  }
}

}  // namespace

bool ReadColladaGeometries(ModelData* model, const ColladaDocument& document) {
  std::string scratch;
  ForEachAtPath(document.xml, {{"COLLADA"}, {"library_geometries"}, {"geometry"}}, [&](pugi::xml_node element) {
    if (ModelGeometry* geometry = ReadGeometry(document, element, &scratch)) {
      AppendRecord(model->geometries, geometry);
    }
  });
  BindMaterialSymbols(model, document);
  return true;
}
