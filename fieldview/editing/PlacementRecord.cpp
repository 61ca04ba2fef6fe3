/*
 * Keeps placement records as heap copies owned by the list. Appending allocates one, and the
 * removing functions take the entry out of the list before deleting the record. Lookups count
 * positions from 1, so 0 can stand for not found.
 */
#include "fieldview/editing/PlacementRecord.h"

void AppendPlacementRecord(CursorList* records, const PlacementRecord& record) {
  auto* copy = new PlacementRecord(record);
  CursorListAppend(records, copy);
}

PlacementRecord* PlacementRecordAt(const CursorList* records, int32_t position) {
  return static_cast<PlacementRecord*>(CursorListAt(records, position));
}

int32_t FindPlacementRecord(const CursorList* records, std::u16string_view name) {
  for (int32_t i = 1; i <= records->count; ++i) {
    const PlacementRecord* record = PlacementRecordAt(records, i);
    if (record != nullptr && record->name.Equals(name)) return i;
  }
  return 0;
}

void RemovePlacementRecordByName(CursorList* records, std::u16string_view name) {
  const int32_t position = FindPlacementRecord(records, name);
  if (position > 0) delete static_cast<PlacementRecord*>(CursorListRemoveAt(records, position));
}

// Taking position 1 each time works because the next record moves up; the emptied list stays
// usable.
void ClearPlacementRecords(CursorList* records) {
  while (records->count > 0) delete static_cast<PlacementRecord*>(CursorListRemoveAt(records, 1));
}
