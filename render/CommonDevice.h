// The render device of one 3D pane, our thin layer over Vulkan 1.3. It owns the device, the one
// queue, the command buffer of the frame, the off-screen scene target, the depth buffer, two back
// buffers, the frame constant buffer, the screen quad, the 20000-slot descriptor table shared by
// every texture and constant buffer of the pane, the 2D overlay and the keyboard state table.
//
// Presentation is read-back: after PresentAndWait the back buffer has been blitted (linear
// filter) into a BGRA8 image of the presentation size, the overlay lines drawn on it, and the
// image handed to the presentation handler. This works with or without a window.
//
// Which calls talk to Vulkan: Initialize, the three set-up operations, resource creation and
// release (buffers, textures), the frame protocol and PresentAndWait. Slot table calls, keyboard
// calls and FrameConstants computations only touch CPU memory. Resource creation, release and
// slot calls are safe from any thread while the frame thread renders; the frame protocol and
// CommandList belong to the frame thread. kFramesInFlight frames are in flight: PresentAndWait
// waits for the frame it submitted, so the frame constant buffer may be rewritten between
// frames; per-draw constants come from a ring with one segment per frame in flight, and
// released buffers, textures and model assets wait in a queue until every frame that could
// read them has finished.
//
// This header includes no Vulkan header; Vulkan objects live in the device's private state.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct Camera;

// Frames recorded before the CPU waits for the GPU. The frame constant buffer relies on it being
// 1; the per-draw constant ring has one segment per frame in flight.
inline constexpr int kFramesInFlight = 1;

inline constexpr int kDescriptorSlotCount = 20000;
inline constexpr int64_t kNoSlot = -1;
inline constexpr int64_t kConstantBufferAlignment = 256;

// A range of pooled, host-visible, persistently mapped device memory usable as vertex, index,
// uniform or transfer buffer. Created and released only through the device.
struct GpuBuffer {
  uint64_t vkBuffer;  // VkBuffer of the pool block the range lies in
  uint64_t offset;    // of the range inside that VkBuffer
  uint64_t size;
  uint8_t* mapped;    // CPU address of the range, valid for the buffer's lifetime
  void* allocation;   // the pool's bookkeeping
};

// A sampled 2D texture; defined by the device.
struct GpuTexture;

// What a draw's vertex input reads: a buffer, its size and stride.
struct VertexBufferView {
  const GpuBuffer* buffer;
  uint32_t sizeInBytes;
  uint32_t strideInBytes;
};

// What one slot of the descriptor table describes.
enum class SlotKind : uint8_t { kEmpty = 0, kConstantBuffer = 1, kTexture = 2 };
struct SlotDescriptor {
  SlotKind kind;
  const GpuBuffer* buffer;    // constant buffer: the whole buffer is viewed
  const GpuTexture* texture;  // texture view
};

// The GPU-side name of a slot, what root table 5 is set to.
struct GpuDescriptorHandle {
  int64_t slot;  // kNoSlot for none
};

// 20000 slots, each holding one descriptor. Lowest free slot first; serialised across threads.
class DescriptorSlotTable {
 public:
  DescriptorSlotTable();
  // Takes the lowest free slot and returns it with its descriptor entry (the "CPU handle"),
  // which the new owner fills. kNoSlot and a null entry when all slots are taken.
  int64_t AllocateSlot(SlotDescriptor** cpuHandle = nullptr);
  // Gives the slot back; slots outside the table or already free are ignored. The descriptor
  // stays until the next owner overwrites it.
  void FreeSlot(int64_t slot);
  GpuDescriptorHandle SlotGpuHandle(int64_t slot) const;
  // Fills a taken slot: a constant-buffer view of the whole buffer, or a texture view. False for
  // a slot that is not taken.
  bool WriteConstantBufferView(int64_t slot, const GpuBuffer* buffer);
  bool WriteTextureView(int64_t slot, GpuTexture* texture);
  // The descriptor of a taken slot; empty for a free slot or one outside the table.
  SlotDescriptor Descriptor(int64_t slot) const;
  // The texture created in the slot, or null.
  GpuTexture* Resource(int64_t slot) const;
  bool Used(int64_t slot) const;
  int64_t UsedCount() const;

