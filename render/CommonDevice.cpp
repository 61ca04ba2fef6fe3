// The render device: Vulkan instance and device, the frame's command buffer and fence, the scene
// target, depth buffer and back buffers, the frame constant buffer and the screen quad, their
// release, and the scene read-back. The frame protocol is in FrameProtocol.cpp, buffers,
// textures and settings in DeviceResources.cpp.
#include "render/CommonDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "render/DeviceState.h"
#include "render/FrameConstantRing.h"
#include "render/GpuModel.h"
#include "render/ModelAssetCache.h"
#include "render/ReleaseQueue.h"

namespace {

// Atomic because the layer calls back on whichever thread made the Vulkan call.
std::atomic<uint64_t> gValidationMessages{0};

// Counts and prints warnings and errors. The severity bits grow with severity, so a plain
// less-than drops the verbose and info messages. Returning VK_FALSE lets the Vulkan call that
// triggered the message go on.
VKAPI_ATTR VkBool32 VKAPI_CALL OnValidationMessage(
    VkDebugUtilsMessageSeverityFlagBitsEXT severity, VkDebugUtilsMessageTypeFlagsEXT,
    const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
  if (severity < VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT) return VK_FALSE;
  gValidationMessages.fetch_add(1);
  std::fprintf(stderr, "[vulkan validation] %s\n", data && data->pMessage ? data->pMessage : "");
  return VK_FALSE;
}

// The screen quad: four 32-byte vertices (position, zero normal, texture coordinate) drawn as a
// triangle strip over the whole target.
constexpr float kScreenQuad[4][8] = {
    {-1, 1, 0, 0, 0, 0, 0, 0},
    {-1, -1, 0, 0, 0, 0, 0, 1},
    {1, 1, 0, 0, 0, 0, 1, 0},
    {1, -1, 0, 0, 0, 0, 1, 1},
};

}  // namespace

