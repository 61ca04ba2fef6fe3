// The render device's frame protocol: BeginCommands, the scene pass, the screen copy into the
// back buffer with its read-back, submission, the overlay lines and PresentAndWait.
#include "render/CommonDevice.h"

#include <cstring>

#include "render/DeviceState.h"
#include "render/FrameConstantRing.h"
#include "render/ReleaseQueue.h"

namespace {

// Records each frame into a single command buffer and brings the picture back to the CPU. The
// order is BeginCommands, BeginScenePass, ComposeToBackBuffer, SubmitCommands, PresentAndWait. The
// flags recording, rendering, submitted and composed in DeviceState carry the progress between
// these calls, so BeginCommands, BeginScenePass and SubmitCommands refuse a call out of turn. One
// fence serves all frames, so a submitted frame has to finish before the next can be recorded.
// Overlay lines are collected on the CPU and drawn into the image after the read-back.
constexpr float kSceneClearColor[4] = {0.8f, 0.8f, 0.8f, 1.0f};

// Orders this pass's depth use after the previous pass's, then begins rendering into `colorView`
// (cleared to `clearColor`, or to zero when null) with the shared depth buffer cleared to 1.
void BeginColorDepthPass(VkCommandBuffer cb, VkImageView colorView, VkImageView depthView,
                         const float* clearColor, int width, int height) {
  // The scene pass and the screen copy share one depth image. Without this barrier the clear of
  // the later pass could overlap depth writes of the earlier one, which end in the late fragment
  // tests.
  VkMemoryBarrier depthOrder{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  depthOrder.srcAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  depthOrder.dstAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT |
                             VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT,
                       VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT, 0, 1, &depthOrder, 0, nullptr,
                       0, nullptr);
  VkRenderingAttachmentInfo color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  color.imageView = colorView;
  color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  if (clearColor != nullptr) std::memcpy(color.clearValue.color.float32, clearColor, 4 * sizeof(float));
  VkRenderingAttachmentInfo depthAttachment{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
  depthAttachment.imageView = depthView;
  depthAttachment.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
  depthAttachment.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
  depthAttachment.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
  depthAttachment.clearValue.depthStencil = {1.0f, 0};
  VkRenderingInfo rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
  rendering.renderArea = {{0, 0}, {static_cast<uint32_t>(width), static_cast<uint32_t>(height)}};
  rendering.layerCount = 1;
  rendering.colorAttachmentCount = 1;
  rendering.pColorAttachments = &color;
  rendering.pDepthAttachment = &depthAttachment;
  vkCmdBeginRendering(cb, &rendering);
}

}  // namespace

bool CCommonDevice::BeginCommands() {
  DeviceState* s = state.get();
  if (!s->initialized || s->recording) return false;
  // A frame submitted without PresentAndWait is finished first: its command buffer is reused.
  if (s->submitted) {
    const bool waited = Check(s, vkWaitForFences(s->device, 1, &s->fence, VK_TRUE, UINT64_MAX),
                              "vkWaitForFences");
    if (!Check(s, vkResetFences(s->device, 1, &s->fence), "vkResetFences") || !waited)
      return false;
    s->submitted = false;
    // The picture of that frame is dropped: its read-back never reaches the present handler.
    s->composed = false;
    ++fenceValue;
    // This must run before FrameBegun below replaces frameSerial, as it reports the finished frame
    // by its old serial.
    FramesFinished();
  }
  // The read-back image follows the presentation size; it changes only between frames.
  int width = s->presentWidth.load();
  int height = s->presentHeight.load();
  // Both are 0 until SetPresentSize accepts a size, and the render size is used until then.
  if (width <= 0 || height <= 0) {
    width = renderWidth;
    height = renderHeight;
  }
  if (width != s->readbackWidth || height != s->readbackHeight) {
    // The frame before has finished (waited for above).
    DestroyImageTarget(s, &s->readbackImage);
    FreeBufferNow(s->readbackBuffer);
    s->readbackBuffer = nullptr;
    // The recorded size stays zero until both image and buffer exist, so after a failure halfway
    // the next BeginCommands finds a mismatch and tries again.
    s->readbackWidth = s->readbackHeight = 0;
    if (!CreateImageTarget(s, &s->readbackImage, VK_FORMAT_B8G8R8A8_UNORM, width, height,
                           VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT,
                           VK_IMAGE_ASPECT_COLOR_BIT))
      return false;
    // Four bytes per pixel: 1920 by 1080 takes 8,294,400 bytes.
    s->readbackBuffer = CreateUploadBuffer(static_cast<uint64_t>(width) * height * 4);
    if (s->readbackBuffer == nullptr) return false;
    s->readbackWidth = width;
    s->readbackHeight = height;
    s->presentImage.assign(static_cast<size_t>(width) * height * 4, 0);
  }
  if (!Check(s, vkResetCommandBuffer(s->commandBuffer, 0), "vkResetCommandBuffer")) return false;
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  if (!Check(s, vkBeginCommandBuffer(s->commandBuffer, &begin), "vkBeginCommandBuffer"))
    return false;
  // The serial is taken after the last step that can fail, so a failed start opens no frame in the
  // release queue. The ring needs it next to choose its segment.
  frameSerial = releases->FrameBegun();
  ring->BeginFrame(frameSerial);
  s->recording = true;
  s->rendering = false;
  // A freshly begun command buffer has no state bound, so the cached bindings of the last frame
  // must not suppress the first binds.
  ForgetBindings(s);
  commandList.drawCount_ = 0;
  return true;
}

void CCommonDevice::BeginScenePass(RenderTargetHandle* target, DepthTargetHandle* depth) {
  DeviceState* s = state.get();
  // The handles are written before the state check, so the caller gets id 0 even when no pass
  // begins.
  if (target) target->id = 0;
  if (depth) depth->id = 0;
  if (!s->recording || s->rendering) return;
  VkCommandBuffer cb = s->commandBuffer;
  BeginColorDepthPass(cb, s->sceneTarget.view, s->depthBuffer.view, kSceneClearColor, renderWidth,
                      renderHeight);
  s->rendering = true;
  // A negative viewport height keeps clip-space y pointing up; depth 0 to 1.
  VkViewport viewport{0, static_cast<float>(renderHeight), static_cast<float>(renderWidth),
                      -static_cast<float>(renderHeight), 0.0f, 1.0f};
  // With a render height of 1080, clip-space y = 1 lands on row 0 and y = -1 on row 1080.
  vkCmdSetViewport(cb, 0, 1, &viewport);
  VkRect2D scissor{{0, 0}, {static_cast<uint32_t>(renderWidth), static_cast<uint32_t>(renderHeight)}};
  vkCmdSetScissor(cb, 0, 1, &scissor);
  // Starting values for the pass: the frame constants in b0, the zero buffer in b1 and b2, and the
  // white texture.
  s->bound[0] = {reinterpret_cast<VkBuffer>(frameConstantBuffer->vkBuffer),
                 frameConstantBuffer->offset, sizeof(FrameConstants)};
  s->bound[1] = {reinterpret_cast<VkBuffer>(s->zeroConstants->vkBuffer), s->zeroConstants->offset,
                 s->zeroConstants->size};
  s->bound[2] = s->bound[1];
  s->boundTexture = s->whiteTexture->view;
  // Marks the descriptors dirty, so the starting values just set count as not yet recorded. It
  // leaves bound and boundTexture themselves alone.
  ForgetBindings(s);
}

void CCommonDevice::ComposeToBackBuffer() {
  DeviceState* s = state.get();
  // Without an open scene pass or a screen-copy pipeline nothing is composed. An open pass is
  // still ended, and this path does not set composed.
  if (!s->recording || !s->rendering || s->pipelines[static_cast<int>(PipelineRole::kScreenCopy)] ==
                                            VK_NULL_HANDLE) {
    if (s->rendering) {
      vkCmdEndRendering(s->commandBuffer);
      s->rendering = false;
    }
    return;
  }
  VkCommandBuffer cb = s->commandBuffer;
  // The scene pass has to end before its target can change layout and be sampled.
  vkCmdEndRendering(cb);
  s->rendering = false;
  ImageTarget& back = s->backBuffers[backBufferIndex % kBackBufferCount];
  TransitionImage(cb, s->sceneTarget.image, VK_IMAGE_ASPECT_COLOR_BIT,
                  VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                  VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                  VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                  VK_ACCESS_SHADER_READ_BIT);
  // Between frames a back buffer rests in the transfer-source layout, which the transition after
  // the draw restores. A back buffer must therefore already be in that layout before its first use
  // here.
  TransitionImage(cb, back.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                  VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                  VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                  VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
  // This clears the shared depth buffer, so the depth of the scene is gone from here on.
  BeginColorDepthPass(cb, back.view, s->depthBuffer.view, nullptr, renderWidth, renderHeight);
  s->rendering = true;
  // Viewport and scissor are not set again, because dynamic state outlasts a pass within one
  // command buffer and both passes have the render size.
  commandList.SetPipeline(PipelineRole::kScreenCopy);
  commandList.SetPrimitiveTopology(PrimitiveTopology::kTriangleStrip);
  commandList.SetVertexBuffer({screenQuad, static_cast<uint32_t>(screenQuad->size), 32});
  commandList.SetTextureTable(SlotGpuHandle(sceneTargetSlot));
  commandList.Draw(4);
  vkCmdEndRendering(cb);
  s->rendering = false;
  TransitionImage(cb, back.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                  VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                  VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                  VK_ACCESS_TRANSFER_READ_BIT);
  // Returns the scene target to the layout the next scene pass expects, since BeginColorDepthPass
  // records no transition for its colour image.
  TransitionImage(cb, s->sceneTarget.image, VK_IMAGE_ASPECT_COLOR_BIT,
                  VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                  VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT,
                  VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                  VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT);

  // Read-back: the back buffer, filtered to the presentation size, into host memory.
  TransitionImage(cb, s->readbackImage.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                  VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                  VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                  VK_ACCESS_TRANSFER_WRITE_BIT);
  // The first offsets stay zero, so the blit covers both images whole. A blit is used because an
  // image copy cannot scale.
  VkImageBlit blit{};
  blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  blit.srcOffsets[1] = {renderWidth, renderHeight, 1};
  blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  blit.dstOffsets[1] = {s->readbackWidth, s->readbackHeight, 1};
  vkCmdBlitImage(cb, back.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, s->readbackImage.image,
                 VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
  TransitionImage(cb, s->readbackImage.image, VK_IMAGE_ASPECT_COLOR_BIT,
                  VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                  VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT,
                  VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT);
  // Row length and image height stay 0, which Vulkan reads as tightly packed. Each row is then
  // readbackWidth * 4 bytes, the stride PresentAndWait passes on.
  VkBufferImageCopy copy{};
  copy.bufferOffset = s->readbackBuffer->offset;
  copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
  copy.imageExtent = {static_cast<uint32_t>(s->readbackWidth),
                      static_cast<uint32_t>(s->readbackHeight), 1};
  vkCmdCopyImageToBuffer(cb, s->readbackImage.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                         reinterpret_cast<VkBuffer>(s->readbackBuffer->vkBuffer), 1, &copy);
  // Waiting for the fence alone does not make the copied bytes visible to the CPU. This barrier
  // does, and PresentAndWait reads them through the mapped pointer.
  VkMemoryBarrier toHost{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
  vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                       &toHost, 0, nullptr, 0, nullptr);
  s->submitted = false;
  s->composed = true;
}

bool CCommonDevice::SubmitCommands() {
  DeviceState* s = state.get();
  if (!s->recording) return false;
  if (s->rendering) {
    vkCmdEndRendering(s->commandBuffer);
    s->rendering = false;
  }
  // Cleared before the outcome is known, so a failed end or submit does not block the next
  // BeginCommands.
  s->recording = false;
  bool ok = Check(s, vkEndCommandBuffer(s->commandBuffer), "vkEndCommandBuffer");
  if (ok) {
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &s->commandBuffer;
    std::lock_guard<std::mutex> lock(s->queueMutex);
    ok = Check(s, vkQueueSubmit(s->queue, 1, &submit, s->fence), "vkQueueSubmit");
  }
  // A frame that never reached the GPU holds nothing back.
  if (!ok) {
    FramesFinished();
    // As submitted stays false, PresentAndWait will not wait for a fence that no submission would
    // signal.
    return false;
  }
  s->submitted = true;
  return true;
}

// Opens the list without emptying it, so several BeginOverlay and EndOverlay pairs in one frame
// add up. PresentAndWait empties it.
void CCommonDevice::BeginOverlay() {
  state->overlayOpen = true;
}

void CCommonDevice::DrawOverlayLine(const OverlayLine& line) {
  DeviceState* s = state.get();
  // Lines outside an open overlay or beyond the capacity are dropped silently.
  if (!s->overlayOpen || s->overlayLineCount >= kOverlayLineCapacity) return;
  s->overlayLines[s->overlayLineCount++] = line;
}

void CCommonDevice::EndOverlay() { state->overlayOpen = false; }

void RasterizeOverlayLines(const OverlayLine* lines, int count, float scaleX, float scaleY,
                           uint8_t* bgra, int width, int height, int stride);

// Returns true when the fence wait and reset both succeed, even for a frame that was submitted
// without being composed and so delivers no image.
bool CCommonDevice::PresentAndWait() {
  DeviceState* s = state.get();
  if (!s->submitted) {
    s->overlayLineCount = 0;
    // While a frame is being recorded, frameSerial belongs to it, and reporting it finished would
    // free resources its commands still use.
    if (!s->recording) FramesFinished();
    return false;
  }
  s->submitted = false;
  bool ok = Check(s, vkWaitForFences(s->device, 1, &s->fence, VK_TRUE, UINT64_MAX),
                  "vkWaitForFences");
  ok = Check(s, vkResetFences(s->device, 1, &s->fence), "vkResetFences") && ok;
  // Only after a successful wait may the releases of this frame run.
  if (ok) FramesFinished();
  ++fenceValue;
  backBufferIndex = (backBufferIndex + 1) % kBackBufferCount;
  if (ok && s->composed) {
    s->composed = false;
    const size_t bytes = static_cast<size_t>(s->readbackWidth) * s->readbackHeight * 4;
    // The lines are drawn into this CPU copy, so the mapped read-back memory is only read.
    std::memcpy(s->presentImage.data(), s->readbackBuffer->mapped, bytes);
    // The scale is presentation size over render size, so 960 over 1920 gives 0.5.
    if (s->overlayLineCount > 0)
      RasterizeOverlayLines(s->overlayLines.data(), s->overlayLineCount,
                            static_cast<float>(s->readbackWidth) / renderWidth,
                            static_cast<float>(s->readbackHeight) / renderHeight,
                            s->presentImage.data(), s->readbackWidth, s->readbackHeight,
                            s->readbackWidth * 4);
    // The handler runs under the lock, so once SetPresentHandler returns, the old handler is no
    // longer running. A handler must not call SetPresentHandler itself, as the mutex is not
    // recursive. The pixels it receives are overwritten by the next composed frame, so it has to
    // copy what it wants to keep.
    std::lock_guard<std::mutex> lock(s->presentMutex);
    if (s->presentHandler)
      s->presentHandler(s->presentImage.data(), s->readbackWidth, s->readbackHeight,
                        s->readbackWidth * 4);
  }
  s->overlayLineCount = 0;
  return ok;
}