 private:
  mutable std::mutex mutex_;
  std::array<uint8_t, kDescriptorSlotCount> used_;
  std::array<SlotDescriptor, kDescriptorSlotCount> cpuHandle_;
  std::array<GpuTexture*, kDescriptorSlotCount> resource_;
  int64_t usedCount_ = 0;
  int64_t lowestFree_ = 0;  // no slot below it is free
};

// Constant buffer 0 of every pipeline, 928 bytes. Matrices are written transposed.
struct FrameConstants {
  float view[16];           // 0: camera view
  float projection[16];     // 64
  float shadowView[16];     // 128: shadow light view
  float shadowProjection[16];  // 192
  float sunView[16];        // 256
  float sunProjection[16];  // 320
  float light[4];           // 384: 1, 1, 1, lightIntensity
  float zero400[60];        // 400 to 639
  float sunEye[4];          // 640: x, y, z, 0
  float zero656[64];        // 656 to 911
  float viewportWidth;      // 912
  float viewportHeight;     // 916
  float zero920[2];         // 920
};
static_assert(sizeof(FrameConstants) == 928, "the frame constants are 928 bytes");
inline constexpr int64_t kFrameConstantBufferSize = 2560;

// The camera values the frame constants are built from (the members of the Camera record).
struct FrameCameraValues {
  int32_t viewportWidth;
  int32_t viewportHeight;
  float aspectRatio;
  float fieldOfView;  // degrees
  float lookHeightOffset;
  float lightIntensity;
  float eye[3];
  float target[3];
  float sunEye[3];
  float sunTarget[3];
  float shadowEye[3];
  float shadowTarget[3];
  float farPlane;  // 0 (or anything not above kCameraFarPlane) for the default far plane
};

// Fills everything but the shadow view (offsets 128, 192) from the camera values, with the
// camera's look-to view (target raised by lookHeightOffset) and perspective projection. A view
// or projection the camera cannot build (eye on the point looked at, zero aspect) keeps what
// the record held.
void BuildFrameConstants(const FrameCameraValues& camera, FrameConstants* out);
// Fills the shadow view at 128 and the projection at 192.
void BuildShadowView(const FrameCameraValues& camera, FrameConstants* out);
// The values of a camera record that the frame constants are built from.
FrameCameraValues FrameCameraValuesOf(const Camera& camera);

// The six pipelines, in creation order.
enum class PipelineRole : int {
  kModel = 0,
  kScreenCopy = 1,
  kGridOverlay = 2,
  kCursorOverlay = 3,
  kSelectedModel = 4,
  kColliderMesh = 5,
};
inline constexpr int kPipelineCount = 6;

enum class PrimitiveTopology : int { kTriangleList = 0, kTriangleStrip = 1 };

// What BeginScenePass returns: the scene target and the depth buffer to bind and clear.
struct RenderTargetHandle {
  int id;
};
struct DepthTargetHandle {
  int id;
};

class CCommonDevice;

// A slice of the frame's per-draw constant ring: `buffer` from `offset`, written through
// `mapped` until the frame is submitted.
struct FrameConstantSlice {
  const GpuBuffer* buffer;
  uint64_t offset;
  uint8_t* mapped;
};