// Covers one mip level and one array layer, so an image with more needs its own barrier. The queue
// families are ignored because no ownership moves between queues. The caller must name the layout
// the image is really in; passing UNDEFINED as the old layout allows the driver to discard the
// contents.
void TransitionImage(VkCommandBuffer commands, VkImage image, VkImageAspectFlags aspect,
                     VkImageLayout from, VkImageLayout to, VkPipelineStageFlags srcStage,
                     VkAccessFlags srcAccess, VkPipelineStageFlags dstStage,
                     VkAccessFlags dstAccess) {
  VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  barrier.srcAccessMask = srcAccess;
  barrier.dstAccessMask = dstAccess;
  barrier.oldLayout = from;
  barrier.newLayout = to;
  barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
  barrier.image = image;
  barrier.subresourceRange = {aspect, 0, 1, 0, 1};
  vkCmdPipelineBarrier(commands, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

uint64_t CCommonDevice::ValidationMessageCount() { return gValidationMessages.load(); }

// Validation takes both a build with MG_DEBUG_LAYERS and the environment variable set to exactly
// "1"; an unset variable or any other text leaves it off.
bool CCommonDevice::ValidationEnabled() {
#if defined(MG_DEBUG_LAYERS)
  const char* value = std::getenv("MG_VALIDATION");
  return value != nullptr && std::strcmp(value, "1") == 0;
#else
  return false;  // release builds never load the layer
#endif
}

// Creates only the helper objects; the Vulkan instance and device come later, in Initialize. The
// ring gets a pointer to a device that has no Vulkan handles yet.
CCommonDevice::CCommonDevice()
    : state(std::make_unique<DeviceState>()),
      releases(std::make_unique<ReleaseQueue>()),
      ring(std::make_unique<FrameConstantRing>(this)),
      assets(std::make_unique<ModelAssetCache>()) {}

bool CCommonDevice::CreateRootSignature() { return true; }
bool CCommonDevice::LoadShaders() { return true; }
bool CCommonDevice::CreatePipelineStates() { return true; }

bool CCommonDevice::Initialized() const { return state->initialized; }
// Returns a copy made under the lock, so the text stays valid if another thread records a new
// error afterwards.
std::string CCommonDevice::LastError() const {
  std::lock_guard<std::mutex> lock(state->errorMutex);
  return state->lastError;
}
std::string CCommonDevice::AdapterName() const { return state->physicalProperties.deviceName; }
bool CCommonDevice::CpuDevice() const {
  return state->physicalProperties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
}
uint64_t CCommonDevice::PooledBytes() const { return state->pool.PooledBytes(); }
uint64_t CCommonDevice::DeviceAllocationCount() const { return state->pool.AllocationCount(); }

namespace {

// Creates the instance and, with validation on, the persistent message callback. Validation is a
// hard requirement once asked for: if the layer or the debug extension is not installed,
// vkCreateInstance fails and so does device creation.
bool CreateInstance(DeviceState* s) {
  VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
  app.pApplicationName = "Merrowgate";
  app.apiVersion = VK_API_VERSION_1_3;
  VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
  info.pApplicationInfo = &app;
  const bool validation = CCommonDevice::ValidationEnabled();
  const char* layers[] = {"VK_LAYER_KHRONOS_validation"};
  const char* extensions[] = {VK_EXT_DEBUG_UTILS_EXTENSION_NAME};
  // Synchronization validation is not part of the layer's default checks; it is what reports
  // missing or wrong barriers such as those built by TransitionImage.
  VkValidationFeatureEnableEXT enables[] = {
      VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT};
  VkValidationFeaturesEXT features{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
  features.enabledValidationFeatureCount = 1;
  features.pEnabledValidationFeatures = enables;
  VkDebugUtilsMessengerCreateInfoEXT messenger{
      VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
  messenger.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                              VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
  messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                          VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                          VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
  messenger.pfnUserCallback = OnValidationMessage;
  if (validation) {
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = layers;
    info.enabledExtensionCount = 1;
    info.ppEnabledExtensionNames = extensions;
    // Chaining the messenger info to the instance info makes the callback work during
    // vkCreateInstance and vkDestroyInstance too, when the separate messenger object does not
    // exist. All the chained structs are locals, which is enough because they are read during the
    // call.
    features.pNext = &messenger;
    info.pNext = &features;
  }
  if (!Check(s, vkCreateInstance(&info, nullptr, &s->instance), "vkCreateInstance")) return false;
  if (validation) {
    // This is an extension function that the loader does not export directly, so its address has
    // to be asked for from the instance.
    auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(s->instance, "vkCreateDebugUtilsMessengerEXT"));
    if (create == nullptr) {
      SetLastError(s, "vkCreateDebugUtilsMessengerEXT missing");
      return false;
    }
    if (!Check(s, create(s->instance, &messenger, nullptr, &s->messenger),
               "vkCreateDebugUtilsMessengerEXT"))
      return false;
  }
  return true;
}

// Creates the logical device on `physical`; false (with the reason in `error`) when it lacks
// what the device needs.
bool TryCreateDevice(DeviceState* s, VkPhysicalDevice physical, std::string* error) {
  // Failures in this function go to the caller's string and not to the device's last error,
  // because a rejected adapter is no error while another one may still work.
  VkPhysicalDeviceProperties props{};
  vkGetPhysicalDeviceProperties(physical, &props);
  // The instance asks for 1.3, but a physical device may still report an older version, so it is
  // checked per device before the 1.3 structs are used.
  if (props.apiVersion < VK_API_VERSION_1_3) {
    *error = std::string(props.deviceName) + " has no Vulkan 1.3";
    return false;
  }
  uint32_t extensionCount = 0;
  if (!Check(error, vkEnumerateDeviceExtensionProperties(physical, nullptr, &extensionCount, nullptr),
             "vkEnumerateDeviceExtensionProperties"))
    return false;
  std::vector<VkExtensionProperties> extensions(extensionCount);
  // The usual two-step query: the first call gives the count, this one fills the array.
  if (!Check(error,
             vkEnumerateDeviceExtensionProperties(physical, nullptr, &extensionCount,
                                                  extensions.data()),
             "vkEnumerateDeviceExtensionProperties"))
    return false;
  // The second call writes back how many entries it really filled, so the vector is trimmed to
  // drop blank ones.
  extensions.resize(extensionCount);
  bool push = false;
  for (const auto& e : extensions)
    if (std::strcmp(e.extensionName, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME) == 0) push = true;
  if (!push) {
    *error = std::string(props.deviceName) + " has no push descriptors";
    return false;
  }
  uint32_t familyCount = 0;
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &familyCount, nullptr);
  std::vector<VkQueueFamilyProperties> families(familyCount);
  vkGetPhysicalDeviceQueueFamilyProperties(physical, &familyCount, families.data());
  // UINT32_MAX stands for "not found". The first family with graphics support wins, and that
  // single queue takes both the frame's work and the uploads.
  uint32_t family = UINT32_MAX;
  for (uint32_t i = 0; i < familyCount; ++i)
    if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
      family = i;
      break;
    }
  if (family == UINT32_MAX) {
    *error = std::string(props.deviceName) + " has no graphics queue";
    return false;
  }
  float priority = 1.0f;
  VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
  queueInfo.queueFamilyIndex = family;
  queueInfo.queueCount = 1;
  queueInfo.pQueuePriorities = &priority;
  VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  // Query struct with the 1.3 features chained behind it; the call below fills both, which makes
  // features13 readable afterwards.
  VkPhysicalDeviceFeatures2 supported{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  supported.pNext = &features13;
  vkGetPhysicalDeviceFeatures2(physical, &supported);
  if (!features13.dynamicRendering) {
    *error = std::string(props.deviceName) + " has no dynamic rendering";
    return false;
  }
  // A second, zeroed struct is used for creation so that dynamic rendering is the one feature
  // switched on. Passing the queried struct would enable everything the adapter supports. A new
  // feature needs a check against features13 above and a line here.
  VkPhysicalDeviceVulkan13Features enable13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
  enable13.dynamicRendering = VK_TRUE;
  VkPhysicalDeviceFeatures2 enable{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  enable.pNext = &enable13;
  const char* deviceExtensions[] = {VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME};
  VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
  // The features travel through pNext as VkPhysicalDeviceFeatures2, so pEnabledFeatures has to
  // stay null.
  info.pNext = &enable;
  info.queueCreateInfoCount = 1;
  info.pQueueCreateInfos = &queueInfo;
  info.enabledExtensionCount = 1;
  info.ppEnabledExtensionNames = deviceExtensions;
  VkDevice device = VK_NULL_HANDLE;
  if (!Check(error, vkCreateDevice(physical, &info, nullptr, &device), "vkCreateDevice"))
    return false;
  // The shared state is written only after vkCreateDevice succeeded, so an adapter that was turned
  // down leaves nothing behind for the next attempt.
  s->physical = physical;
  s->physicalProperties = props;
  s->device = device;
  s->queueFamily = family;
  vkGetDeviceQueue(device, family, 0, &s->queue);
  return true;
}

// The first GPU on which the device can be created, else the CPU device.
bool ChooseAdapter(DeviceState* s) {
  uint32_t count = 0;
  if (!Check(s, vkEnumeratePhysicalDevices(s->instance, &count, nullptr),
             "vkEnumeratePhysicalDevices"))
    return false;
  std::vector<VkPhysicalDevice> devices(count);
  if (!Check(s, vkEnumeratePhysicalDevices(s->instance, &count, devices.data()),
             "vkEnumeratePhysicalDevices"))
    return false;
  devices.resize(count);
  // Overwritten by each failed attempt, so the final message names the reason of the last adapter
  // tried, or this text when there was none to try.
  std::string reason = "no physical device";
  // Pass 0 tries everything but CPU devices, pass 1 only CPU devices. With the list {CPU, GPU},
  // the GPU is tried first although it is listed second, and the CPU device is reached only if
  // that fails.
  for (int pass = 0; pass < 2; ++pass) {
    for (VkPhysicalDevice physical : devices) {
      VkPhysicalDeviceProperties props{};
      vkGetPhysicalDeviceProperties(physical, &props);
      bool cpu = props.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU;
      // Skips the kind that does not belong to this pass: a CPU device gives true == true in pass
      // 0, any other gives false == false in pass 1.
      if ((pass == 0) == cpu) continue;
      if (TryCreateDevice(s, physical, &reason)) return true;
    }
  }
  SetLastError(s, "no Vulkan 1.3 device with push descriptors and dynamic rendering (" + reason +
                      ")");
  return false;
}

}  // namespace

// Builds image, memory and view in that order, as Vulkan needs memory bound to an image before a
// view of it is made. On failure the parts already made stay in the target, and DestroyImageTarget
// releases them.
bool CreateImageTarget(DeviceState* s, ImageTarget* target, VkFormat format, int width,
                       int height, VkImageUsageFlags usage, VkImageAspectFlags aspect) {
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = format;
  info.extent = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (!Check(s, vkCreateImage(s->device, &info, nullptr, &target->image), "vkCreateImage"))
    return false;
  std::string error;
  target->allocation = s->pool.AllocateImage(target->image, &error);
  if (target->allocation == nullptr) {
    SetLastError(s, error);
    return false;
  }
  // Set before the early return below, so that an image without a view also knows its format and
  // size.
  target->format = format;
  target->width = width;
  target->height = height;
  const VkImageUsageFlags viewed = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                   VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
  if ((usage & viewed) == 0) return true;  // a transfer-only image needs no view
  VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
  view.image = target->image;
  view.viewType = VK_IMAGE_VIEW_TYPE_2D;
  view.format = format;
  view.subresourceRange = {aspect, 0, 1, 0, 1};
  if (!Check(s, vkCreateImageView(s->device, &view, nullptr, &target->view), "vkCreateImageView"))
    return false;
  target->format = format;
  target->width = width;
  target->height = height;
  return true;
}

// Copes with a half-built target by skipping null handles. The order is view, image, memory, the
// reverse of creation. The GPU must have finished with the image. The target is reset to empty at
// the end, so no stale handle can be destroyed twice.
void DestroyImageTarget(DeviceState* s, ImageTarget* target) {
  if (target->view != VK_NULL_HANDLE) vkDestroyImageView(s->device, target->view, nullptr);
  if (target->image != VK_NULL_HANDLE) vkDestroyImage(s->device, target->image, nullptr);
  s->pool.Free(target->allocation);
  *target = ImageTarget{};
}

// Records through the callback, submits, and blocks until the GPU has finished, so whatever the
// commands used can be freed on success. The upload mutex is held throughout because there is one
// upload buffer and one fence. The callback must therefore not call this function again: the mutex
// is not recursive and the thread would deadlock.
bool RunUploadCommands(DeviceState* s, const std::function<void(VkCommandBuffer)>& record) {
  std::lock_guard<std::mutex> lock(s->uploadMutex);
  if (!Check(s, vkResetCommandBuffer(s->uploadBuffer, 0), "vkResetCommandBuffer")) return false;
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  if (!Check(s, vkBeginCommandBuffer(s->uploadBuffer, &begin), "vkBeginCommandBuffer")) return false;
  record(s->uploadBuffer);
  if (!Check(s, vkEndCommandBuffer(s->uploadBuffer), "vkEndCommandBuffer")) return false;
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &s->uploadBuffer;
  {
    // Vulkan requires access to a queue to be serialized, and this queue is shared with other
    // work. The lock covers just the submit, so other threads can use the queue while this one
    // waits on the fence.
    std::lock_guard<std::mutex> queueLock(s->queueMutex);
    if (!Check(s, vkQueueSubmit(s->queue, 1, &submit, s->uploadFence), "vkQueueSubmit"))
      return false;
  }
  // The result is kept instead of returned at once, so that the reset below is attempted either
  // way. The next submit needs an unsignalled fence.
  const bool waited = Check(s, vkWaitForFences(s->device, 1, &s->uploadFence, VK_TRUE, UINT64_MAX),
                            "vkWaitForFences");
  return Check(s, vkResetFences(s->device, 1, &s->uploadFence), "vkResetFences") && waited;
}

namespace {

// The frame's and the uploads' command pools, command buffers and fences.
bool CreateCommandObjects(DeviceState* s) {
  // The reset flag permits vkResetCommandBuffer on a single buffer. Uploads have a pool of their
  // own because a pool and its buffers may not be used by two threads at once, and an upload can
  // run while a frame is being recorded.
  VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  poolInfo.queueFamilyIndex = s->queueFamily;
  if (!Check(s, vkCreateCommandPool(s->device, &poolInfo, nullptr, &s->commandPool),
             "vkCreateCommandPool") ||
      !Check(s, vkCreateCommandPool(s->device, &poolInfo, nullptr, &s->uploadPool),
             "vkCreateCommandPool"))
    return false;
  VkCommandBufferAllocateInfo allocate{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  allocate.commandPool = s->commandPool;
  allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  allocate.commandBufferCount = 1;
  if (!Check(s, vkAllocateCommandBuffers(s->device, &allocate, &s->commandBuffer),
             "vkAllocateCommandBuffers"))
    return false;
  allocate.commandPool = s->uploadPool;
  if (!Check(s, vkAllocateCommandBuffers(s->device, &allocate, &s->uploadBuffer),
             "vkAllocateCommandBuffers"))
    return false;
  // Without the signalled flag both fences start unsignalled, which vkQueueSubmit requires. A wait
  // on one before its first submit would not return.
  VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  return Check(s, vkCreateFence(s->device, &fenceInfo, nullptr, &s->fence), "vkCreateFence") &&
         Check(s, vkCreateFence(s->device, &fenceInfo, nullptr, &s->uploadFence), "vkCreateFence");
}

// The scene target, the depth buffer and the back buffers, in their initial layouts: the scene
// target as a render target, the back buffers in their presented state (a transfer source for
// the read-back), the depth buffer as a depth attachment.
bool CreateRenderTargets(DeviceState* s, int width, int height) {
  // Transfer source allows copies out of the images and transfer destination allows copies into
  // them.
  const VkImageUsageFlags colorUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT |
                                       VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                       VK_IMAGE_USAGE_TRANSFER_DST_BIT;
  // The back buffers are ordinary images from the memory pool, not swapchain images.
  for (auto& back : s->backBuffers)
    if (!CreateImageTarget(s, &back, VK_FORMAT_R8G8B8A8_UNORM, width, height, colorUsage,
                           VK_IMAGE_ASPECT_COLOR_BIT))
      return false;
  if (!CreateImageTarget(s, &s->depthBuffer, VK_FORMAT_D32_SFLOAT, width, height,
                         VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, VK_IMAGE_ASPECT_DEPTH_BIT))
    return false;
  // Only the scene target also gets the sampled usage, because it alone is read as a texture,
  // through sceneTexture.
  if (!CreateImageTarget(s, &s->sceneTarget, VK_FORMAT_R8G8B8A8_UNORM, width, height,
                         colorUsage | VK_IMAGE_USAGE_SAMPLED_BIT, VK_IMAGE_ASPECT_COLOR_BIT))
    return false;
  // Borrows the scene target's handles and owns nothing. It must not be released as a texture; the
  // handles die with DestroyImageTarget on the scene target.
  s->sceneTexture.image = s->sceneTarget.image;
  s->sceneTexture.view = s->sceneTarget.view;
  s->sceneTexture.format = kTextureRgba8Unorm;
  s->sceneTexture.width = width;
  s->sceneTexture.height = height;
  return RunUploadCommands(s, [&](VkCommandBuffer commands) {
    // A new image starts as UNDEFINED and cannot be rendered to in that layout. Nothing used it
    // before, hence top-of-pipe and no source access. The same reasoning holds for the transitions
    // below.
    TransitionImage(commands, s->sceneTarget.image, VK_IMAGE_ASPECT_COLOR_BIT,
                    VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                    VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                    VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                    VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT);
    for (auto& back : s->backBuffers)
      TransitionImage(commands, back.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                      VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT);
    // Depth is tested and written in the early or the late fragment stage, depending on the
    // shader, so both stages have to wait for the transition.
    TransitionImage(commands, s->depthBuffer.image, VK_IMAGE_ASPECT_DEPTH_BIT,
                    VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL,
                    VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                    VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                        VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
                    VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                        VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT);
  });
}

// The checker that materials with an unreadable texture sample: 8-pixel squares of magenta
// and white.
std::vector<uint8_t> CheckerPixels(int size) {
  // Four bytes per pixel, rows without padding. The parity of the two square indices picks the
  // colour: pixel (0,0) gives 0 + 0, even, magenta; (8,0) gives 1 + 0, odd, white; (8,8) gives 1 +
  // 1, even, magenta again.
  std::vector<uint8_t> checker(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      bool dark = ((x / 8) + (y / 8)) % 2 == 0;
      uint8_t* p = &checker[static_cast<size_t>(y * size + x) * 4];
      p[0] = dark ? 200 : 255;
      p[1] = dark ? 0 : 255;
      p[2] = dark ? 200 : 255;
      p[3] = 255;
    }
  return checker;
}

}  // namespace

// A call on an initialized device returns true at once and ignores the new size, so this cannot be
// used to resize.
bool CCommonDevice::Initialize(void* window, int width, int height) {
  DeviceState* s = state.get();
  if (s->initialized) return true;
  // A device whose creation failed keeps its first error and its half-built objects (the
  // destructor releases them); building again on top of them would leak.
  if (s->failed) return false;
  s->initialized = CreateDevice(window, width, height);
  s->failed = !s->initialized;
  return s->initialized;
}

// Turns a working device into a failed one. Because the failed flag is sticky, a later Initialize
// returns false and does not rebuild. The Vulkan objects stay until the destructor runs.
void CCommonDevice::MarkFailed() {
  state->initialized = false;
  state->failed = true;
}

// Builds everything in dependency order and stops at the first failure, leaving what exists for
// the destructor. The window is not used.
bool CCommonDevice::CreateDevice(void* /*window*/, int width, int height) {
  DeviceState* s = state.get();
  // Checked before the size is cast to uint32_t, where a negative value would become huge. The
  // accepted range is 1 to 16384 on both sides.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    SetLastError(s, "render size out of range");
    return false;
  }
  renderWidth = width;
  renderHeight = height;
  for (auto& key : s->keyboard) key.store(0);
  // The short circuit matters: adapters can be listed only from an instance that exists.
  if (!CreateInstance(s) || !ChooseAdapter(s)) return false;
  // Push descriptors are a device extension here, so the entry point is looked up on the device.
  // It has to be present before the first draw, which calls it through this pointer.
  s->pushDescriptorSet = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
      vkGetDeviceProcAddr(s->device, "vkCmdPushDescriptorSetKHR"));
  if (s->pushDescriptorSet == nullptr) {
    SetLastError(s, "vkCmdPushDescriptorSetKHR missing");
    return false;
  }
  // The pool must know the device before the first image or buffer asks it for memory.
  s->pool.Initialize(s->physical, s->device);
  if (!CreateCommandObjects(s)) return false;
  fenceValue = 1;
  // Comes after the command objects, since moving the new images into their first layouts runs an
  // upload command buffer.
  if (!CreateRenderTargets(s, width, height)) return false;
  return CreateFrameResources();
}

// Creates the mapped buffers, then the slots that view them, then the two built-in textures. Slots
// are handed out in this order, so moving an allocation may change slot numbers.
bool CCommonDevice::CreateFrameResources() {
  DeviceState* s = state.get();
  // Frame constants: 2560 bytes, mapped for the device's lifetime, viewed from a slot.
  frameConstantBuffer = CreateUploadBuffer(kFrameConstantBufferSize);
  s->zeroConstants = CreateUploadBuffer(kSkinRegionSize);
  screenQuad = CreateUploadBuffer(sizeof(kScreenQuad));
  if (frameConstantBuffer == nullptr || s->zeroConstants == nullptr || screenQuad == nullptr) {
    // A failed buffer creation shows up here as a null pointer; the three are tested together
    // before the first is dereferenced.
    SetLastError(s, "no memory for the frame constants");
    return false;
  }
  frameConstantsMapped = frameConstantBuffer->mapped;
  // The buffers are cleared through their mapped pointers because new device memory has undefined
  // contents. Without this, shaders could read garbage from constants that have not been written
  // yet.
  std::memset(frameConstantsMapped, 0, kFrameConstantBufferSize);
  std::memset(s->zeroConstants->mapped, 0, s->zeroConstants->size);
  std::memcpy(screenQuad->mapped, kScreenQuad, sizeof(kScreenQuad));
  frameConstantSlot = slots.AllocateSlot();
  slots.WriteConstantBufferView(frameConstantSlot, frameConstantBuffer);
  // Gives the scene target a slot like any texture, so SetTextureTable can bind it for a pass that
  // reads the finished scene.
  sceneTargetSlot = slots.AllocateSlot();
  slots.WriteTextureView(sceneTargetSlot, &s->sceneTexture);

  // The plain white texture of untextured materials and the checker of unreadable images.
  const uint32_t white = 0xFFFFFFFFu;
  // Shared by both texture creations. The checker is attempted only if the white texture worked,
  // so the text always belongs to the creation that failed.
  std::string error;
  // One RGBA pixel with all bytes 255, so the row pitch is 4 bytes. Byte order does not matter for
  // this value.
  s->whiteTexture = CreateTexture(kTextureRgba8Unorm, 1, 1,
                                  reinterpret_cast<const uint8_t*>(&white), 4, &error);
  constexpr int kChecker = 64;
  const std::vector<uint8_t> checker = CheckerPixels(kChecker);
  if (s->whiteTexture != nullptr)
    s->checkerTexture = CreateTexture(kTextureRgba8Unorm, kChecker, kChecker, checker.data(),
                                      kChecker * 4, &error);
  if (s->whiteTexture == nullptr || s->checkerTexture == nullptr) {
    SetLastError(s, error);
    return false;
  }
  // Points to the checker, the same texture SetTextureTable falls back to for a slot without one.
  fallbackSlot = slots.AllocateSlot();
  slots.WriteTextureView(fallbackSlot, s->checkerTexture);
  return true;
}

// Also runs for a device whose creation stopped halfway, so handles are checked before they are
// destroyed. Children go before their parents: objects and memory before the device, the messenger
// before the instance.
CCommonDevice::~CCommonDevice() {
  DeviceState* s = state.get();
  if (s->device != VK_NULL_HANDLE) {
    // Objects in use by the GPU may not be destroyed, so everything below depends on this wait.
    Check(s, vkDeviceWaitIdle(s->device), "vkDeviceWaitIdle");
    // Every frame has finished: what waits for one goes now, and so does the ring.
    releases->Drain();
    ring.reset();
    for (VkPipeline pipeline : s->pipelines)
      if (pipeline != VK_NULL_HANDLE) vkDestroyPipeline(s->device, pipeline, nullptr);
    for (VkShaderModule module : s->shaders)
      if (module != VK_NULL_HANDLE) vkDestroyShaderModule(s->device, module, nullptr);
    if (s->pipelineLayout) vkDestroyPipelineLayout(s->device, s->pipelineLayout, nullptr);
    if (s->setLayout) vkDestroyDescriptorSetLayout(s->device, s->setLayout, nullptr);
    if (s->sampler) vkDestroySampler(s->device, s->sampler, nullptr);
    // These helpers return memory to the pool, so they must run while the pool and the VkDevice
    // still exist.
    ReleaseTexture(s->whiteTexture);
    ReleaseTexture(s->checkerTexture);
    ReleaseBuffer(frameConstantBuffer);
    ReleaseBuffer(s->zeroConstants);
    ReleaseBuffer(screenQuad);
    ReleaseBuffer(s->readbackBuffer);
    DestroyImageTarget(s, &s->readbackImage);
    DestroyImageTarget(s, &s->sceneTarget);
    DestroyImageTarget(s, &s->depthBuffer);
    for (auto& back : s->backBuffers) DestroyImageTarget(s, &back);
    // Drained a second time for whatever the releases above put into the queue; this is the last
    // moment before the pool goes.
    releases->Drain();
    if (s->fence) vkDestroyFence(s->device, s->fence, nullptr);
    if (s->uploadFence) vkDestroyFence(s->device, s->uploadFence, nullptr);
    // Destroying a pool frees its command buffers, which is why they are not freed one by one.
    if (s->commandPool) vkDestroyCommandPool(s->device, s->commandPool, nullptr);
    if (s->uploadPool) vkDestroyCommandPool(s->device, s->uploadPool, nullptr);
    // The pool's device memory has to be returned before the device that it was allocated from is
    // destroyed.
    s->pool.Destroy();
    vkDestroyDevice(s->device, nullptr);
  }
  // Outside the device block because an instance can exist without a device, for example when no
  // adapter qualified. Keeping the messenger until now also lets it report problems from the
  // device's destruction.
  if (s->messenger != VK_NULL_HANDLE) {
    auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(s->instance, "vkDestroyDebugUtilsMessengerEXT"));
    if (destroy) destroy(s->instance, s->messenger, nullptr);
  }
  if (s->instance != VK_NULL_HANDLE) vkDestroyInstance(s->instance, nullptr);
}

// Does nothing before a device exists. The queue lock is held for the whole wait, since Vulkan
// counts vkQueueWaitIdle as a use of the queue; other threads' submits are held up until it ends.
void CCommonDevice::WaitIdle() {
  if (state->device == VK_NULL_HANDLE) return;
  std::lock_guard<std::mutex> lock(state->queueMutex);
  Check(state.get(), vkQueueWaitIdle(state->queue), "vkQueueWaitIdle");
}

// Copies the scene target into a mapped buffer and from there into the vector, as rows of RGBA
// bytes without padding. It is refused while a frame is being recorded, and it stalls the caller
// until the GPU has done the copy. On failure the vector is left unchanged.
bool CCommonDevice::ReadSceneTarget(std::vector<uint8_t>* rgba) {
  DeviceState* s = state.get();
  if (!s->initialized || s->recording || rgba == nullptr) return false;
  // Four bytes per pixel, computed in 64 bits: 1920 x 1080 gives 8294400 bytes.
  const uint64_t bytes = static_cast<uint64_t>(renderWidth) * renderHeight * 4;
  GpuBuffer* staging = CreateUploadBuffer(bytes);
  if (staging == nullptr) return false;
  bool ok = RunUploadCommands(s, [&](VkCommandBuffer commands) {
    // Waits for earlier colour writes, so the copy sees the finished scene. The old layout is
    // fixed, which relies on the scene target resting in the colour attachment layout between
    // frames.
    TransitionImage(commands, s->sceneTarget.image, VK_IMAGE_ASPECT_COLOR_BIT,
                    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                    VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                    VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                    VK_ACCESS_TRANSFER_READ_BIT);
    VkBufferImageCopy copy{};
    // The staging buffer may start inside a larger VkBuffer, so its offset is passed on. Row
    // length and image height stay zero, which Vulkan reads as tightly packed.
    copy.bufferOffset = staging->offset;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {static_cast<uint32_t>(renderWidth), static_cast<uint32_t>(renderHeight), 1};
    vkCmdCopyImageToBuffer(commands, s->sceneTarget.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                           reinterpret_cast<VkBuffer>(staging->vkBuffer), 1, &copy);
    // Puts the scene target back into its resting layout; the next frame and the next read-back
    // both expect it there.
    TransitionImage(commands, s->sceneTarget.image, VK_IMAGE_ASPECT_COLOR_BIT,
                    VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                    VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT,
                    VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                    VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT);
    // The fence tells that the copy is done but does not make its writes visible to the CPU. This
    // barrier does, and must come after the copy and before the mapped memory is read.
    VkMemoryBarrier toHost{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0,
                         1, &toHost, 0, nullptr, 0, nullptr);
  });
  if (ok) rgba->assign(staging->mapped, staging->mapped + bytes);
  FreeBufferNow(staging);  // the copy has finished
  return ok;
}
