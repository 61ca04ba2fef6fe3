// The descriptor slot table: 20000 slots, lowest free first, one lock around every change.
#include "render/CommonDevice.h"

// Three parallel arrays under one mutex hold each slot's state, and used_ decides whether the
// other two may be read, so a stale descriptor in a freed slot is not returned. A caller allocates
// a slot, writes a view into it, looks it up by number and finally frees it. lowestFree_ lets the
// search skip slots known to be taken.
DescriptorSlotTable::DescriptorSlotTable() {
  used_.fill(0);
  cpuHandle_.fill(SlotDescriptor{});
  resource_.fill(nullptr);
}

int64_t DescriptorSlotTable::AllocateSlot(SlotDescriptor** cpuHandle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cpuHandle) *cpuHandle = nullptr;
  for (int64_t slot = lowestFree_; slot < kDescriptorSlotCount; ++slot) {
    if (used_[slot] != 0) continue;
    used_[slot] = 1;
    ++usedCount_;
    // With slots 0 to 4 taken, FreeSlot(2) lowers this to 2; the next call returns 2 and stores 3,
    // and the one after passes 3 and 4 and returns 5.
    lowestFree_ = slot + 1;
    resource_[slot] = nullptr;
    // Writes through this pointer bypass the mutex and leave resource_ null.
    if (cpuHandle) *cpuHandle = &cpuHandle_[slot];
    return slot;
  }
  // Further calls skip the loop until FreeSlot lowers this.
  lowestFree_ = kDescriptorSlotCount;
  return kNoSlot;
}

void DescriptorSlotTable::FreeSlot(int64_t slot) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (slot < 0 || slot >= kDescriptorSlotCount || used_[slot] == 0) return;
  used_[slot] = 0;
  resource_[slot] = nullptr;
  --usedCount_;
  if (slot < lowestFree_) lowestFree_ = slot;
}

GpuDescriptorHandle DescriptorSlotTable::SlotGpuHandle(int64_t slot) const {
  // Needs no lock because only the range is checked, so a free slot gets a handle too.
  if (slot < 0 || slot >= kDescriptorSlotCount) return {kNoSlot};
  return {slot};
}

bool DescriptorSlotTable::WriteConstantBufferView(int64_t slot, const GpuBuffer* buffer) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (slot < 0 || slot >= kDescriptorSlotCount || used_[slot] == 0) return false;
  cpuHandle_[slot] = {SlotKind::kConstantBuffer, buffer, nullptr};
  // Drops any earlier texture so Resource agrees with the new descriptor.
  resource_[slot] = nullptr;
  return true;
}

bool DescriptorSlotTable::WriteTextureView(int64_t slot, GpuTexture* texture) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (slot < 0 || slot >= kDescriptorSlotCount || used_[slot] == 0) return false;
  cpuHandle_[slot] = {SlotKind::kTexture, nullptr, texture};
  resource_[slot] = texture;
  return true;
}

SlotDescriptor DescriptorSlotTable::Descriptor(int64_t slot) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (slot < 0 || slot >= kDescriptorSlotCount || used_[slot] == 0) return {};
  return cpuHandle_[slot];
}

GpuTexture* DescriptorSlotTable::Resource(int64_t slot) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (slot < 0 || slot >= kDescriptorSlotCount || used_[slot] == 0) return nullptr;
  return resource_[slot];
}

bool DescriptorSlotTable::Used(int64_t slot) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slot >= 0 && slot < kDescriptorSlotCount && used_[slot] != 0;
}

int64_t DescriptorSlotTable::UsedCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return usedCount_;
}