// The frame's command list: records state and draws into the device's one command buffer.
// Only valid between BeginCommands and SubmitCommands, on the frame thread.
class CommandList {
 public:
  explicit CommandList(CCommonDevice* device) : device_(device) {}
  // Binds the scene target and depth buffer of BeginScenePass (they are bound on begin; kept
  // for the frame protocol's order).
  void SetRenderTargets(RenderTargetHandle target, DepthTargetHandle depth);
  void ClearRenderTarget(RenderTargetHandle target, const float color[4]);
  void ClearDepth(DepthTargetHandle depth, float value);
  void SetPipeline(PipelineRole role);
  void SetPrimitiveTopology(PrimitiveTopology topology);
  void SetVertexBuffer(const VertexBufferView& view);
  // Constant buffer b1 (root 1) or b2 (root 2): `size` bytes of `buffer` from `offset`
  // (a multiple of 256). Other roots and absent buffers are ignored.
  void SetConstantBuffer(int root, const GpuBuffer* buffer, uint64_t offset, uint64_t size);
  // Root table 5: the texture (or constant-buffer-free texture view) of the slot. A slot that
  // holds no texture binds the device's fallback checker.
  void SetTextureTable(GpuDescriptorHandle handle);
  // Binds the device's plain white texture as t0 (an untextured material).
  void SetWhiteTexture();
  void Draw(uint32_t vertexCount, uint32_t firstVertex = 0);
  // Draws `indexCount` vertices through the 32-bit indices of `indices` (from its start).
  void DrawIndexed(const GpuBuffer* indices, uint32_t indexCount);
  // Takes `size` bytes of this frame's per-draw constant ring, 256-byte aligned, in a buffer that
  // also holds `visibleSize` bytes from the slice's start (a binding may span that much). False
  // outside a frame or when the frame's ring is full.
  bool AllocateConstants(uint64_t size, uint64_t visibleSize, FrameConstantSlice* out);
  // Number of draws recorded since BeginCommands.
  uint32_t DrawCount() const { return drawCount_; }

 private:
  friend class CCommonDevice;
  CCommonDevice* device_;
  uint32_t drawCount_ = 0;
};

// Lines drawn over the back buffer after the scene, in back-buffer pixels (render size).
struct OverlayLine {
  float x0, y0, x1, y1;
  float width;
  float color[4];  // r, g, b, a in 0..1
  bool dotted;     // dots of the line's width, round caps
};

// Hands the presented image over: BGRA8 pixels, top row first, `stride` bytes per row. The
// pixels are valid only during the call (the memory is reused next frame).
using PresentHandler =
    std::function<void(const uint8_t* bgra, int width, int height, int stride)>;
// Reports a texture image that could not be read: the message text names the full path.
using TextureFailureHandler = std::function<void(const std::u16string& message)>;

inline constexpr int kOverlayLineCapacity = 4096;

struct DeviceState;
class FrameConstantRing;
class ModelAssetCache;
class ReleaseQueue;

class CCommonDevice {
 public:
  CCommonDevice();
  virtual ~CCommonDevice();
  CCommonDevice(const CCommonDevice&) = delete;
  CCommonDevice& operator=(const CCommonDevice&) = delete;

  // The three set-up operations, in slot order; the base versions do nothing and return true.
  virtual bool CreateRootSignature();
  virtual bool LoadShaders();
  virtual bool CreatePipelineStates();

  // Builds the device for a pane of `width` x `height` render pixels. `window` is the pane's
  // opaque handle or null for a headless device; either way frames reach the pane through the
  // read-back presentation (SetPresentHandler). False (with LastError) when Vulkan or a creation
  // step fails; such a device stays failed: Initialized() is false, later calls of Initialize
  // return false and the frame protocol does nothing.
  bool Initialize(void* window, int width, int height);
  // True once the device is completely built (for CCommonDevice1, its pipelines too).
  bool Initialized() const;
  // The last failure, naming the call that failed; empty when none.
  std::string LastError() const;
  // Name of the physical device in use ("llvmpipe ..." for the CPU device).
  std::string AdapterName() const;
  // Whether the device in use is of the CPU type (a software rasterizer).
  bool CpuDevice() const;

  // Descriptor slots.
  int64_t AllocateSlot(SlotDescriptor** cpuHandle = nullptr) { return slots.AllocateSlot(cpuHandle); }
  void FreeSlot(int64_t slot) { slots.FreeSlot(slot); }
  GpuDescriptorHandle SlotGpuHandle(int64_t slot) const { return slots.SlotGpuHandle(slot); }
  DescriptorSlotTable* SlotTable() { return &slots; }

