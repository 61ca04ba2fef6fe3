// PlacementRecord: what is kept for each placed model since the last export, in placement
// order, in a CursorList of PlacementRecord* (positions from 1). The placement list shows these
// and the export writes them. The list functions below allocate and free the records; the list
// is guarded by the view's editing lock.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/CursorList.h"
#include "platform/FixedText.h"

struct PlacementRecord {
  int32_t placeAsCopy;       // the copy button's setting at placement: 0 original, 1 copy
  Text512 name;              // the placed model's unique name
  Text512 modelIdentifier;   // its GPU model's name
  Text512 firstLevelPath;    // PATH of the first level of the chosen model definition
  Text512 definitionPath;    // that model definition file
};

// Appends a copy of `record`.
void AppendPlacementRecord(CursorList* records, const PlacementRecord& record);
// The record at 1-based `position`, or null.
PlacementRecord* PlacementRecordAt(const CursorList* records, int32_t position);
// The 1-based position of the first record named `name`, or 0.
int32_t FindPlacementRecord(const CursorList* records, std::u16string_view name);
// Removes and frees the first record named `name`; nothing when there is none.
void RemovePlacementRecordByName(CursorList* records, std::u16string_view name);
// Removes and frees every record.
void ClearPlacementRecords(CursorList* records);
