// Pooled device memory: first-fit ranges inside large blocks, coalesced on free.
#include "render/MemoryPool.h"

#include <algorithm>

#include "render/VulkanCheck.h"

namespace {

// Rounds up by division, so the alignment need not be a power of two; 0 and 1 leave the value
// alone. For example, 300 at alignment 256 gives 555 / 256 = 2, so 512.
uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  if (alignment <= 1) return value;
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

// Has to run before any allocation, since the memory type table, the device handle and both
// alignments are read from here on. The largest limit satisfies the others as well, because Vulkan
// defines these limits as powers of two.
void MemoryPool::Initialize(VkPhysicalDevice physical, VkDevice device) {
  device_ = device;
  vkGetPhysicalDeviceMemoryProperties(physical, &properties_);
  VkPhysicalDeviceProperties props{};
  vkGetPhysicalDeviceProperties(physical, &props);
  bufferAlignment_ = std::max<uint64_t>({256, props.limits.minUniformBufferOffsetAlignment,
                                         props.limits.minStorageBufferOffsetAlignment,
                                         props.limits.nonCoherentAtomSize});
  granularity_ = std::max<uint64_t>(1, props.limits.bufferImageGranularity);
}

// Every PoolAllocation holds a pointer to its block, so none may be used or freed after this.
void MemoryPool::Destroy() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& block : blocks_) DestroyBlock(block.get());
  blocks_.clear();
}

// Also accepts a half-built block from AllocateLocked: a handle that was never created is still
// null and is skipped. The caller removes the block from blocks_.
void MemoryPool::DestroyBlock(PoolBlock* block) {
  if (block->buffer != VK_NULL_HANDLE) vkDestroyBuffer(device_, block->buffer, nullptr);
  if (block->mapped != nullptr) vkUnmapMemory(device_, block->memory);
  if (block->memory != VK_NULL_HANDLE) vkFreeMemory(device_, block->memory, nullptr);
}

// Returns the first type with both the required and the preferred flags, otherwise the
// lowest-numbered one with the required flags alone. When it returns false, `type` is left
// unwritten.
bool MemoryPool::FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags required,
                                VkMemoryPropertyFlags preferred, uint32_t* type) const {
  int fallback = -1;
  for (uint32_t i = 0; i < properties_.memoryTypeCount; ++i) {
    if ((typeBits & (1u << i)) == 0) continue;
    VkMemoryPropertyFlags flags = properties_.memoryTypes[i].propertyFlags;
    if ((flags & required) != required) continue;
    if ((flags & preferred) == preferred) {
      *type = i;
      return true;
    }
    if (fallback < 0) fallback = static_cast<int>(i);
  }
  if (fallback < 0) return false;
  *type = static_cast<uint32_t>(fallback);
  return true;
}

// The caller must hold mutex_. Takes the first free range that fits in a block of the same memory
// type and kind, and creates a new block only when there is none.
PoolAllocation* MemoryPool::AllocateLocked(uint32_t memoryType, bool forImages, uint64_t size,
                                           uint64_t alignment, std::string* error) {
  // A request for 0 bytes still takes 16, so each allocation has its own non-empty range.
  size = AlignUp(std::max<uint64_t>(size, 1), 16);
  for (auto& block : blocks_) {
    if (block->memoryType != memoryType || block->forImages != forImages) continue;
    for (auto it = block->freeRanges.begin(); it != block->freeRanges.end(); ++it) {
      uint64_t start = AlignUp(it->first, alignment);
      uint64_t end = it->first + it->second;
      if (start + size > end) continue;
      // The start is copied out because erasing invalidates the iterator. What the allocation does
      // not use goes back as up to two ranges: 304 bytes at alignment 256 from a free range
      // 16..1040 occupy 256..560 and leave 16..256 and 560..1040.
      uint64_t rangeStart = it->first;
      block->freeRanges.erase(it);
      if (start > rangeStart) block->freeRanges[rangeStart] = start - rangeStart;
      if (start + size < end) block->freeRanges[start + size] = end - (start + size);
      return new PoolAllocation{block.get(), start, size};
    }
  }
  auto block = std::make_unique<PoolBlock>();
  // A request larger than kBlockSize gets a block of its own size, rounded up to a whole MiB.
  block->size = std::max(kBlockSize, AlignUp(size, 1 << 20));
  block->memoryType = memoryType;
  block->forImages = forImages;
  // One buffer spans the whole block, so a buffer allocation is just an offset into it. Image
  // blocks have no buffer and are not mapped; each image is bound to the memory directly.
  if (!forImages) {
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = block->size;
    info.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                 VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT |
                 VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (!Check(error, vkCreateBuffer(device_, &info, nullptr, &block->buffer), "vkCreateBuffer"))
      return nullptr;
  }
  VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  allocate.allocationSize = block->size;
  allocate.memoryTypeIndex = memoryType;
  bool ok = Check(error, vkAllocateMemory(device_, &allocate, nullptr, &block->memory),
                  "vkAllocateMemory");
  if (ok && !forImages) {
    ok = Check(error, vkBindBufferMemory(device_, block->buffer, block->memory, 0),
               "vkBindBufferMemory");
    // The block stays mapped until DestroyBlock, as Vulkan does not allow memory that is already
    // mapped to be mapped again. On failure the pointer stays null, so no unmap is attempted.
    void* mapped = nullptr;
    ok = ok && Check(error, vkMapMemory(device_, block->memory, 0, VK_WHOLE_SIZE, 0, &mapped),
                     "vkMapMemory");
    block->mapped = static_cast<uint8_t*>(mapped);
  }
  if (!ok) {
    DestroyBlock(block.get());
    return nullptr;
  }
  // The allocation takes the front of the block, where offset 0 meets any alignment.
  block->freeRanges[size] = block->size - size;
  PoolBlock* raw = block.get();
  blocks_.push_back(std::move(block));
  return new PoolAllocation{raw, 0, size};
}