  // Frame constants from the camera record, then copied to the mapped frame constant buffer.
  void ComputeFrameConstants(const Camera& camera);
  void ComputeShadowView(const Camera& camera);
  // The same from explicit values.
  void ComputeFrameConstants(const FrameCameraValues& camera);
  void ComputeShadowView(const FrameCameraValues& camera);
  const FrameConstants& CurrentFrameConstants() const { return frameConstants; }

  // Frame protocol, in this order, on the frame thread.
  void ReadKeyboard(uint8_t state[256]);
  bool BeginCommands();
  void BeginScenePass(RenderTargetHandle* target, DepthTargetHandle* depth);
  void ComposeToBackBuffer();
  bool SubmitCommands();
  void BeginOverlay();
  // Adds one line to the overlay of this frame (between BeginOverlay and EndOverlay); lines
  // past kOverlayLineCapacity are dropped.
  void DrawOverlayLine(const OverlayLine& line);
  void EndOverlay();
  bool PresentAndWait();
  CommandList* Commands() { return &commandList; }

  // Keyboard: a 256-byte table of DirectInput key codes, set by an outside feeder from any
  // thread (0x80 = down), all zero while the application is inactive.
  void SetKeyState(int code, bool down);
  void ClearKeyboard();

  // Presentation: the size of the delivered image (the widget's size; the render size until
  // set) and who receives it. Either may be set from any thread.
  void SetPresentSize(int width, int height);
  void SetPresentHandler(PresentHandler handler);
  // Who is told about a texture image that cannot be read (the application shows it once per
  // file). Without a handler the failure is only returned to the caller.
  void SetTextureFailureHandler(TextureFailureHandler handler);
  void ReportTextureFailure(const std::u16string& message);

  // Resources, from any thread. Buffers are pooled and persistently mapped; null on failure.
  GpuBuffer* CreateUploadBuffer(uint64_t size);
  // Gives the range back to the pool once every frame begun so far has finished (at once when
  // none is outstanding). Any thread; null is ignored.
  void ReleaseBuffer(GpuBuffer* buffer);
  // A sampled texture from pixels laid out in rows of `rowPitch` bytes. `format` is one of the
  // TextureFormat values below. Null (with `error`) on failure.
  GpuTexture* CreateTexture(int format, int width, int height, const uint8_t* pixels,
                            uint64_t rowPitch, std::string* error = nullptr);
  // Destroys the texture, and frees the slot of its view when one is given, once every frame
  // begun so far has finished. Any thread; null is ignored.
  void ReleaseTexture(GpuTexture* texture, int64_t slot = kNoSlot);
  // The model files loaded on this device, shared between their copies.
  ModelAssetCache* Assets() { return assets.get(); }
  // Releases waiting for a frame to finish.
  size_t PendingReleases() const;
  // Bytes the per-draw constant ring holds, and those the current frame has used.
  uint64_t ConstantRingBytes() const;
  uint64_t ConstantRingUsedBytes() const;
  // The close sequence: waits until the GPU is idle and runs every waiting release. Not while a
  // frame is being recorded.
  void DrainReleases();
  // The format the GPU holds a texture in (TextureFormat), for tests.
  static int TextureGpuFormat(const GpuTexture* texture);
  // The slot of the checker that materials with an unreadable texture sample.
  int64_t FallbackTextureSlot() const { return fallbackSlot; }
  // Blocks until the GPU has finished everything submitted.
  void WaitIdle();
  // Copies the scene target (RGBA8, render size, top row first) into `rgba`, alpha included.
  // Between frames, on the frame thread; for tests and screenshots.
  bool ReadSceneTarget(std::vector<uint8_t>* rgba);

