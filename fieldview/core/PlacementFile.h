// Placement grid files: the ground plane is cut into cells of 50 x 50 units, and each cell has
// one text file per level of detail ("./gridfile/lod<N>/<cell>.gmf") with one line per placed
// model: seventeen fields separated by "|" and ended by a line feed. This module holds the file
// side: cell indices and names, paths, the unique-name pattern, formatting one line, splitting a
// line into its fields, and reading a whole file into its lines.
//
// Cell indices are bounded to +-kMaxPlacementCellIndex, so huge or NaN coordinates still give a
// usable cell; names and window arithmetic on them cannot overflow.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/GrowArray.h"
#include "platform/FixedText.h"
#include "platform/Warnings.h"

inline constexpr float kPlacementCellSize = 50.0f;
inline constexpr int32_t kMaxPlacementCellIndex = 1000000;
inline constexpr std::u16string_view kPlacementGridFolder = u"./gridfile";
inline constexpr std::u16string_view kPlacementFileExtension = u"gmf";
// Lines are read with a 1024-byte limit: a longer line comes back in pieces of 1023 bytes.
inline constexpr std::size_t kPlacementLineBuffer = 1024;
inline constexpr int kPlacementFieldCount = 17;

// The cell index of a coordinate: trunc(c / 50) in single precision, minus 1 for a negative c.
// NaN gives 0; the result is clamped to +-kMaxPlacementCellIndex.
int32_t PlacementCellIndex(float coordinate);

// The name of cell (i, j): "p" or "m" with |i|, then "p" or "m" with |j| ("p3m2", "m1p0").
std::u16string PlacementCellName(int32_t i, int32_t j);

// The folder of a level of detail: root + "/lod" + level ("./gridfile/lod0").
std::u16string PlacementFolderPath(int32_t lod, std::u16string_view root = kPlacementGridFolder);

// The file of a cell at a level: root + "/lod" + level + "/" + cell name + ".gmf".
std::u16string PlacementFilePath(std::u16string_view cellName, int32_t lod,
                                 std::u16string_view root = kPlacementGridFolder);

// The file name a placed model's unique name is exported into: the name up to its first "_"
// (the whole name when it has none; leading "_" are skipped) followed by ".gmf".
std::u16string PlacementFileNameOf(std::u16string_view uniqueName);

// cell name + "_" + model identifier + "_" + counter written with "%03d" ("p3m2_tree_000").
std::u16string FormatPlacedName(std::u16string_view cellName, std::u16string_view modelId, int counter);

// The first unused unique name for a model placed in `cellName`: counters from 0 upwards until
// the name is neither the first field of a line of the cell's level-0 file nor `inUse` (the
// names of the models placed since the last export; may be empty).
std::u16string UniquePlacedName(std::u16string_view cellName, std::u16string_view modelId,
                                const std::function<bool(std::u16string_view)>& inUse,
                                std::u16string_view root = kPlacementGridFolder);

// One line of a placement file.
struct PlacementLine {
  Text1024 name;            // 1: the placed model's unique name
  Text1024 modelId;         // 2: the model's identifier
  int32_t placeAsCopy;      // 3: 0 original, 1 copy
  int32_t shader;           // 4
  int32_t listNumber;       // 5
  int32_t animated;         // 6: not 0 loads the model with animation
  Text1024 modelPath;       // 7: the model file of this level
  Text1024 firstLevelPath;  // 8: the model file of the definition's first level
  float position[3];        // 9-11
  float scale[3];           // 12-14
  float rotation[3];        // 15-17, degrees
};

// The line as written: "%s|%s|%d|%d|%d|%d|%s|%s|%f|...|%f\n" with the texts in CP932. A "|",
// carriage return or line feed inside a text becomes "_", so that no text can shift the fields.
std::string FormatPlacementLine(const PlacementLine& line);

// Splits `line` at every "|" that is a whole CP932 character (a trail byte of a double-byte
// character may equal "|") into at most seventeen fields; returns how many it found. The line
// end is not part of any field.
int SplitPlacementFields(std::string_view line, std::string_view (&fields)[kPlacementFieldCount]);

// Splits a line read from a file (CP932, the line feed still at its end) into its seventeen
// fields. The split happens only at a "|" that is a whole character; missing fields are empty
// text and zero, and nothing beyond the line is read. Texts are cut to 1023 units.
PlacementLine ParsePlacementLine(std::string_view line);

// Appends `text` (one or more formatted lines) to the file at `path`, creating its folder when
// missing. The file is replaced whole (temporary file, then rename), so it never holds part of
// the text; on failure it is unchanged, false is returned and `error` says why.
bool AppendPlacementText(std::u16string_view path, std::string_view text, std::string* error = nullptr);

// Reads the file at `path` into `lines`, a GrowArray of kPlacementLineBuffer-byte elements:
// each element one line piece as fgets reads it with a 1024-byte limit (its line feed kept),
// terminated and zero-padded. False when the file cannot be opened or is too large to hold
// (32 MB). A file of far more lines than its size allows for written lines (4096 plus one per
// 128 bytes, the memory policy's 8 x its size) keeps only that many; the rest are skipped and
// reported.
bool ReadPlacementFileLines(std::u16string_view path, GrowArray* lines, WarningSink* warnings = nullptr);

// The text of one stored element of `lines` (up to its terminator).
std::string_view PlacementStoredLine(const GrowArray* lines, int64_t i);
