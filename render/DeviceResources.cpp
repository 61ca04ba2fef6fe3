// The render device's resources: pooled buffers and textures with their frame-safe release,
// the keyboard table, the presentation settings and the texture-failure handler.
#include "render/CommonDevice.h"

#include <cstring>

#include "render/DeviceState.h"
#include "render/FrameConstantRing.h"
#include "render/ReleaseQueue.h"

// Wraps pool allocations in GpuBuffer records and takes buffers and textures apart again.
// FreeBufferNow and DestroyTextureNow act at once, while ReleaseBuffer and ReleaseTexture queue
// the same work as closures in the release queue. FramesFinished reports the current frame serial
// to that queue. Keys and the presentation size are atomics, and each handler has its own mutex,
// so setters and readers may run on different threads.
GpuBuffer* CCommonDevice::CreateUploadBuffer(uint64_t size) {
  DeviceState* s = state.get();
  if (s->device == VK_NULL_HANDLE || size == 0) return nullptr;
  std::string error;
  PoolAllocation* allocation = s->pool.AllocateBuffer(size, kConstantBufferAlignment, &error);
  if (allocation == nullptr) return nullptr;
  auto* buffer = new GpuBuffer{};
  buffer->vkBuffer = reinterpret_cast<uint64_t>(allocation->block->buffer);
  buffer->offset = allocation->offset;
  buffer->size = size;
  buffer->mapped = allocation->block->mapped + allocation->offset;
  buffer->allocation = allocation;
  return buffer;
}

void CCommonDevice::FreeBufferNow(GpuBuffer* buffer) {
  if (buffer == nullptr) return;
  state->pool.Free(static_cast<PoolAllocation*>(buffer->allocation));
  delete buffer;
}

void CCommonDevice::DestroyTextureNow(GpuTexture* texture) {
  if (texture == nullptr) return;
  DeviceState* s = state.get();
  // The view goes before the image it was made from, and the memory returns to the pool only once
  // no image is bound to it.
  if (texture->view) vkDestroyImageView(s->device, texture->view, nullptr);
  if (texture->image) vkDestroyImage(s->device, texture->image, nullptr);
  s->pool.Free(texture->allocation);
  delete texture;
}

void CCommonDevice::ReleaseBuffer(GpuBuffer* buffer) {
  if (buffer == nullptr) return;
  // The closure keeps the bare pointer, so the caller gives up the buffer here and must not
  // release it again.
  releases->Release([this, buffer] { FreeBufferNow(buffer); });
}

void CCommonDevice::ReleaseTexture(GpuTexture* texture, int64_t slot) {
  // A null texture with a real slot still queues, because the slot alone needs freeing and
  // DestroyTextureNow ignores the null.
  if (texture == nullptr && slot == kNoSlot) return;
  // The slot waits with the texture: a frame still being recorded may look it up.
  releases->Release([this, texture, slot] {
    if (slot != kNoSlot) slots.FreeSlot(slot);
    DestroyTextureNow(texture);
  });
}

size_t CCommonDevice::PendingReleases() const { return releases->Pending(); }
uint64_t CCommonDevice::ConstantRingBytes() const { return ring ? ring->HeldBytes() : 0; }
uint64_t CCommonDevice::ConstantRingUsedBytes() const { return ring ? ring->UsedBytes() : 0; }

// Call this only when the GPU is done with the current frame or the frame never reached it, since
// everything up to frameSerial is reported as completed.
void CCommonDevice::FramesFinished() { releases->FramesCompleted(frameSerial); }

void CCommonDevice::DrainReleases() {
  // The wait must come first, because FramesFinished would otherwise report a frame the GPU may
  // still be using.
  WaitIdle();
  FramesFinished();
  releases->Drain();
}

int CCommonDevice::TextureGpuFormat(const GpuTexture* texture) {
  return texture ? texture->format : -1;
}

// Keyboard, presentation settings, texture failures.

void CCommonDevice::SetKeyState(int code, bool down) {
  if (code < 0 || code > 255) return;
  state->keyboard[code].store(down ? 0x80 : 0, std::memory_order_release);
}

void CCommonDevice::ClearKeyboard() {
  for (auto& key : state->keyboard) key.store(0, std::memory_order_release);
}

void CCommonDevice::ReadKeyboard(uint8_t buffer[256]) {
  std::memset(buffer, 0, 256);
  for (int i = 0; i < 256; ++i) buffer[i] = state->keyboard[i].load(std::memory_order_acquire);
}

void CCommonDevice::SetPresentSize(int width, int height) {
  // A bad size is ignored as a whole and the earlier one stays. An accepted size takes effect at
  // the next BeginCommands, which rebuilds the read-back image.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return;
  state->presentWidth.store(width);
  state->presentHeight.store(height);
}

void CCommonDevice::SetPresentHandler(PresentHandler handler) {
  std::lock_guard<std::mutex> lock(state->presentMutex);
  state->presentHandler = std::move(handler);
}

void CCommonDevice::SetTextureFailureHandler(TextureFailureHandler handler) {
  std::lock_guard<std::mutex> lock(state->textureFailureMutex);
  state->textureFailureHandler = std::move(handler);
}

void CCommonDevice::ReportTextureFailure(const std::u16string& message) {
  TextureFailureHandler handler;
  {
    std::lock_guard<std::mutex> lock(state->textureFailureMutex);
    // The handler is copied under the lock and called after it is dropped, so it may itself call
    // SetTextureFailureHandler without deadlock.
    handler = state->textureFailureHandler;
  }
  if (handler) handler(message);
}
