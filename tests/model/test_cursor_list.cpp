#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/CursorList.h"

namespace {

int payloads[10];

// A list holding &payloads[0 .. n-1].
CursorList* MakeList(int n) {
  CursorList* list = CursorListCreate();
  for (int i = 0; i < n; ++i) CursorListAppend(list, &payloads[i]);
  return list;
}

// The payload indices walking forwards and backwards, checking the links agree.
std::vector<int> Contents(const CursorList* list) {
  std::vector<int> forward;
  const CursorListNode* last = nullptr;
  for (const CursorListNode* node = list->head; node != nullptr; node = node->next) {
    EXPECT_EQ(last, node->previous);
    forward.push_back(static_cast<int>(static_cast<int*>(node->payload) - payloads));
    last = node;
  }
  if (list->count > 0) {
    EXPECT_EQ(last, list->tail);
  }
  return forward;
}

TEST(CursorList, AppendAndAt) {
  CursorList* list = MakeList(4);
  EXPECT_EQ(4, list->count);
  EXPECT_EQ(1, list->cursorPos);
  EXPECT_EQ(list->head, list->cursor);
  for (int position = 1; position <= 4; ++position) {
    EXPECT_EQ(&payloads[position - 1], CursorListAt(list, position));
  }
  EXPECT_EQ(nullptr, CursorListAt(list, 0));
  EXPECT_EQ(nullptr, CursorListAt(list, 5));
  EXPECT_EQ(1, list->cursorPos);  // at() never moves the cursor
  CursorListDestroy(list);
}

// Puts the cursor on a 1-based position (the record's fields are public).
void PlaceCursor(CursorList* list, int position) {
  list->cursor = list->head;
  for (int i = 1; i < position; ++i) list->cursor = list->cursor->next;
  list->cursorPos = position;
}

struct RemoveCase {
  int size;
  int cursorAt;
  int remove;
  std::vector<int> remaining;
  int cursorPos;
  int cursorPayload;  // -1: no cursor node
};

TEST(CursorList, RemoveAtFollowsTheCursorRules) {
  const RemoveCase cases[] = {
      {1, 1, 1, {}, 0, -1},            // the only node: head and cursor null
      {3, 1, 1, {1, 2}, 1, 1},         // the head: the cursor is on the new head
      {3, 1, 3, {0, 1}, 1, 0},         // the tail, cursor before it: the cursor is restored
      {3, 3, 3, {0, 1}, 2, 1},         // the tail under the cursor: the cursor is on the new last
      {2, 1, 2, {0}, 1, 0},
      {3, 2, 2, {0, 2}, 2, 2},         // a middle node under the cursor: its successor
      {4, 3, 2, {0, 2, 3}, 2, 2},      // before the cursor: the cursor keeps its node
      {4, 2, 3, {0, 1, 3}, 2, 1},      // after the cursor: unchanged
      {2, 2, 1, {1}, 1, 1},
      {3, 1, 0, {0, 1, 2}, 1, 0},      // outside 1..count: nothing removed
      {3, 2, 4, {0, 1, 2}, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size) + " cursor " + std::to_string(c.cursorAt) +
                 " remove " + std::to_string(c.remove));
    CursorList* list = MakeList(c.size);
    PlaceCursor(list, c.cursorAt);
    void* removed = CursorListRemoveAt(list, c.remove);
    bool inRange = c.remove >= 1 && c.remove <= c.size;
    EXPECT_EQ(inRange ? &payloads[c.remove - 1] : nullptr, removed);
    EXPECT_EQ(c.remaining, Contents(list));
    EXPECT_EQ(static_cast<int>(c.remaining.size()), list->count);
    EXPECT_EQ(c.cursorPos, list->cursorPos);
    if (c.cursorPayload < 0) {
      EXPECT_EQ(nullptr, list->cursor);
      EXPECT_EQ(nullptr, list->head);
    } else {
      ASSERT_NE(nullptr, list->cursor);
      EXPECT_EQ(&payloads[c.cursorPayload], list->cursor->payload);
    }
    // Positional access still agrees with the links after the removal.
    for (int i = 0; i < list->count; ++i) {
      EXPECT_EQ(&payloads[c.remaining[static_cast<std::size_t>(i)]], CursorListAt(list, i + 1));
    }
    CursorListDestroy(list);
  }
}

TEST(CursorList, AtGivesThePositionsNodeFromEveryCursorPlace) {
  CursorList* list = MakeList(10);
  for (int cursorAt = 1; cursorAt <= 10; ++cursorAt) {
    PlaceCursor(list, cursorAt);
    for (int position = 1; position <= 10; ++position) {
      EXPECT_EQ(&payloads[position - 1], CursorListAt(list, position))
          << "cursor " << cursorAt << ", position " << position;
    }
    EXPECT_EQ(cursorAt, list->cursorPos);
  }
  // After removals the walk still lands on what is left, in order.
  CursorListRemoveAt(list, 4);
  CursorListRemoveAt(list, 8);
  const std::vector<int> left = {0, 1, 2, 4, 5, 6, 7, 9};
  for (int position = 1; position <= 8; ++position) {
    EXPECT_EQ(&payloads[left[static_cast<size_t>(position - 1)]], CursorListAt(list, position));
  }
  CursorListDestroy(list);
}

TEST(CursorList, ForEachVisitsEveryPayloadInOrderAndKeepsTheCursor) {
  CursorList* list = MakeList(6);
  CursorListRemoveAt(list, 2);
  PlaceCursor(list, 3);
  std::vector<int> visited;
  CursorListForEach(list, [&](void* payload) {
    visited.push_back(static_cast<int>(static_cast<int*>(payload) - payloads));
  });
  EXPECT_EQ(std::vector<int>({0, 2, 3, 4, 5}), visited);
  EXPECT_EQ(3, list->cursorPos);
  visited.clear();
  CursorListClear(list);
  CursorListForEach(list, [&](void*) { visited.push_back(0); });
  CursorListForEach(nullptr, [&](void*) { visited.push_back(0); });
  EXPECT_TRUE(visited.empty());
  CursorListDestroy(list);
}

TEST(CursorList, AppendAfterEmptyingStartsAgainAtPositionOne) {
  CursorList* list = MakeList(1);
  CursorListRemoveAt(list, 1);
  CursorListAppend(list, &payloads[5]);
  CursorListAppend(list, &payloads[6]);
  EXPECT_EQ(1, list->cursorPos);
  EXPECT_EQ(list->head, list->cursor);
  EXPECT_EQ(std::vector<int>({5, 6}), Contents(list));
  CursorListDestroy(list);
}

TEST(CursorList, ClearEmptiesAndReportsWhetherThereWasAnything) {
  CursorList* list = CursorListCreate();
  EXPECT_FALSE(CursorListClear(list));
  EXPECT_EQ(0, list->count);
  EXPECT_EQ(nullptr, list->head);
  for (int i = 0; i < 5; ++i) CursorListAppend(list, &payloads[i]);
  CursorListRemoveAt(list, 3);
  EXPECT_TRUE(CursorListClear(list));
  EXPECT_EQ(0, list->count);
  EXPECT_EQ(nullptr, list->head);
  EXPECT_EQ(nullptr, list->cursor);
  EXPECT_FALSE(CursorListClear(list));
  // The list is usable again after a clear.
  CursorListAppend(list, &payloads[7]);
  EXPECT_EQ(1, list->cursorPos);
  EXPECT_EQ(&payloads[7], CursorListAt(list, 1));
  CursorListDestroy(list);
}

}  // namespace
