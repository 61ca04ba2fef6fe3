#include "collision/ColliderFile.h"

#include <string>

#include "platform/LineReader.h"
#include "platform/MemoryPolicy.h"
#include "platform/Numbers.h"
#include "platform/TextEncoding.h"

namespace {

// Tag lines are read like fgets into a 1024-byte buffer; longer lines come in pieces.
constexpr std::size_t kTagLineBuffer = 1024;
constexpr std::size_t kModelIdLineBuffer = 1024;
constexpr std::size_t kMatrixLineBuffer = 2048;
// A data line is sized at 128 characters per value it announces.
constexpr int64_t kCharactersPerAnnouncedValue = 128;
constexpr int kMatrixValues = 16;
// Added to a bone number (read as a real, like every value of a weights line but the counts) so
// that truncation towards zero gives the written integer.
constexpr double kBoneNumberBias = 0.00001;
// Files beyond this are refused rather than loaded whole.
constexpr std::size_t kMaxColliderFileBytes = std::size_t{32} << 20;
// Bytes one file may make the reader allocate: the memory policy's budget (MemoryPolicy.h), in
// two parts so that a huge count cannot starve the records around it. Values (tuples, weight
// rows) get three quarters: a complete file spends at least two bytes of text per 4-byte value,
// which leaves room for zero padding of short data lines. Records (shapes, float arrays, polygon
// blocks, a few hundred bytes each with their lists) get the rest.
int64_t ValueBudgetFor(std::size_t fileBytes) { return static_cast<int64_t>(MemoryBudgetFor(fileBytes) / 4 * 3); }
int64_t RecordBudgetFor(std::size_t fileBytes) { return static_cast<int64_t>(MemoryBudgetFor(fileBytes) / 4); }
// What a record costs beyond its own size: allocation headers and the empty lists it starts with.
constexpr int64_t kRecordOverhead = 128;
// What the first element of a list allocates beneath it.
constexpr int64_t kListStorageBytes = 4096;
constexpr int64_t kWeightRowBytes = sizeof(WeightRow);

enum class Separators {
  kShape,   // outside blocks and in a shape block: space [ ] < > line end
  kNested,  // float array, polygon and weights blocks: space < > line end
  kData,    // data lines: space, line end
};

bool IsSeparator(unsigned char c, Separators set) {
  if (c == ' ' || c == '\n' || c == '\r') return true;
  if (set == Separators::kData) return false;
  if (c == '<' || c == '>') return true;
  return set == Separators::kShape && (c == '[' || c == ']');
}

// Splits a line into tokens at runs of separators. It steps over whole CP932 characters, so a
// trail byte that happens to equal "[" or "]" never cuts an identifier.
class Tokens {
 public:
  Tokens(std::string_view text, Separators set) : text_(text), set_(set) {}

  bool Next(std::string_view* token) {
    while (position_ < text_.size() &&
           IsSeparator(static_cast<unsigned char>(text_[position_]), set_)) {
      ++position_;
    }
    if (position_ >= text_.size()) return false;
    std::size_t start = position_;
    while (position_ < text_.size() &&
           !IsSeparator(static_cast<unsigned char>(text_[position_]), set_)) {
      position_ += static_cast<std::size_t>(Cp932CharLength(static_cast<unsigned char>(text_[position_])));
    }
    if (position_ > text_.size()) position_ = text_.size();
    *token = text_.substr(start, position_ - start);
    return true;
  }

 private:
  std::string_view text_;
  Separators set_;
  std::size_t position_ = 0;
};

// The tag and value tokens of a tag line; both empty when absent.
struct TagLine {
  std::string_view tag;
  std::string_view value;
};

TagLine SplitTagLine(std::string_view line, Separators set) {
  TagLine result;
  Tokens tokens(line, set);
  if (tokens.Next(&result.tag)) tokens.Next(&result.value);
  return result;
}

// A line as the C string it is read into: a NUL byte ends it.
std::string_view CString(std::string_view line) { return line.substr(0, line.find('\0')); }

void AssignIdentifier(Text1024* text, std::string_view bytes) { text->Assign(Cp932ToUtf16(bytes)); }

int32_t ColliderTypeOf(std::string_view keyword) {
  if (keyword == "COLLIDER_TYPE_SPHERE") return kColliderTypeSphere;
  if (keyword == "COLLIDER_TYPE_BOX") return kColliderTypeBox;
  if (keyword == "COLLIDER_TYPE_CAPSULE") return kColliderTypeCapsule;
  if (keyword == "COLLIDER_TYPE_RECT") return kColliderTypeRect;
  if (keyword == "COLLIDER_TYPE_MESH") return kColliderTypeMesh;
  return kColliderTypeNone;
}

class ColliderFileParser {
 public:
  ColliderFileParser(Collider* collider, std::string_view text, WarningSink* warnings)
      : collider_(collider),
        lines_(text),
        warnings_(warnings),
        valueBudget_(ValueBudgetFor(text.size())),
        recordBudget_(RecordBudgetFor(text.size())) {}

