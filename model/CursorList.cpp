#include "model/CursorList.h"

#include <new>

namespace {

// Walks from `from` at `fromPos` to `position`, one node at a time.
CursorListNode* Walk(CursorListNode* from, int32_t fromPos, int32_t position) {
  CursorListNode* node = from;
  while (node != nullptr && fromPos < position) {
    node = node->next;
    ++fromPos;
  }
  while (node != nullptr && fromPos > position) {
    node = node->previous;
    --fromPos;
  }
  return node;
}

// Places the cursor on `position`: from the head when there is no cursor or the position is 1.
void MoveCursor(CursorList* list, int32_t position) {
  if (list->cursor == nullptr || position == 1) {
    list->cursor = list->head;
    list->cursorPos = 1;
  }
  list->cursor = Walk(list->cursor, list->cursorPos, position);
  list->cursorPos = position;
}

}  // namespace

CursorList* CursorListCreate() { return new CursorList{}; }

void CursorListDestroy(CursorList* list) {
  if (list == nullptr) return;
  CursorListClear(list);
  delete list;
}

void CursorListAppend(CursorList* list, void* payload) {
  auto* node = new CursorListNode{nullptr, list->tail, payload};
  if (list->cursor == nullptr && list->count <= 0) {
    list->head = node;
    list->cursor = node;
    list->cursorPos = 1;
    node->previous = nullptr;
  } else {
    list->tail->next = node;
  }
  list->tail = node;
  ++list->count;
}

void* CursorListAt(const CursorList* list, int32_t position) {
  if (list == nullptr || position < 1 || position > list->count) return nullptr;
  // The node at a position is the same whichever end the walk starts from; the shortest walk
  // wins.
  CursorListNode* node = list->head;
  int32_t from = 1;
  int32_t distance = position - 1;
  if (list->count - position < distance) {
    node = list->tail;
    from = list->count;
    distance = list->count - position;
  }
  if (list->cursor != nullptr && list->cursorPos >= 1 && list->cursorPos <= list->count) {
    const int32_t fromCursor =
        position >= list->cursorPos ? position - list->cursorPos : list->cursorPos - position;
    if (fromCursor < distance) {
      node = list->cursor;
      from = list->cursorPos;
    }
  }
  node = Walk(node, from, position);
  return node != nullptr ? node->payload : nullptr;
}

void* CursorListRemoveAt(CursorList* list, int32_t position) {
  if (list == nullptr || position < 1 || position > list->count) return nullptr;
  int32_t restore = (list->cursorPos > position || list->cursorPos == list->count)
                        ? list->cursorPos - 1
                        : list->cursorPos;
  MoveCursor(list, position);
  CursorListNode* node = list->cursor;
  if (node == nullptr) return nullptr;
  if (node == list->head) {
    list->head = node->next;
    list->cursor = list->head;
    if (list->head != nullptr) list->head->previous = nullptr;
  } else if (node == list->tail) {
    list->tail = node->previous;
    list->tail->next = nullptr;
    list->cursor = list->tail;
    --list->cursorPos;
  } else {
    node->previous->next = node->next;
    node->next->previous = node->previous;
    list->cursor = node->previous;
    --list->cursorPos;
  }
  void* payload = node->payload;
  delete node;
  --list->count;
  if (list->count == 0) {
    list->head = nullptr;
    list->tail = nullptr;
    list->cursor = nullptr;
  }
  if (restore >= 1 && restore <= list->count) MoveCursor(list, restore);
  list->cursorPos = restore;
  return payload;
}

bool CursorListClear(CursorList* list) {
  if (list == nullptr || list->count <= 0) return false;
  // Removing the head repeatedly ends in this state; freeing the nodes in one walk gets there
  // without stepping the cursor back and forth.
  CursorListNode* node = list->head;
  while (node != nullptr) {
    CursorListNode* next = node->next;
    delete node;
    node = next;
  }
  list->head = nullptr;
  list->tail = nullptr;
  list->cursor = nullptr;
  list->cursorPos = 0;
  list->count = 0;
  return true;
}
