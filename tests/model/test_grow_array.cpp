/*
 * Pins down how the growable array manages its storage: when capacity steps up, what out-of-range
 * access returns, and whether contents survive a move. Elements are raw bytes of a size fixed at
 * creation, so the typed push and get calls must use a type of that same size. Each test creates
 * its own arrays and destroys them at the end, sharing no state.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "model/GrowArray.h"

namespace {

TEST(GrowArray, GrowsByHundredWhenTheLastSlotWouldBeFilled) {
  GrowArray* array = GrowArrayCreate(sizeof(int32_t));
  EXPECT_EQ(100, array->capacity);
  EXPECT_EQ(0, array->count);
  // (elements appended, capacity after them)
  const std::pair<int, int64_t> steps[] = {{1, 100}, {99, 100}, {100, 200}, {199, 200}, {200, 300}};
  int appended = 0;
  // The first number of a step is a running total, not an increment: going from 99 to 100 pushes
  // one element, which moves capacity from 100 to 200.
  for (auto [elements, capacity] : steps) {
    while (appended < elements) {
      GrowArrayPush<int32_t>(array, appended * 3);
      ++appended;
    }
    EXPECT_EQ(elements, array->count);
    EXPECT_EQ(capacity, array->capacity) << elements;
    // One slot stays spare after every append, so growth comes at count 100, not 101.
    EXPECT_LE(array->count, array->capacity - 1);
  }
  // Storage has grown twice by now, so this shows that earlier values were carried over.
  for (int i = 0; i < appended; ++i) ASSERT_EQ(i * 3, *GrowArrayGet<int32_t>(array, i));
  GrowArrayDestroy(array);
}

TEST(GrowArray, AtOutsideTheElementsGivesNull) {
  GrowArray* array = GrowArrayCreate(16);
  EXPECT_EQ(nullptr, GrowArrayAt(array, 0));
  char element[16] = "fifteen chars..";
  GrowArrayAppend(array, element);
  EXPECT_NE(nullptr, GrowArrayAt(array, 0));
  EXPECT_EQ(nullptr, GrowArrayAt(array, 1));  // at(count)
  EXPECT_EQ(nullptr, GrowArrayAt(array, -1));
  EXPECT_EQ(nullptr, GrowArrayAt(nullptr, 0));
  EXPECT_EQ(0, GrowArrayCount(nullptr));
  GrowArrayDestroy(array);
  GrowArrayDestroy(nullptr);
}

TEST(GrowArray, LargeElementsAndSelfAppendSurviveGrowth) {
  struct Big {
    char16_t text[1024];
  };
  GrowArray* array = GrowArrayCreate(sizeof(Big));
  Big first{};
  // Marking both ends of the 2048-byte element exposes a copy that stops short.
  first.text[0] = u'A';
  first.text[1023] = u'Z';
  GrowArrayPush(array, first);
  // Appending an element of the array itself while the storage moves.
  for (int i = 0; i < 300; ++i) GrowArrayAppend(array, GrowArrayAt(array, 0));
  ASSERT_EQ(301, array->count);
  const Big* last = GrowArrayGet<Big>(array, 300);
  EXPECT_EQ(u'A', last->text[0]);
  EXPECT_EQ(u'Z', last->text[1023]);
  GrowArrayDestroy(array);
}

TEST(GrowArray, ReserveKeepsTheLogicalCapacityAndIgnoresImpossibleSizes) {
  GrowArray* array = GrowArrayCreate(64);
  GrowArrayReserve(array, 10000);
  EXPECT_EQ(100, array->capacity);
  // At 64 bytes per element this byte size would overflow a 64-bit integer.
  GrowArrayReserve(array, INT64_MAX);  // a hint too large to honour is dropped
  GrowArrayReserve(array, -5);
  char element[64] = {1};
  GrowArrayAppend(array, element);
  EXPECT_EQ(1, array->count);
  GrowArrayDestroy(array);
}

}  // namespace

TEST(GrowArray, BulkAppendKeepsTheCapacityOfSingleAppends) {
  // For each total, n zeroed elements at once must leave the capacity n single appends give.
  for (int64_t total : {1, 98, 99, 100, 101, 199, 200, 1234}) {
    GrowArray* single = GrowArrayCreate(sizeof(int32_t));
    GrowArray* bulk = GrowArrayCreate(sizeof(int32_t));
    const int32_t zero = 0;
    for (int64_t i = 0; i < total; ++i) GrowArrayAppend(single, &zero);
    auto* first = static_cast<int32_t*>(GrowArrayAppendZeroed(bulk, total));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bulk->count, total);
    // For example, 99 elements leave capacity 100, 100 leave 200 and 1234 leave 1300.
    EXPECT_EQ(bulk->capacity, single->capacity) << total;
    for (int64_t i = 0; i < total; ++i) ASSERT_EQ(first[i], 0);
    GrowArrayDestroy(single);
    GrowArrayDestroy(bulk);
  }
  GrowArray* array = GrowArrayCreate(8);
  EXPECT_EQ(GrowArrayAppendZeroed(array, 0), nullptr);
  // Times 8 bytes this exceeds INT64_MAX; the refused request must leave count at 0.
  EXPECT_EQ(GrowArrayAppendZeroed(array, INT64_MAX / 4), nullptr);
  EXPECT_EQ(array->count, 0);
  GrowArrayDestroy(array);
}
