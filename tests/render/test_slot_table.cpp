// The descriptor slot table: lowest free slot first, reuse, exhaustion, threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "render/CommonDevice.h"

// Each test builds its own table on the heap and drives it through AllocateSlot and FreeSlot,
// checking the returned numbers against UsedCount. The first two tests run on one thread and
// expect exact slot numbers; the last runs several threads at once, so it checks only properties
// that hold in whatever order they interleave.
TEST(DescriptorSlotTable, TakesTheLowestFreeSlotAndReusesFreedOnes) {
  auto table = std::make_unique<DescriptorSlotTable>();
  for (int64_t i = 0; i < 5; ++i) EXPECT_EQ(table->AllocateSlot(), i);
  table->FreeSlot(3);
  table->FreeSlot(1);
  // The frees came as 3 then 1, so getting 1 first shows that slot number decides, not the order
  // of freeing.
  EXPECT_EQ(table->AllocateSlot(), 1);
  EXPECT_EQ(table->AllocateSlot(), 3);
  EXPECT_EQ(table->AllocateSlot(), 5);
  // Freeing twice, or a slot outside the table, changes nothing.
  table->FreeSlot(2);
  table->FreeSlot(2);
  table->FreeSlot(-1);
  table->FreeSlot(kDescriptorSlotCount);
  // Slots 0 to 5 were taken and only 2 was freed; counting its second free would give 4.
  EXPECT_EQ(table->UsedCount(), 5);
  EXPECT_EQ(table->AllocateSlot(), 2);
}

TEST(DescriptorSlotTable, ReportsExhaustionWithoutTouchingTakenSlots) {
  auto table = std::make_unique<DescriptorSlotTable>();
  GpuBuffer buffer{};
  for (int i = 0; i < kDescriptorSlotCount; ++i) {
    int64_t slot = table->AllocateSlot();
    ASSERT_EQ(slot, i);
    table->WriteConstantBufferView(slot, &buffer);
  }
  // A non-null start value, never dereferenced, proves that the failed call itself clears the
  // handle.
  SlotDescriptor* handle = reinterpret_cast<SlotDescriptor*>(1);
  EXPECT_EQ(table->AllocateSlot(&handle), kNoSlot);
  EXPECT_EQ(handle, nullptr);
  EXPECT_FALSE(table->WriteTextureView(kNoSlot, nullptr));
  EXPECT_EQ(table->Descriptor(kDescriptorSlotCount - 1).buffer, &buffer);
  table->FreeSlot(7777);
  EXPECT_EQ(table->AllocateSlot(), 7777);
  EXPECT_EQ(table->AllocateSlot(), kNoSlot);
}

TEST(DescriptorSlotTable, ThreadsNeverShareASlot) {
  auto table = std::make_unique<DescriptorSlotTable>();
  constexpr int kThreads = 8;
  constexpr int kPerThread = 1500;
  std::vector<std::vector<int64_t>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        int64_t slot = table->AllocateSlot();
        taken[t].push_back(slot);
        // Frees 500 of the 1500 slots, so each thread ends up holding 1000.
        if (i % 3 == 0) {
          table->FreeSlot(slot);
          taken[t].pop_back();
        }
      }
    });
  for (auto& thread : threads) thread.join();
  std::vector<int64_t> all;
  for (auto& list : taken) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(table->UsedCount(), static_cast<int64_t>(all.size()));
  EXPECT_EQ(all.front(), 0);
}
