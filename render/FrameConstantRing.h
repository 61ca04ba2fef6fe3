// FrameConstantRing: the per-draw constants of the frames in flight. Each frame in flight has a
// segment of its own (kFramesInFlight segments); a draw takes a fresh slice of the current
// frame's segment, so one model can be drawn any number of times in a frame, and the segment is
// rewound only when its frame has finished on the GPU (the device begins a frame after waiting
// for it).
//
// A segment is a list of 4 MB chunks of pooled, mapped memory (a larger request gets a chunk of
// its size), grown on demand up to 256 MB per frame and kept for the next frames; Allocate fails
// past that. Slices are 256-byte
// aligned. Frame thread only, between BeginFrame and the frame's submission.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/CommonDevice.h"

class FrameConstantRing {
 public:
  static constexpr uint64_t kChunkSize = 4ull << 20;
  static constexpr uint64_t kChunkAlignment = 1ull << 20;
  static constexpr uint64_t kMaxBytesPerFrame = 256ull << 20;

  struct Slice {
    GpuBuffer* buffer = nullptr;  // the chunk the slice lies in
    uint64_t offset = 0;          // of the slice inside `buffer`
    uint8_t* mapped = nullptr;    // CPU address of the slice
  };

  explicit FrameConstantRing(CCommonDevice* device) : device_(device) {}
  FrameConstantRing(const FrameConstantRing&) = delete;
  FrameConstantRing& operator=(const FrameConstantRing&) = delete;
  // Gives every chunk back to the device.
  ~FrameConstantRing();

  // Rewinds the segment of frame `frameSerial` (its previous frame has finished).
  void BeginFrame(uint64_t frameSerial);
  // A slice of `size` bytes whose buffer also holds `visibleSize` bytes from its start (what a
  // constant-buffer binding of that range may address). False when the frame's limit is reached
  // or no memory is left.
  bool Allocate(uint64_t size, uint64_t visibleSize, Slice* out);

  // Bytes handed out in the current frame and bytes held by all segments.
  uint64_t UsedBytes() const;
  uint64_t HeldBytes() const;

 private:
  struct Segment {
    std::vector<GpuBuffer*> chunks;
    size_t chunk = 0;     // the chunk slices come from
    uint64_t offset = 0;  // next free byte in it
    uint64_t used = 0;
    uint64_t held = 0;  // bytes of all chunks
  };

  CCommonDevice* device_;
  std::array<Segment, kFramesInFlight> segments_{};
  Segment* current_ = &segments_[0];
};
