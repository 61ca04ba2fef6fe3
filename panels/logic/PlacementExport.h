// The export of the placement list: every record's model is appended to the placement grid
// files, one line per level of its model definition, into "<root>/lod<level>/<cell>.gmf" with
// the cell taken from the unique name. Each file receives all of its new lines in one
// replacement (see platform/WholeFileAppend.h), so a file the game reads is never left with a
// part of them and its existing lines are kept byte for byte. Existing lines are never
// rewritten: exporting the same model twice appends it twice.
//
// A record counts as exported only when every one of its lines was written; the others (an
// unreadable definition, a definition without levels, no placed model, a file that could not
// be written) are listed with the reason so that they can stay in the list.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fieldview/editing/EditingState.h"
#include "fieldview/editing/PlacementRecord.h"

// The transform of the placed model named `name` (its first GPU model); false when there is none.
using PlacedTransformLookup = std::function<bool(std::u16string_view name, ModelTransform* transform)>;

struct ExportResult {
  std::vector<std::u16string> exported;  // records all of whose lines were written, in list order
  std::vector<std::u16string> kept;      // records with a line not written, in list order
  std::vector<std::string> problems;     // one line per failed file or record, saying why
  int linesWritten = 0;
};

// Exports every record of `records` (read only; the caller removes the exported ones).
ExportResult ExportPlacements(const CursorList* records, const PlacedTransformLookup& transformOf,
                              std::u16string_view root = u"./gridfile");
