// The per-draw constant ring; see FrameConstantRing.h.
#include "render/FrameConstantRing.h"

#include <algorithm>

namespace {

// Carves constant slices out of a per-frame list of buffers by moving an offset forward.
// BeginFrame picks the segment by serial modulo kFramesInFlight and rewinds it but keeps its
// chunks. Allocate then walks those chunks in order and creates another only when none is left.
uint64_t AlignUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

FrameConstantRing::~FrameConstantRing() {
  for (Segment& segment : segments_)
    for (GpuBuffer* chunk : segment.chunks) device_->ReleaseBuffer(chunk);
}

void FrameConstantRing::BeginFrame(uint64_t frameSerial) {
  current_ = &segments_[frameSerial % kFramesInFlight];
  current_->chunk = 0;
  current_->offset = 0;
  current_->used = 0;
}

bool FrameConstantRing::Allocate(uint64_t size, uint64_t visibleSize, Slice* out) {
  Segment& s = *current_;
  const uint64_t reach = std::max(size, visibleSize);
  if (out == nullptr || reach == 0 || reach > kMaxBytesPerFrame) return false;
  while (true) {
    if (s.chunk < s.chunks.size()) {
      GpuBuffer* chunk = s.chunks[s.chunk];
      const uint64_t start = AlignUp(s.offset, kConstantBufferAlignment);
      if (start + reach <= chunk->size) {
        *out = {chunk, start, chunk->mapped + start};
        // Only size is consumed, although reach had to fit: 100 bytes with 1024 visible at offset
        // 0 leave the offset at 100, and the next slice starts at 256, inside the first one's
        // visible range.
        s.offset = start + size;
        s.used += size;
        return true;
      }
      // The rest of this chunk stays unused until the next rewind.
      ++s.chunk;
      s.offset = 0;
      continue;
    }
    // A request larger than a chunk gets a chunk of its own size.
    const uint64_t chunkSize = std::max(kChunkSize, AlignUp(reach, kChunkAlignment));
    if (s.held + chunkSize > kMaxBytesPerFrame) return false;
    GpuBuffer* chunk = device_->CreateUploadBuffer(chunkSize);
    if (chunk == nullptr) return false;
    s.chunks.push_back(chunk);
    s.held += chunkSize;
  }
}

uint64_t FrameConstantRing::UsedBytes() const { return current_->used; }

uint64_t FrameConstantRing::HeldBytes() const {
  uint64_t held = 0;
  for (const Segment& segment : segments_) held += segment.held;
  return held;
}