PoolAllocation* MemoryPool::AllocateBuffer(uint64_t size, uint64_t alignment, std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t type = 0;
  if (!FindMemoryType(~0u, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                      VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, &type)) {
    if (error) *error = "no host-visible coherent memory type";
    return nullptr;
  }
  return AllocateLocked(type, false, size, std::max(alignment, bufferAlignment_), error);
}

PoolAllocation* MemoryPool::AllocateImage(VkImage image, std::string* error) {
  VkMemoryRequirements requirements{};
  vkGetImageMemoryRequirements(device_, image, &requirements);
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t type = 0;
  if (!FindMemoryType(requirements.memoryTypeBits, 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, &type)) {
    if (error) *error = "no memory type for an image";
    return nullptr;
  }
  PoolAllocation* allocation =
      AllocateLocked(type, true, requirements.size,
                     std::max<uint64_t>(requirements.alignment, granularity_), error);
  if (allocation == nullptr) return nullptr;
  if (!Check(error, vkBindImageMemory(device_, image, allocation->block->memory, allocation->offset),
             "vkBindImageMemory")) {
    // mutex_ is already held here and is not recursive, so this must be FreeLocked and not Free.
    FreeLocked(allocation);
    return nullptr;
  }
  return allocation;
}

void MemoryPool::Free(PoolAllocation* allocation) {
  if (allocation == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  FreeLocked(allocation);
}

// Merges with the following range first, then with the preceding one, so two free ranges never
// touch. With 0..256 and 512..1024 free, releasing 256..512 first grows to 256..1024, then joins
// the first range as 0..1024.
void MemoryPool::FreeLocked(PoolAllocation* allocation) {
  auto& ranges = allocation->block->freeRanges;
  uint64_t start = allocation->offset;
  uint64_t size = allocation->size;
  auto next = ranges.lower_bound(start);
  if (next != ranges.end() && start + size == next->first) {
    size += next->second;
    next = ranges.erase(next);
  }
  PoolBlock* block = allocation->block;
  delete allocation;
  if (next != ranges.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second == start) {
      previous->second += size;
      // Must come last: it may destroy the block, and `ranges` with it.
      ReturnIfEmpty(block);
      return;
    }
  }
  ranges[start] = size;
  ReturnIfEmpty(block);
}

// Relies on FreeLocked merging neighbours: an unused block always ends up as one range covering it
// all.
bool MemoryPool::Empty(const PoolBlock& block) {
  return block.freeRanges.size() == 1 && block.freeRanges.begin()->first == 0 &&
         block.freeRanges.begin()->second == block.size;
}

void MemoryPool::ReturnIfEmpty(PoolBlock* block) {
  if (!Empty(*block)) return;
  // One empty block of the standard size is kept per kind, so that a stream of loads and
  // releases does not allocate and free a block each time; every other empty block goes back
  // to the driver.
  bool spareExists = false;
  for (const auto& other : blocks_) {
    if (other.get() != block && other->memoryType == block->memoryType &&
        other->forImages == block->forImages && other->size == kBlockSize && Empty(*other))
      spareExists = true;
  }
  if (block->size == kBlockSize && !spareExists) return;
  DestroyBlock(block);
  blocks_.erase(std::find_if(blocks_.begin(), blocks_.end(),
                             [block](const auto& owned) { return owned.get() == block; }));
}

// Counts whole blocks, including their free ranges and kept spares, not the bytes handed out.
uint64_t MemoryPool::PooledBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t total = 0;
  for (const auto& block : blocks_) total += block->size;
  return total;
}

// Counts device memory blocks, not the PoolAllocations placed in them.
uint64_t MemoryPool::AllocationCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return blocks_.size();
}
