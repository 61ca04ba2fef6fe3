// The text model reader's top level and its material, texture and geometry blocks. Tag lines are
// read as wide text of at most 1023 characters (a longer line comes in several pieces); value
// lines as narrow text with the buffer each tag announces. Records are appended only when their
// end tag is read; a block cut off by the end of the file is dropped.
#include "model/TextModelReader.h"

#include <algorithm>
#include <string>

#include "platform/Numbers.h"
#include "platform/Paths.h"

using namespace textfile;

namespace {

// Buffer sizes include one place for the terminator, so 1024 admits 1023 characters. Whatever a
// longer line still holds stays in the reader and comes back from the next read, where a block
// loop would take it for a tag line.
constexpr std::size_t kTagLineBuffer = 1024;
constexpr std::size_t kColorLineBuffer = 1024;
constexpr std::size_t kBindShapeLineBuffer = 2048;
constexpr std::size_t kBoneArrayLineBuffer = 16384;
constexpr int kColorValues = 4;
constexpr int kMatrixValues = 16;
// Added to each bone index as a double, before the sum is stored as a float, so that truncating
// the stored index gives the written integer.
constexpr double kBoneIndexBias = 0.00001;
// Weight tables up to this many rows are made as announced even when the data line is short;
// longer ones are cut to the rows the line can fill.
constexpr std::int64_t kWeightRowsAlwaysKept = 64;

// False means the end of the file. The block loops stop on it, so an end reached inside a nested
// block also ends the loops around it, and each block then decides what to do with its unfinished
// record.
bool ReadTag(TextModelFile* file, const Separators& separators, TagLine* tag) {
  LinePiece<char16_t> piece;
  if (!file->lines.ReadWide(kTagLineBuffer, &piece)) return false;
  *tag = SplitTag(piece.text, separators);
  return true;
}

// The first space-separated token of the next line; false at the end of the file or when the
// line has no token.
bool ReadFirstToken(TextModelFile* file, std::size_t bufferSize, const Separators& separators,
                    std::u16string_view* token) {
  LinePiece<char16_t> piece;
  if (!file->lines.ReadWide(bufferSize, &piece)) return false;
  Tokenizer<char16_t> tokens(piece.text, separators);
  // Both callers assign the token to the model before they read another line, and leave the old
  // text in place when this returns false.
  return tokens.Next(token);
}

// Reads the next value line with `bufferSize` into `values` (missing numbers are 0).
void ReadValueLine(TextModelFile* file, std::size_t bufferSize, float* values, int count) {
  LinePiece<char> piece;
  if (!file->lines.ReadNarrow(bufferSize, &piece)) {
    // The end of the file: the values stay as they were.
    return;
  }
  ReadFloats(piece.text, values, count);
}

// At the end of the file the colour keeps the value it had. A short line still replaces all four
// components: "0.5 0.5" gives 0.5, 0.5, 0, 0.
void ReadColor(TextModelFile* file, Color4* color) {
  float values[kColorValues];
  LinePiece<char> piece;
  if (!file->lines.ReadNarrow(kColorLineBuffer, &piece)) return;
  ReadFloats(piece.text, values, kColorValues);
  *color = Color4{values[0], values[1], values[2], values[3]};
}

void ReadMaterialBlock(ModelData* model, TextModelFile* file) {
  ModelMaterial* material = CreateModelMaterial();
  // A refused record is still parsed up to its end tag. Returning early would leave the block's
  // lines to the top-level loop, which would try them as tags of its own.
  bool keep = file->budget.Take(sizeof(ModelMaterial), "materials");
  TagLine tag;
  while (ReadTag(file, kTopLevel, &tag)) {
    if (tag.tag == u"MATERIAL_NAME") {
      material->name.Assign(tag.value);
    } else if (tag.tag == u"TEXTURE_NAME") {
      material->textureName.Assign(tag.value);
    } else if (tag.tag == u"DIFFUSE") {
      ReadColor(file, &material->diffuse);
    } else if (tag.tag == u"AMBIENT") {
      ReadColor(file, &material->ambient);
    } else if (tag.tag == u"SPECULAR") {
      ReadColor(file, &material->specular);
    } else if (tag.tag == u"EMMITION") {
      ReadColor(file, &material->emission);
    } else if (tag.tag == u"MATERIAL_END") {
      if (keep) {
        // From here the model holds the pointer. The other ways out of the loop reach the delete
        // below, so the record is either appended or freed, not both.
        AppendRecord(model->materials, material);
        return;
      }
      break;
    }
  }
  // With `keep` set, this point is reached only when the tags run out, since the break above is
  // taken only for a refused record. The refusal is left to the budget, which was given the same
  // warning sink.
  if (keep) Warn(file->warnings, "material block cut off by the end of the file; dropped");
  delete material;
}

// Works like ReadMaterialBlock: the fields are filled in any order, a repeated tag overwrites the
// earlier value, and the end tag decides between appending and deleting.
void ReadTextureBlock(ModelData* model, TextModelFile* file) {
  ModelTexture* texture = CreateModelTexture();
  bool keep = file->budget.Take(sizeof(ModelTexture), "textures");
  TagLine tag;
  while (ReadTag(file, kTopLevel, &tag)) {
    if (tag.tag == u"TEXTURE_ID") {
      texture->id.Assign(tag.value);
    } else if (tag.tag == u"TEXTURE_NAME") {
      texture->name.Assign(tag.value);
    } else if (tag.tag == u"TEXTURE_END") {
      if (keep) {
        AppendRecord(model->textures, texture);
        return;
      }
      break;
    }
  }
  if (keep) Warn(file->warnings, "texture block cut off by the end of the file; dropped");
  delete texture;
}

// Element size of a float array's tuples: 2, 3 or 4 floats; other widths keep no tuples.
bool HasTuples(std::int64_t width) { return width >= 2 && width <= 4; }

void ReadFloatArrayValues(TextModelFile* file, FloatArray* array, std::int64_t width,
                          std::int64_t count) {
  // An unsupported width still gets a valid, empty array, with one float as its element size.
  std::int64_t elementWidth = HasTuples(width) ? width : 1;
  // A second FLOAT_ARRAY tag in the same block replaces the values of the first.
  GrowArrayDestroy(array->tuples);
  array->tuples = GrowArrayCreate(elementWidth * static_cast<std::int64_t>(sizeof(float)));
  std::int64_t wanted = count * width;  // both at most 2^31 - 1: no overflow
  std::size_t buffer = ValueLineBuffer(wanted);
  if (buffer < 2) return;  // no room for a single character: the line stays unread
  LinePiece<char> piece;
  if (!file->lines.ReadNarrow(buffer, &piece)) return;
  // This test comes after the read on purpose: the data line of an unsupported width must be
  // consumed, or the block loop would read the numbers as tag lines.
  if (!HasTuples(width)) return;  // read and dropped
  // The reservation follows the text actually read, so a huge announced count with a short line
  // reserves little.
  std::int64_t taken = std::min(wanted, MaxTokens(piece.text.size()));
  GrowArrayReserve(array->tuples, taken / width);
  float tuple[4] = {0, 0, 0, 0};
  std::int64_t index = 0;
  // Numbers collect in `tuple`, which is appended each time it fills. With width 3 and count 2,
  // six values are wanted; a line of five appends one tuple after the third value, drops the last
  // two, and the warning reports 5 of 6.
  ForEachNumberToken(piece.text, [&](std::string_view token) {
    tuple[index % width] = CAtofFloat(token);
    ++index;
    if (index % width == 0) GrowArrayAppend(array->tuples, tuple);
    return index < wanted;
  });
  if (index < wanted) {
    Warn(file->warnings, "float array \"" + ForMessage(array->id.View()) + "\" holds " +
                             std::to_string(index) + " of " + std::to_string(wanted) + " values");
  }
}

void ReadFloatArrayBlock(ModelGeometry* geometry, TextModelFile* file, bool keepGeometry) {
  FloatArray* array = CreateFloatArray();
  // The budget is charged only if the enclosing geometry is itself being kept.
  bool keep = keepGeometry && file->budget.Take(sizeof(FloatArray), "float arrays");
  std::int64_t width = 0;
  std::int64_t count = 0;
  bool widthGiven = false;
  bool countGiven = false;
  TagLine tag;
  while (ReadTag(file, kDataBlock, &tag)) {
    if (tag.tag == u"FLOAT_ARRAY_ID") {
      array->id.Assign(tag.value);
    } else if (tag.tag == u"FLOAT_ARRAY_FLOAT_COUNT") {
      width = CAtoi(tag.value);
      widthGiven = true;
    } else if (tag.tag == u"FLOAT_ARRAY_COUNT") {
      count = CAtoi(tag.value);
      countGiven = true;
    } else if (tag.tag == u"FLOAT_ARRAY") {
      // The data line is read with the sizes known at this moment, so both count tags must come
      // before FLOAT_ARRAY. If one is absent or negative, the line is not consumed here and passes
      // through the tag loop.
      if (widthGiven && countGiven && width >= 0 && count >= 0) {
        ReadFloatArrayValues(file, array, width, count);
      }
    } else if (tag.tag == u"FLOAT_ARRAY_END") {
      // An array block without usable data is still kept; this gives it an empty array so that
      // `tuples` is not null in an appended record.
      if (array->tuples == nullptr) {
        std::int64_t elementWidth = HasTuples(width) ? width : 1;
        array->tuples = GrowArrayCreate(elementWidth * static_cast<std::int64_t>(sizeof(float)));
      }
      if (keep) {
        AppendRecord(geometry->floatArrays, array);
        return;
      }
      break;
    }
  }
  // No warning is given here: if the file ended inside this block, the enclosing geometry is cut
  // off too and ReadGeometryBlock reports it.
  ReleaseFloatArray(array);
}

void ReadPolygonBlock(ModelGeometry* geometry, TextModelFile* file, bool keepGeometry) {
  PolygonData* polygons = CreatePolygonData();
  bool keep = keepGeometry && file->budget.Take(sizeof(PolygonData), "primitive lists");
  TagLine tag;
  // A negative offset is ignored, which leaves the value from creation or from an earlier tag.
  auto setOffset = [](int32_t* offset, std::u16string_view value) {
    int parsed = CAtoi(value);
    if (parsed >= 0) *offset = parsed;
  };
  while (ReadTag(file, kDataBlock, &tag)) {
    if (tag.tag == u"MATERIAL_ID") {
      polygons->materialId.Assign(tag.value);
    } else if (tag.tag == u"VERTEX_ID") {
      polygons->vertexSourceId.Assign(tag.value);
    } else if (tag.tag == u"NORMAL_ID") {
      polygons->normalSourceId.Assign(tag.value);
    } else if (tag.tag == u"COLOR_ID") {
      polygons->colorSourceId.Assign(tag.value);
    } else if (tag.tag == u"TEX_ID") {
      // The tag's value is the number of lines that follow, each giving one set name as its first
      // token. A negative number reads none.
      int sets = CAtoi(tag.value);
      for (int i = 0; i < sets; ++i) {
        LinePiece<char16_t> piece;
        // Leaving at the end of the file keeps a huge announced number from looping on with
        // nothing to read.
        if (!file->lines.ReadWide(kTagLineBuffer, &piece)) break;
        std::u16string_view token;
        Tokenizer<char16_t> tokens(piece.text, kDataBlock);
        // A line without a token still counts as one of the announced lines: three lines with the
        // second blank give two names.
        if (!tokens.Next(&token)) continue;
        // Continues instead of stopping, because the remaining name lines must be consumed even
        // when they cannot be stored.
        if (!file->budget.Take(sizeof(Text1024), "texture-coordinate set names")) continue;
        AppendTexSourceId(polygons, token);
      }
    } else if (tag.tag == u"VERTEX_OFFSET") {
      setOffset(&polygons->vertexOffset, tag.value);
    } else if (tag.tag == u"NORMAL_OFFSET") {
      setOffset(&polygons->normalOffset, tag.value);
    } else if (tag.tag == u"COLOR_OFFSET") {
      setOffset(&polygons->colorOffset, tag.value);
    } else if (tag.tag == u"TEX_OFFSET") {
      setOffset(&polygons->texOffset, tag.value);
    } else if (tag.tag == u"POLYGON_INDEX_COUNT") {
      int announced = CAtoi(tag.value);
      if (announced > 0) {
        LinePiece<char> piece;
        // The announced count sets only how much of the line is read. Every token in that piece is
        // appended, and a second POLYGON_INDEX_COUNT adds to the same list.
        if (file->lines.ReadNarrow(ValueLineBuffer(announced), &piece)) {
          GrowArrayReserve(polygons->indices, std::min<std::int64_t>(announced, MaxTokens(piece.text.size())));
          ForEachNumberToken(piece.text, [&](std::string_view token) {
            int32_t index = CAtoi(token);
            GrowArrayAppend(polygons->indices, &index);
            return true;
          });
        }
      }
    } else if (tag.tag == u"POLYGON_DATA_END") {
      if (keep) {
        AppendRecord(geometry->polygons, polygons);
        return;
      }
      break;
    }
  }
  ReleasePolygonData(polygons);
}

// Needs `rows` and `perRow` of at least 1, which ReadWeightsBlock checks; `perRow` is used as a
// divisor. The line holds index and weight alternately, row after row.
void ReadWeights(ModelGeometry* geometry, TextModelFile* file, std::int64_t rows, std::int64_t perRow) {
  std::size_t buffer = ValueLineBuffer(SaturatedProduct(rows, perRow, std::int64_t{1} << 56));
  LinePiece<char> piece;
  bool haveLine = file->lines.ReadNarrow(buffer, &piece);
  // Rows the line can fill: a pair takes at least four characters ("1 1 ").
  std::int64_t pairs = haveLine ? MaxTokens(piece.text.size()) / 2 + 1 : 0;
  // The added 1 covers a partly filled last row. With 101 pairs and 4 per row this gives 26; for
  // 1000 announced rows the minimum of 64 then applies, while 30 announced rows stay 30.
  std::int64_t fillable = pairs / perRow + 1;
  std::int64_t kept = std::min(rows, std::max(fillable, kWeightRowsAlwaysKept));
  // Checked before the old table is deleted, so a refusal leaves an earlier table in place. The
  // data line has been consumed by then.
  if (!file->budget.Take(static_cast<std::size_t>(kept) * sizeof(WeightRow), "weight rows")) return;
  if (kept < rows) {
    Warn(file->warnings, "weights table of " + std::to_string(rows) + " rows cut to the " +
                             std::to_string(kept) + " its data line can fill");
  }
  // A second table for the same geometry replaces the first.
  delete[] geometry->weights;
  // The parentheses value-initialise the rows, so slots that the line does not reach hold defined
  // values.
  geometry->weights = new WeightRow[static_cast<std::size_t>(kept)]();
  geometry->weightsSize = static_cast<int32_t>(kept);
  // Without a data line the table still exists, with at most 64 default rows.
  if (!haveLine) return;
  std::int64_t value = 0;
  std::int64_t valuesWanted = 2 * kept * perRow;  // kept rows bound it well inside 64 bits
  // `value` counts tokens from 0. With 2 pairs per row, value 5 is pair 2, so row 1, slot 0, and
  // being odd it is the weight.
  ForEachNumberToken(piece.text, [&](std::string_view token) {
    std::int64_t pair = value / 2;
    std::int64_t row = pair / perRow;
    std::int64_t slot = pair % perRow;
    // Pairs beyond the slots of a row are dropped but still counted, which keeps the following
    // rows aligned.
    if (slot < kInfluencesPerVertex) {
      BoneInfluence& influence = geometry->weights[row].slots[slot];
      if (value % 2 == 0) {
        influence.boneIndex = static_cast<float>(CAtof(token) + kBoneIndexBias);
      } else {
        influence.weight = CAtofFloat(token);
      }
    }
    ++value;
    // This bound keeps `row` inside the table: the last value accepted belongs to pair kept *
    // perRow - 1, which lies in row kept - 1.
    return value < valuesWanted;
  });
}

void ReadWeightsBlock(ModelGeometry* geometry, TextModelFile* file) {
  std::int64_t rows = 0;
  TagLine tag;
  while (ReadTag(file, kDataBlock, &tag)) {
    if (tag.tag == u"WEIGHTS_SIZE") {
      rows = CAtoi(tag.value);
    } else if (tag.tag == u"APPLY_BONE_NUM") {
      // This tag triggers the read, so WEIGHTS_SIZE must come before it.
      std::int64_t perRow = CAtoi(tag.value);
      if (rows >= 1 && perRow >= 1) ReadWeights(geometry, file, rows, perRow);
    } else if (tag.tag == u"WEIGHTS_END") {
      return;
    }
  }
}

// Nested blocks read from the same file position and consume their own end tags, so this loop
// resumes on the line after them. They receive `keep`, so in a refused geometry arrays and
// primitive lists are parsed but not attached.
void ReadGeometryBlock(ModelData* model, TextModelFile* file) {
  ModelGeometry* geometry = CreateModelGeometry();
  bool keep = file->budget.Take(sizeof(ModelGeometry), "geometries");
  TagLine tag;
  while (ReadTag(file, kTopLevel, &tag)) {
    if (tag.tag == u"GEOMETRY_ID") {
      geometry->id.Assign(tag.value);
    } else if (tag.tag == u"VERTEX_COUNT") {
      // Announced but not needed: the arrays carry their own counts.
    } else if (tag.tag == u"BIND_SHAPE_MATRIX") {
      ReadValueLine(file, kBindShapeLineBuffer, geometry->bindShapeMatrix.m, kMatrixValues);
    } else if (tag.tag == u"FLOAT_ARRAY_BEGIN") {
      ReadFloatArrayBlock(geometry, file, keep);
    } else if (tag.tag == u"POLYGON_DATA_BEGIN") {
      ReadPolygonBlock(geometry, file, keep);
    } else if (tag.tag == u"WEIGHTS_BEGIN") {
      ReadWeightsBlock(geometry, file);
    } else if (tag.tag == u"GEOMETRY_END") {
      if (keep) {
        AppendRecord(model->geometries, geometry);
        return;
      }
      break;
    }
  }
  if (keep) Warn(file->warnings, "geometry block cut off by the end of the file; dropped");
  // The geometry may already hold arrays, primitive lists and weights, hence a release function
  // where materials and textures use a plain delete.
  ReleaseGeometry(geometry);
}

// All names stand on the one line after the tag. A second BONE_ARRAY adds to the list.
void ReadBoneArray(ModelData* model, TextModelFile* file) {
  LinePiece<char16_t> piece;
  if (!file->lines.ReadWide(kBoneArrayLineBuffer, &piece)) return;
  Tokenizer<char16_t> tokens(piece.text, kSpaceOnly);
  std::u16string_view name;
  while (tokens.Next(&name)) {
    // Stops at the first refusal; bones already appended stay in the model.
    if (!file->budget.Take(sizeof(ModelBone), "bones")) return;
    ModelBone* bone = CreateModelBone();
    bone->name.Assign(name);
    AppendRecord(model->boneArray, bone);
  }
}

}  // namespace

