// CursorList: a doubly linked list of payload pointers addressed by 1-based position. It
// remembers a cursor node; positional access walks from whichever of the head, the cursor and the
// tail is nearest, so it costs at most n / 2 steps and a walk over every position is O(n²).
// Passes over the whole list (once per frame) iterate the nodes with CursorListForEach, O(n).
// The list never owns its payloads.
#pragma once

#include <cstdint>

struct CursorListNode {
  CursorListNode* next;
  CursorListNode* previous;
  void* payload;
};

struct CursorList {
  CursorListNode* head;
  CursorListNode* tail;    // meaningful only while count > 0
  CursorListNode* cursor;  // the node at cursorPos, or null
  int32_t cursorPos;       // 1-based
  int32_t count;
};

// Returns a new empty list.
CursorList* CursorListCreate();
// Frees every node and the list itself (not the payloads); a null list is ignored.
void CursorListDestroy(CursorList* list);
// Adds a node holding `payload` at the end.
void CursorListAppend(CursorList* list, void* payload);
// Returns the payload at the 1-based position without moving the cursor; null outside 1..count.
// The payload is the one a walk from the cursor reaches; the walk starts from the nearest of the
// head, the cursor and the tail.
void* CursorListAt(const CursorList* list, int32_t position);
// Removes the node at the 1-based position and returns its payload; null (and no change) outside
// 1..count. The caller frees the payload.
void* CursorListRemoveAt(CursorList* list, int32_t position);
// Frees every node (not the payloads); false when the list was already empty.
bool CursorListClear(CursorList* list);

// Calls visit(payload) for every node from the head to the tail; O(n), the cursor stays. The
// visit must not change the list.
template <class Visit>
void CursorListForEach(const CursorList* list, Visit&& visit) {
  if (list == nullptr || list->count <= 0) return;
  for (const CursorListNode* node = list->head; node != nullptr; node = node->next) {
    visit(node->payload);
  }
}