  int RenderWidth() const { return renderWidth; }
  int RenderHeight() const { return renderHeight; }
  // Bytes of device memory the pool holds and the number of Vulkan allocations behind them.
  uint64_t PooledBytes() const;
  uint64_t DeviceAllocationCount() const;

  DeviceState* State() { return state.get(); }

  // Messages the Vulkan validation layer reported to any device of the process (the layer is
  // on when the environment variable MG_VALIDATION is 1 in a build with MG_DEBUG_LAYERS, the
  // sanitizer builds; release builds never load it); each is also printed to stderr.
  static uint64_t ValidationMessageCount();
  static bool ValidationEnabled();

 protected:
  // A set-up step after Initialize failed: the device says so from now on.
  void MarkFailed();
  // Frees at once what no frame can use (staging copies, targets between frames).
  void FreeBufferNow(GpuBuffer* buffer);
  void DestroyTextureNow(GpuTexture* texture);
  // Every frame begun so far has finished: the releases waiting for them run.
  void FramesFinished();

  std::unique_ptr<DeviceState> state;
  DescriptorSlotTable slots;
  std::unique_ptr<ReleaseQueue> releases;
  std::unique_ptr<FrameConstantRing> ring;
  std::unique_ptr<ModelAssetCache> assets;
  uint64_t frameSerial = 0;  // of the frame recorded last (ReleaseQueue)
  FrameConstants frameConstants{};
  GpuBuffer* frameConstantBuffer = nullptr;
  uint8_t* frameConstantsMapped = nullptr;
  int64_t frameConstantSlot = kNoSlot;
  int64_t sceneTargetSlot = kNoSlot;
  int64_t fallbackSlot = kNoSlot;
  GpuBuffer* screenQuad = nullptr;
  uint64_t fenceValue = 1;
  uint64_t backBufferIndex = 0;
  int renderWidth = 0;
  int renderHeight = 0;
  CommandList commandList{this};

  friend class CommandList;

 private:
  bool CreateDevice(void* window, int width, int height);
  bool CreateFrameResources();
};

// The device every pane uses: the root signature (pipeline layout), the eleven shader programs
// and the six pipelines.
class CCommonDevice1 : public CCommonDevice {
 public:
  // Shader programs are read from this folder ("shader/" relative to the working directory
  // unless set); the file names are vs1.spv ... ps6.spv.
  void SetShaderDirectory(std::string directory) { shaderDirectory = std::move(directory); }
  bool CreateRootSignature() override;
  bool LoadShaders() override;
  bool CreatePipelineStates() override;

  // Initialize plus the three operations in slot order; false when any fails.
  bool InitializeAll(void* window, int width, int height);

 private:
  std::string shaderDirectory = "shader";
};

// Texture formats the device accepts; the values follow the decoder's formats.
enum TextureFormat : int {
  kTextureRgba32Float = 0,
  kTextureRgba16Float,
  kTextureRgba16Unorm,
  kTextureRgba8Unorm,
  kTextureBgra8Unorm,
  kTextureBgrx8Unorm,
  kTextureRgb10XrBiasA2Unorm,
  kTextureRgb10A2Unorm,
  kTextureBgr5A1Unorm,
  kTextureB5G6R5Unorm,
  kTextureR32Float,
  kTextureR16Float,
  kTextureR16Unorm,
  kTextureR8Unorm,
  kTextureA8Unorm,
  kTextureR1Unorm,
  kTextureRgba8UnormSrgb,
  kTextureBgra8UnormSrgb,
  kTextureBgrx8UnormSrgb,
  kTextureFormatCount,
};

// The missing-texture message: "テクスチャ画像が見つかりません:\n\n " followed by the path.
std::u16string MissingTextureMessage(std::u16string_view path);

// Decodes the image at `path` and creates its texture with a view in a slot of `table`.
// On failure reports MissingTextureMessage(path) through the device's handler and returns false;
// nothing is written into a slot another owner holds.
bool LoadTexture(CCommonDevice* device, DescriptorSlotTable* table, std::u16string_view path,
                 GpuTexture** texture, int64_t* slot);