  void Run() {
    std::string_view line;
    while (ReadTagLine(&line)) {
      TagLine tag = SplitTagLine(line, Separators::kShape);
      if (tag.tag == "MODEL_ID") {
        std::string_view data;
        if (ReadDataLine(kModelIdLineBuffer, &data)) {
          std::string_view first;
          Tokens tokens(data, Separators::kData);
          AssignIdentifier(&collider_->name, tokens.Next(&first) ? first : std::string_view());
        }
      } else if (tag.tag == "GEOMETRY_BEGIN") {
        CollisionShape* shape = ReadShape();
        if (shape != nullptr) Keep(collider_->shapes, shape, sizeof(CollisionShape), "shape");
      }
    }
  }

 private:
  bool ReadTagLine(std::string_view* line) {
    LinePiece<char> piece;
    if (!lines_.ReadNarrow(kTagLineBuffer, &piece)) return false;
    *line = CString(piece.text);
    return true;
  }

  bool ReadDataLine(std::size_t bufferSize, std::string_view* line) {
    LinePiece<char> piece;
    if (!lines_.ReadNarrow(bufferSize, &piece)) return false;
    *line = CString(piece.text);
    return true;
  }

  // The fgets buffer of a data line that announces count1 x count2 values (both positive). It
  // never needs to exceed what is left of the file, which keeps the products from overflowing.
  std::size_t DataLineBuffer(int64_t count1, int64_t count2) const {
    const int64_t enough = static_cast<int64_t>(lines_.Remaining()) + 2;
    if (count1 > enough / kCharactersPerAnnouncedValue) return static_cast<std::size_t>(enough);
    int64_t buffer = count1 * kCharactersPerAnnouncedValue;
    if (count2 > enough / buffer + 1) return static_cast<std::size_t>(enough);
    buffer *= count2;
    return static_cast<std::size_t>(buffer < enough ? buffer : enough);
  }

  // How many of `wanted` items of `bytesPerItem` bytes the file may still allocate.
  int64_t GrantItems(int64_t wanted, int64_t bytesPerItem) {
    int64_t affordable = valueBudget_ / bytesPerItem;
    int64_t granted = wanted < affordable ? wanted : affordable;
    valueBudget_ -= granted * bytesPerItem;
    return granted;
  }

  // Appends a finished record to its list while the budget lasts; past it the record is
  // released, and the first one dropped is reported.
  template <class T>
  void Keep(GrowArray* list, T* record, int64_t bytes, const char* what) {
    bytes += kRecordOverhead;
    if (GrowArrayCount(list) == 0) bytes += kListStorageBytes;
    if (bytes <= recordBudget_) {
      recordBudget_ -= bytes;
      AppendRecord(list, record);
      return;
    }
    if (!budgetReported_) {
      Report("more records than the memory limit of the file allows (64 MiB + 8 x its size); this " +
             std::string(what) + " and later ones are dropped");
      budgetReported_ = true;
    }
    Release(record);
  }
  static void Release(CollisionShape* shape) { ReleaseCollisionShape(shape); }
  static void Release(FloatArray* array) { ReleaseFloatArray(array); }
  static void Release(CollisionPolygons* polygons) { ReleaseCollisionPolygons(polygons); }

  void Report(const std::string& message) {
    Warn(warnings_, "collider file, byte " + std::to_string(lines_.Position()) + ": " + message);
  }

  // Reads one shape block after its "GEOMETRY_BEGIN"; null when the file ends inside it.
  CollisionShape* ReadShape() {
    CollisionShape* shape = CreateCollisionShape();
    std::string_view line;
    while (ReadTagLine(&line)) {
      TagLine tag = SplitTagLine(line, Separators::kShape);
      bool complete = true;
      if (tag.tag == "GEOMETRY_ID") {
        AssignIdentifier(&shape->name, tag.value);
      } else if (tag.tag == "BIND_SHAPE_MATRIX") {
        ReadMatrix(shape);
      } else if (tag.tag == "COLLIDER_TYPE") {
        shape->type = ColliderTypeOf(tag.value);
      } else if (tag.tag == "R") {
        shape->radius = CAtofFloat(tag.value);
      } else if (tag.tag == "FLOAT_ARRAY_BEGIN") {
        complete = ReadFloatArray(shape);
      } else if (tag.tag == "POLYGON_DATA_BEGIN") {
        complete = ReadPolygons(shape);
      } else if (tag.tag == "WEIGHTS_BEGIN") {
        complete = ReadWeights(shape);
      } else if (tag.tag == "GEOMETRY_END") {
        return shape;
      }
      if (!complete) break;
    }
    Report("the file ends inside a shape block; the shape is dropped");
    ReleaseCollisionShape(shape);
    return nullptr;
  }

