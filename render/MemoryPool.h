// Pooled device memory. Small buffers and textures are ranges of a few large Vulkan allocations
// (blocks of 64 MB, or one block of its own for a request larger than that), so the number of
// allocations stays far below the driver's limit. A block left empty by a free goes back to the
// driver, except one spare block of the standard size per kind (buffer or image memory). Buffer blocks carry one VkBuffer over the
// whole block and are persistently mapped; image blocks are bound to images by offset.
// Thread-safe: every call locks the pool.
#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct PoolBlock {
  VkDeviceMemory memory = VK_NULL_HANDLE;
  VkBuffer buffer = VK_NULL_HANDLE;  // buffer blocks only
  uint8_t* mapped = nullptr;         // buffer blocks only
  uint64_t size = 0;
  uint32_t memoryType = 0;
  bool forImages = false;
  std::map<uint64_t, uint64_t> freeRanges;  // offset -> size, coalesced
};

struct PoolAllocation {
  PoolBlock* block = nullptr;
  uint64_t offset = 0;
  uint64_t size = 0;
};

class MemoryPool {
 public:
  static constexpr uint64_t kBlockSize = 64ull << 20;

  void Initialize(VkPhysicalDevice physical, VkDevice device);
  // Releases every block; the device must be idle.
  void Destroy();

  // A range of a buffer block (host-visible, coherent, mapped). Null with `error` on failure.
  PoolAllocation* AllocateBuffer(uint64_t size, uint64_t alignment, std::string* error);
  // Memory for `image` (bound here). Null with `error` on failure.
  PoolAllocation* AllocateImage(VkImage image, std::string* error);
  void Free(PoolAllocation* allocation);

  uint64_t PooledBytes() const;
  uint64_t AllocationCount() const;

 private:
  PoolAllocation* AllocateLocked(uint32_t memoryType, bool forImages, uint64_t size,
                                 uint64_t alignment, std::string* error);
  void FreeLocked(PoolAllocation* allocation);
  static bool Empty(const PoolBlock& block);
  // Gives an empty block back to the driver unless it is the one spare of its kind.
  void ReturnIfEmpty(PoolBlock* block);
  void DestroyBlock(PoolBlock* block);
  bool FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags required,
                      VkMemoryPropertyFlags preferred, uint32_t* type) const;

  mutable std::mutex mutex_;
  VkDevice device_ = VK_NULL_HANDLE;
  VkPhysicalDeviceMemoryProperties properties_{};
  uint64_t bufferAlignment_ = 256;
  uint64_t granularity_ = 1;
  std::vector<std::unique_ptr<PoolBlock>> blocks_;
};
