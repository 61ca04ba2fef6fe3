// CursorList: a doubly linked list of payload pointers addressed by 1-based position. It
// remembers a cursor node, and positional access walks from there. The list never owns its
// payloads.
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
void* CursorListAt(const CursorList* list, int32_t position);
// Removes the node at the 1-based position and returns its payload; null (and no change) outside
// 1..count. The caller frees the payload.
void* CursorListRemoveAt(CursorList* list, int32_t position);
// Frees every node (not the payloads); false when the list was already empty.
bool CursorListClear(CursorList* list);