  void ReadMatrix(CollisionShape* shape) {
    std::string_view data;
    if (!ReadDataLine(kMatrixLineBuffer, &data)) return;
    Tokens tokens(data, Separators::kData);
    std::string_view token;
    for (int i = 0; i < kMatrixValues; ++i) {
      shape->bindShapeMatrix.m[i] = tokens.Next(&token) ? CAtofFloat(token) : 0.0f;
    }
  }

  // False when the file ends inside the block (the array is dropped).
  bool ReadFloatArray(CollisionShape* shape) {
    FloatArray* array = CreateFloatArray();
    int32_t width = 0;
    int32_t count = 0;
    std::string_view line;
    while (ReadTagLine(&line)) {
      TagLine tag = SplitTagLine(line, Separators::kNested);
      if (tag.tag == "FLOAT_ARRAY_ID") {
        AssignIdentifier(&array->id, tag.value);
      } else if (tag.tag == "FLOAT_ARRAY_FLOAT_COUNT") {
        width = CAtoi(tag.value);
      } else if (tag.tag == "FLOAT_ARRAY_COUNT") {
        count = CAtoi(tag.value);
      } else if (tag.tag == "FLOAT_ARRAY") {
        if (width > 0 && count > 0) ReadTuples(array, width, count);
      } else if (tag.tag == "FLOAT_ARRAY_END") {
        if (array->tuples == nullptr) array->tuples = GrowArrayCreate(3 * sizeof(float));
        Keep(shape->floatArrays, array, sizeof(FloatArray), "float array");
        return true;
      }
    }
    ReleaseFloatArray(array);
    return false;
  }

  void ReadTuples(FloatArray* array, int32_t width, int32_t count) {
    std::string_view data;
    if (!ReadDataLine(DataLineBuffer(count, width), &data)) return;
    if (width < 2 || width > 4) {
      Report("float array with " + std::to_string(width) + " floats per tuple keeps no tuples");
      return;
    }
    const int64_t elementSize = width * static_cast<int64_t>(sizeof(float));
    if (array->tuples == nullptr) {
      array->tuples = GrowArrayCreate(elementSize);
    } else if (array->tuples->elementSize != elementSize) {
      Report("float array changes its tuple width; the second data line is skipped");
      return;
    }
    int64_t kept = GrantItems(count, elementSize);
    if (kept < count) {
      Report("float array announces " + std::to_string(count) + " tuples, more than the file can hold; " +
             std::to_string(kept) + " kept");
    }
    GrowArrayReserve(array->tuples, kept);
    Tokens tokens(data, Separators::kData);
    std::string_view token;
    bool more = true;
    for (int64_t t = 0; t < kept; ++t) {
      float tuple[4] = {0, 0, 0, 0};
      for (int32_t c = 0; c < width && more; ++c) {
        more = tokens.Next(&token);
        if (more) tuple[c] = CAtofFloat(token);
      }
      GrowArrayAppend(array->tuples, tuple);
    }
  }

  bool ReadPolygons(CollisionShape* shape) {
    CollisionPolygons* polygons = CreateCollisionPolygons();
    std::string_view line;
    while (ReadTagLine(&line)) {
      TagLine tag = SplitTagLine(line, Separators::kNested);
      if (tag.tag == "VERTEX_ID") {
        AssignIdentifier(&polygons->vertexSourceId, tag.value);
      } else if (tag.tag == "NORMAL_ID") {
        AssignIdentifier(&polygons->normalSourceId, tag.value);
      } else if (tag.tag == "POLYGON_INDEX_COUNT") {
        int32_t announced = CAtoi(tag.value);
        if (announced > 0) ReadIndices(polygons, announced);
      } else if (tag.tag == "POLYGON_DATA_END") {
        Keep(shape->polygons, polygons,
             sizeof(CollisionPolygons) + static_cast<int64_t>(sizeof(int32_t)) *
                                             (GrowArrayCount(polygons->vertexIndices) +
                                              GrowArrayCount(polygons->normalIndices)),
             "polygon block");
        return true;
      }
    }
    ReleaseCollisionPolygons(polygons);
    return false;
  }