ModelBone* TextModelFile::FindArrayBone(const ModelData* model, std::u16string_view name) {
  // Names longer than a record holds are compared as the record keeps them.
  std::int64_t count = GrowArrayCount(model->boneArray);
  // Only bones appended since the last call are indexed, so repeated lookups do not rescan the
  // array. This relies on the array only growing, on names staying fixed once indexed, and on the
  // same model being passed each time.
  for (; indexedBones_ < count; ++indexedBones_) {
    ModelBone* bone = RecordAt<ModelBone>(model->boneArray, indexedBones_);
    if (bone != nullptr) bonesByName_.emplace(std::u16string(bone->name.View()), bone);  // first wins
  }
  Text1024 key;
  key.Assign(name);
  auto found = bonesByName_.find(std::u16string(key.View()));
  return found == bonesByName_.end() ? nullptr : found->second;
}

bool ReadModelText(ModelData* model, std::string_view bytes, std::u16string_view path,
                   WarningSink* warnings) {
  model->directory.Assign(DirectoryOf(path));
  TextModelFile file(bytes, warnings);
  TagLine tag;
  while (ReadTag(&file, kTopLevel, &tag)) {
    if (tag.tag == u"MODEL_ID") {
      std::u16string_view id;
      // The value stands on the line after the tag, not beside it. A blank line is consumed and
      // leaves the id unchanged.
      if (ReadFirstToken(&file, kTagLineBuffer, kSpaceOnly, &id)) model->modelId.Assign(id);
    } else if (tag.tag == u"COLLIDER_FILE_PATH") {
      std::u16string_view colliderPath;
      if (ReadFirstToken(&file, kTagLineBuffer, kSpaceOnly, &colliderPath)) {
        model->colliderFilePath.Assign(colliderPath);
      }
    } else if (tag.tag == u"MATERIAL_BEGIN") {
      ReadMaterialBlock(model, &file);
    } else if (tag.tag == u"TEXTURE_BEGIN") {
      ReadTextureBlock(model, &file);
    } else if (tag.tag == u"GEOMETRY_BEGIN") {
      ReadGeometryBlock(model, &file);
    } else if (tag.tag == u"BONE_ARRAY") {
      ReadBoneArray(model, &file);
    } else if (tag.tag == u"BONE") {
      // The null parent makes this bone a root; its descendants are read within the same call.
      ReadBoneBlock(model, &file, nullptr);
    }
  }
  return true;
}

bool ReadModelFile(ModelData* model, std::u16string_view path, WarningSink* warnings) {
  Text1024 copied;
  // The shortened path is used both to open the file and to set the directory, so the two agree.
  copied.Assign(path);
  std::string bytes;
  // Loading comes before anything is written to the model, which is what leaves it unchanged on
  // failure.
  if (!LoadTextFile(copied.View(), kMaxTextModelFileBytes, "text model", &bytes, warnings)) {
    return false;
  }
  return ReadModelText(model, bytes, copied.View(), warnings);
}
