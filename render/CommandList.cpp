// The frame's command list: state changes and draws recorded into the device's command buffer.
// Constant buffers b0 to b2 and the texture t0 are push descriptors, pushed before a draw when
// any of them changed.
#include "render/CommonDevice.h"

#include "render/DeviceState.h"
#include "render/FrameConstantRing.h"

namespace {

// Clears, binds and draws need an open command buffer and an open rendering scope, as Vulkan
// accepts vkCmdClearAttachments and vkCmdDraw only inside one. With either flag off, the callers
// return without recording or changing cached state.
bool Recording(DeviceState* s) { return s->recording && s->rendering; }

}  // namespace

void CommandList::SetRenderTargets(RenderTargetHandle, DepthTargetHandle) {}

// Clears inside the running render scope, so the handle is not consulted: colour attachment 0 of
// the current rendering is what gets cleared, over the full render size whatever viewport or
// scissor is set.
void CommandList::ClearRenderTarget(RenderTargetHandle, const float color[4]) {
  DeviceState* s = device_->state.get();
  if (!Recording(s)) return;
  VkClearAttachment clear{};
  clear.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
  clear.colorAttachment = 0;
  for (int i = 0; i < 4; ++i) clear.clearValue.color.float32[i] = color[i];
  VkClearRect rect{{{0, 0},
                    {static_cast<uint32_t>(device_->renderWidth),
                     static_cast<uint32_t>(device_->renderHeight)}},
                   0,
                   1};
  vkCmdClearAttachments(s->commandBuffer, 1, &clear, 1, &rect);
}

void CommandList::ClearDepth(DepthTargetHandle, float value) {
  DeviceState* s = device_->state.get();
  if (!Recording(s)) return;
  VkClearAttachment clear{};
  clear.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
  clear.clearValue.depthStencil = {value, 0};
  VkClearRect rect{{{0, 0},
                    {static_cast<uint32_t>(device_->renderWidth),
                     static_cast<uint32_t>(device_->renderHeight)}},
                   0,
                   1};
  vkCmdClearAttachments(s->commandBuffer, 1, &clear, 1, &rect);
}

