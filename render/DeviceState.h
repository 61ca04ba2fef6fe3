// The Vulkan side of a CCommonDevice: every Vulkan object the device owns and the recording
// state of the frame's command buffer. Only render/ sources include this header.
#pragma once

#include <vulkan/vulkan.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "render/CommonDevice.h"
#include "render/MemoryPool.h"
#include "render/VulkanCheck.h"

struct GpuTexture {
  VkImage image = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  PoolAllocation* allocation = nullptr;
  int format = 0;  // TextureFormat the GPU holds
  int width = 0;
  int height = 0;
};

struct ImageTarget {
  VkImage image = VK_NULL_HANDLE;
  VkImageView view = VK_NULL_HANDLE;
  PoolAllocation* allocation = nullptr;
  VkFormat format = VK_FORMAT_UNDEFINED;
  int width = 0;
  int height = 0;
};

inline constexpr int kShaderProgramCount = 11;
inline constexpr int kBackBufferCount = 2;

struct DeviceState {
  VkInstance instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkPhysicalDeviceProperties physicalProperties{};
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  uint32_t queueFamily = 0;
  std::mutex queueMutex;  // every vkQueueSubmit and vkQueueWaitIdle
  PFN_vkCmdPushDescriptorSetKHR pushDescriptorSet = nullptr;

  VkCommandPool commandPool = VK_NULL_HANDLE;
  VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
  VkFence fence = VK_NULL_HANDLE;
  bool recording = false;
  bool submitted = false;
  bool composed = false;  // the frame holds a read-back to deliver

  std::mutex uploadMutex;  // the upload command pool, buffer and fence
  VkCommandPool uploadPool = VK_NULL_HANDLE;
  VkCommandBuffer uploadBuffer = VK_NULL_HANDLE;
  VkFence uploadFence = VK_NULL_HANDLE;

  MemoryPool pool;

  ImageTarget sceneTarget;
  ImageTarget depthBuffer;
  std::array<ImageTarget, kBackBufferCount> backBuffers;
  GpuTexture sceneTexture;  // the scene target seen as a texture (slot sceneTargetSlot)

  // Read-back presentation.
  ImageTarget readbackImage;
  GpuBuffer* readbackBuffer = nullptr;
  int readbackWidth = 0;
  int readbackHeight = 0;
  std::atomic<int> presentWidth{0};
  std::atomic<int> presentHeight{0};
  std::vector<uint8_t> presentImage;
  std::mutex presentMutex;
  PresentHandler presentHandler;
  std::mutex textureFailureMutex;
  TextureFailureHandler textureFailureHandler;

  // Pipeline layout and pipelines.
  VkSampler sampler = VK_NULL_HANDLE;
  VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
  VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
  std::array<VkShaderModule, kShaderProgramCount> shaders{};
  std::array<VkPipeline, kPipelineCount> pipelines{};

  GpuTexture* whiteTexture = nullptr;
  GpuTexture* checkerTexture = nullptr;
  GpuBuffer* zeroConstants = nullptr;  // bound where a draw sets no b1 or b2

  // Recording state of the frame.
  bool rendering = false;
  bool descriptorsDirty = true;
  VkDescriptorBufferInfo bound[3]{};  // b0, b1, b2
  VkImageView boundTexture = VK_NULL_HANDLE;
  int boundPipeline = -1;
  // What the last bind commands set, so that repeated binds (copies of one model drawn one after
  // another) are not recorded again; -1 / null: unknown, the next bind is recorded.
  int boundTopology = -1;
  VkBuffer boundVertexBuffer = VK_NULL_HANDLE;
  VkDeviceSize boundVertexOffset = 0;
  VkBuffer boundIndexBuffer = VK_NULL_HANDLE;
  VkDeviceSize boundIndexOffset = 0;

  // Overlay lines of the frame.
  std::array<OverlayLine, kOverlayLineCapacity> overlayLines;
  int overlayLineCount = 0;
  bool overlayOpen = false;

  std::array<std::atomic<uint8_t>, 256> keyboard{};

  std::mutex errorMutex;  // lastError is written by whichever thread's call failed
  std::string lastError;
  bool initialized = false;
  bool failed = false;  // a creation step failed; the device stays unusable
};

// Forgets what the bind commands set (a new command buffer or scene pass).
inline void ForgetBindings(DeviceState* s) {
  s->boundPipeline = -1;
  s->boundTopology = -1;
  s->boundVertexBuffer = VK_NULL_HANDLE;
  s->boundIndexBuffer = VK_NULL_HANDLE;
  s->descriptorsDirty = true;
}

// Creates an image of `format` and size with its memory and, for an image that is sampled or
// rendered to, its view. False (with the device's last error) on failure.
bool CreateImageTarget(DeviceState* s, ImageTarget* target, VkFormat format, int width,
                       int height, VkImageUsageFlags usage, VkImageAspectFlags aspect);
// Destroys what CreateImageTarget made (at once: no frame may still use it) and clears it.
void DestroyImageTarget(DeviceState* s, ImageTarget* target);

// Runs `record` in the upload command buffer, submits it and waits for it. Thread-safe.
bool RunUploadCommands(DeviceState* s, const std::function<void(VkCommandBuffer)>& record);

// Records a layout transition of the colour or depth aspect of `image`.
void TransitionImage(VkCommandBuffer commands, VkImage image, VkImageAspectFlags aspect,
                     VkImageLayout from, VkImageLayout to, VkPipelineStageFlags srcStage,
                     VkAccessFlags srcAccess, VkPipelineStageFlags dstStage,
                     VkAccessFlags dstAccess);