  // Every value of the line is taken; the announced count only sizes the line, so what is
  // stored is bounded by the line itself.
  void ReadIndices(CollisionPolygons* polygons, int32_t announced) {
    std::string_view data;
    if (!ReadDataLine(DataLineBuffer(announced, 1), &data)) return;
    Tokens tokens(data, Separators::kData);
    std::string_view token;
    bool firstPair = true;
    bool haveVertex = false;
    int32_t vertex = 0;
    while (tokens.Next(&token)) {
      int32_t value = CAtoi(token);
      if (!haveVertex) {
        vertex = value;
        haveVertex = true;
        continue;
      }
      GrowArrayPush(polygons->vertexIndices, vertex);
      GrowArrayPush(polygons->normalIndices, value);
      polygons->pairCount = firstPair ? 1 : polygons->pairCount + 1;
      firstPair = false;
      haveVertex = false;
    }
    if (haveVertex) GrowArrayPush(polygons->vertexIndices, vertex);
  }

  bool ReadWeights(CollisionShape* shape) {
    int32_t rows = 0;
    std::string_view line;
    while (ReadTagLine(&line)) {
      TagLine tag = SplitTagLine(line, Separators::kNested);
      if (tag.tag == "WEIGHTS_SIZE") {
        rows = CAtoi(tag.value);
        // Once a table exists its row count stays the size the runtime may index; a later
        // "WEIGHTS_SIZE" only sizes the next table.
        if (shape->weights == nullptr) shape->weightsSize = rows;
      } else if (tag.tag == "APPLY_BONE_NUM") {
        int32_t cells = CAtoi(tag.value);
        if (rows > 0 && cells > 0) ReadWeightTable(shape, rows, cells);
      } else if (tag.tag == "WEIGHTS_END") {
        return true;
      }
    }
    return false;
  }

  void ReadWeightTable(CollisionShape* shape, int32_t rows, int32_t cells) {
    int64_t kept = GrantItems(rows, kWeightRowBytes);
    if (kept < rows) {
      Report("weights announce " + std::to_string(rows) + " rows, more than the memory limit of the file " +
             "allows (64 MiB + 8 x its size); " + std::to_string(kept) + " kept");
    }
    // A second table for the same shape replaces the first.
    delete[] shape->weights;
    shape->weights = kept > 0 ? new WeightRow[static_cast<std::size_t>(kept)]() : nullptr;
    shape->weightsSize = static_cast<int32_t>(kept);
    if (cells > kInfluencesPerVertex) {
      Report("weights rows of " + std::to_string(cells) + " bones keep their first " +
             std::to_string(kInfluencesPerVertex));
    }
    std::string_view data;
    if (!ReadDataLine(DataLineBuffer(rows, cells), &data)) return;
    Tokens tokens(data, Separators::kData);
    std::string_view token;
    bool more = true;
    const int32_t stored = cells < kInfluencesPerVertex ? cells : kInfluencesPerVertex;
    for (int64_t i = 0; i < kept; ++i) {
      WeightRow& row = shape->weights[i];
      // Once the line is used up the remaining pairs read as zero, so only the stored cells
      // need visiting.
      int32_t visit = more ? cells : stored;
      for (int32_t j = 0; j < visit; ++j) {
        if (!more && j >= stored) break;
        double bone = 0;
        float weight = 0;
        if (more && (more = tokens.Next(&token))) bone = CAtof(token);
        if (more && (more = tokens.Next(&token))) weight = CAtofFloat(token);
        if (j < stored) row.slots[j] = {static_cast<float>(bone + kBoneNumberBias), weight};
      }
    }
  }

  Collider* collider_;
  LineReader lines_;
  WarningSink* warnings_;
  int64_t valueBudget_;
  int64_t recordBudget_;
  bool budgetReported_ = false;
};

}  // namespace

void ReadColliderText(Collider* collider, std::string_view text, WarningSink* warnings) {
  ColliderFileParser(collider, text, warnings).Run();
}

bool ReadColliderFile(Collider* collider, std::u16string_view path, WarningSink* warnings) {
  std::string bytes;
  std::string reason;
  if (!LoadWholeFile(path, kMaxColliderFileBytes, &bytes, &reason)) {
    Warn(warnings, "collider file " + reason);
    return false;
  }
  ReadColliderText(collider, bytes, warnings);
  return true;
}