// Ignores a role outside the pipeline table, a pipeline that was not created and one that is
// already bound. In the first two cases the previous pipeline stays bound and later draws use it.
void CommandList::SetPipeline(PipelineRole role) {
  DeviceState* s = device_->state.get();
  int index = static_cast<int>(role);
  if (!Recording(s) || index < 0 || index >= kPipelineCount) return;
  VkPipeline pipeline = s->pipelines[index];
  if (pipeline == VK_NULL_HANDLE || s->boundPipeline == index) return;
  vkCmdBindPipeline(s->commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
  // Topology is dynamic state, so it must be set before the first draw. A negative boundPipeline
  // means none is bound yet; the first bind therefore sets a triangle list, which also replaces
  // any topology chosen earlier. Later binds keep the current topology.
  if (s->boundPipeline < 0) {
    vkCmdSetPrimitiveTopology(s->commandBuffer, VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
    s->boundTopology = static_cast<int>(PrimitiveTopology::kTriangleList);
  }
  s->boundPipeline = index;
  // The next draw pushes the whole descriptor set again after a pipeline change, even if no buffer
  // or texture changed.
  s->descriptorsDirty = true;
}

void CommandList::SetPrimitiveTopology(PrimitiveTopology topology) {
  DeviceState* s = device_->state.get();
  if (!Recording(s) || s->boundTopology == static_cast<int>(topology)) return;
  vkCmdSetPrimitiveTopology(s->commandBuffer, topology == PrimitiveTopology::kTriangleStrip
                                                  ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP
                                                  : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
  s->boundTopology = static_cast<int>(topology);
}

// Binds to vertex binding 0. Views can share one VkBuffer and differ only in offset, so both are
// compared before the bind is skipped.
void CommandList::SetVertexBuffer(const VertexBufferView& view) {
  DeviceState* s = device_->state.get();
  if (!Recording(s) || view.buffer == nullptr) return;
  VkBuffer buffer = reinterpret_cast<VkBuffer>(view.buffer->vkBuffer);
  VkDeviceSize offset = view.buffer->offset;
  if (buffer == s->boundVertexBuffer && offset == s->boundVertexOffset) return;
  vkCmdBindVertexBuffers(s->commandBuffer, 0, 1, &buffer, &offset);
  s->boundVertexBuffer = buffer;
  s->boundVertexOffset = offset;
}

// Records the range for b1 or b2 without touching the command buffer; the push happens at the next
// draw. Other roots are ignored here, b0 included.
void CommandList::SetConstantBuffer(int root, const GpuBuffer* buffer, uint64_t offset,
                                    uint64_t size) {
  DeviceState* s = device_->state.get();
  if (root < 1 || root > 2 || buffer == nullptr || offset >= buffer->size) return;
  // The check above guarantees offset < size, so this subtraction cannot wrap. With a 2560-byte
  // buffer, offset 2048 and size 1024, the range is cut to 512 bytes.
  if (size > buffer->size - offset) size = buffer->size - offset;
  // The caller's offset is relative to the GpuBuffer, while Vulkan wants one relative to the
  // VkBuffer, so the buffer's own offset is added.
  VkDescriptorBufferInfo info{reinterpret_cast<VkBuffer>(buffer->vkBuffer), buffer->offset + offset,
                              size};
  VkDescriptorBufferInfo& current = s->bound[root];
  if (current.buffer == info.buffer && current.offset == info.offset && current.range == info.range)
    return;
  current = info;
  s->descriptorsDirty = true;
}

// Needs an open command buffer but, unlike the draws, no open rendering scope. On false, *out is
// left as it was, so the caller must not use it.
bool CommandList::AllocateConstants(uint64_t size, uint64_t visibleSize,
                                    FrameConstantSlice* out) {
  DeviceState* s = device_->state.get();
  if (out == nullptr || !s->recording || device_->ring == nullptr) return false;
  FrameConstantRing::Slice slice;
  if (!device_->ring->Allocate(size, visibleSize, &slice)) return false;
  *out = {slice.buffer, slice.offset, slice.mapped};
  return true;
}

void CommandList::SetTextureTable(GpuDescriptorHandle handle) {
  DeviceState* s = device_->state.get();
  SlotDescriptor descriptor = device_->slots.Descriptor(handle.slot);
  // A slot that holds no texture falls back to the checker. If there is no checker either, the
  // previously bound texture stays.
  const GpuTexture* texture =
      descriptor.kind == SlotKind::kTexture && descriptor.texture ? descriptor.texture
                                                                  : s->checkerTexture;
  if (texture == nullptr || s->boundTexture == texture->view) return;
  s->boundTexture = texture->view;
  s->descriptorsDirty = true;
}

void CommandList::SetWhiteTexture() {
  DeviceState* s = device_->state.get();
  if (s->whiteTexture == nullptr || s->boundTexture == s->whiteTexture->view) return;
  s->boundTexture = s->whiteTexture->view;
  s->descriptorsDirty = true;
}

namespace {

// Sends all four bindings together whenever one changed. The image info carries no sampler, which
// Vulkan accepts for a combined image sampler only when the set layout has an immutable one. The
// local structs may go out of scope afterwards because the push reads them during the call.
void PushDescriptors(DeviceState* s) {
  if (s->descriptorsDirty) {
    VkWriteDescriptorSet writes[4]{};
    for (int i = 0; i < 3; ++i) {
      writes[i].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
      writes[i].dstBinding = static_cast<uint32_t>(i);
      writes[i].descriptorCount = 1;
      writes[i].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
      writes[i].pBufferInfo = &s->bound[i];
    }
    VkDescriptorImageInfo image{VK_NULL_HANDLE, s->boundTexture,
                                VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    writes[3].sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
    writes[3].dstBinding = 3;
    writes[3].descriptorCount = 1;
    writes[3].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    writes[3].pImageInfo = &image;
    s->pushDescriptorSet(s->commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, s->pipelineLayout, 0,
                         4, writes);
    s->descriptorsDirty = false;
  }
}

}  // namespace

// Descriptors are pushed here and not in the setters, so several changes between two draws cost
// one push. The counter rises only for draws that were recorded.
void CommandList::Draw(uint32_t vertexCount, uint32_t firstVertex) {
  DeviceState* s = device_->state.get();
  if (!Recording(s) || s->boundPipeline < 0 || vertexCount == 0) return;
  PushDescriptors(s);
  vkCmdDraw(s->commandBuffer, vertexCount, 1, firstVertex, 0);
  ++drawCount_;
}

void CommandList::DrawIndexed(const GpuBuffer* indices, uint32_t indexCount) {
  DeviceState* s = device_->state.get();
  if (!Recording(s) || s->boundPipeline < 0 || indexCount == 0 || indices == nullptr) return;
  // Indices are 32-bit, so the count is cut to what the buffer holds: 12 indices from a 40-byte
  // buffer become 10. The product is taken in 64 bits because a large count times 4 would overflow
  // 32.
  if (static_cast<uint64_t>(indexCount) * 4 > indices->size) indexCount = static_cast<uint32_t>(indices->size / 4);
  PushDescriptors(s);
  const VkBuffer buffer = reinterpret_cast<VkBuffer>(indices->vkBuffer);
  // Meshes drawn repeatedly from the same index range skip the bind; as with vertices, the offset
  // counts as part of the identity.
  if (buffer != s->boundIndexBuffer || indices->offset != s->boundIndexOffset) {
    vkCmdBindIndexBuffer(s->commandBuffer, buffer, indices->offset, VK_INDEX_TYPE_UINT32);
    s->boundIndexBuffer = buffer;
    s->boundIndexOffset = indices->offset;
  }
  vkCmdDrawIndexed(s->commandBuffer, indexCount, 1, 0, 0, 0);
  ++drawCount_;
}
