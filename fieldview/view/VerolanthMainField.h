// CVerolanthMainField: the field view, the central 3D pane. It owns its render device, its
// camera and editing state, the field model lists, the terrain loader and three kinds of
// thread: the frame thread (keyboard, Update, DrawScene, overlay, present; one frame per display
// refresh), the one-second loader timer, and the loader passes it starts.
//
// Locks and hand-overs:
// - `stateMutex_` guards `state_` (camera, focus and cursor points, buttons, mode). The mouse
//   operations hold it on the UI thread; the frame thread holds it for OnKeyboard and Update.
// - `lists_->mutex` guards the seven lists. The frame thread holds it from Update to the end of
//   the recording; loaders hold it to append; a query from the UI thread holds it.
// - Lock order: the state lock before the list lock, never the other way round.
// - The loader flags are atomics (TerrainLoader.h); `stopRequested_` is release / acquire.
// - Models are released only by the frame thread in Update, after the previous frame has been
//   waited for, or after every thread has been joined; nothing the GPU may read is freed early.
//
// The close sequence (RequestStop, then Join) stops the timer, waits for the running loader
// passes and joins the frame thread; the destructor then releases every model and the device.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "fieldview/control/FrameRate.h"
#include "fieldview/grid/TerrainLoader.h"
#include "fieldview/view/DispWindow.h"
#include "fieldview/view/FieldViewState.h"
#include "fieldview/view/SceneSignature.h"

class CCommonDevice1;
struct CursorList;
struct FieldModelLists;
struct GpuBuffer;
struct GpuModel;
struct PlacedModel;

// What the view reads of the rest of the tool, every frame on the frame thread.
struct FieldViewOptions {
  std::function<bool()> gridShown = [] { return true; };
  std::function<bool()> skeletonView = [] { return false; };
  std::function<bool()> collidersShown = [] { return false; };
  // The placement list's selected row (1-based); -1 or 0 for none.
  std::function<int32_t()> selectedRow = [] { return -1; };
  std::string shaderDirectory = "shader";
  // Seconds between frames (the display's refresh period).
  double framePeriodSeconds = 1.0 / 60.0;
  // Device pixels per window pixel: a CPU device renders at the pane's size in device pixels.
  double devicePixelRatio = 1.0;
  // Render at 1920 x 1080 even on a CPU device (MG_FULL_RENDER_SIZE=1 does the same).
  bool fullRenderSize = false;
  // Milliseconds between loader passes.
  int loaderPeriodMs = 1000;
  // Renders every frame even when nothing in the picture changed (benchmarks).
  bool redrawUnchanged = false;
  // Leaves out field models wholly outside the view (the same picture; off for comparisons).
  std::function<bool()> cullOutsideView = [] { return true; };
};

// The render size on a GPU, and the one a CPU device uses when forced.
inline constexpr int32_t kFieldRenderWidth = 1920;
inline constexpr int32_t kFieldRenderHeight = 1080;
inline constexpr float kFieldClearColor[4] = {0.8f, 0.8f, 0.8f, 1.0f};

class CVerolanthMainField : public CDispWindow {
 public:
  explicit CVerolanthMainField(FieldViewOptions options = {});
  ~CVerolanthMainField() override;
  CVerolanthMainField(const CVerolanthMainField&) = delete;
  CVerolanthMainField& operator=(const CVerolanthMainField&) = delete;

  // The fifteen operations, in slot order.
  bool InitializeDevice() override;
  bool Update() override;
  void DrawOverlay() override;
  bool Create(FieldViewHost* host, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void OnKeyboard(const uint8_t keys[256]) override;
  bool Start() override;
  void DrawScene(RenderTargetHandle target, DepthTargetHandle depth) override;
  void OnLButtonDown(uint32_t keys, int32_t x, int32_t y) override;
  void OnLButtonUp(uint32_t keys, int32_t x, int32_t y) override;
  void OnMButtonDown(uint32_t keys, int32_t x, int32_t y) override;
  void OnMButtonUp(uint32_t keys, int32_t x, int32_t y) override;
  void OnRButtonDown(uint32_t keys, int32_t x, int32_t y) override;
  void OnRButtonUp(uint32_t keys, int32_t x, int32_t y) override;
  void OnMouseMove(uint32_t keys, int32_t x, int32_t y) override;
  void OnMouseWheel(uint32_t keys, int32_t delta, int32_t x, int32_t y) override;

  // Start-up: the walking character "SKELTON" and the low-detail field "FIELD_LOW"; a model
  // that does not load is dropped. UI thread, before Start.
  void LoadStartModels();
  // Raises the stop flag: the frame thread ends after the frame it draws, the timer at once.
  void RequestStop();
  // Waits for the timer, the loader passes and the frame thread. Safe to call more than once.
  void Join();

  // The layout pass: client size (present size follows) and the camera's aspect ratio.
  void SetClientSize(int32_t width, int32_t height);
  void SetAspectRatio(float aspectRatio);
  void FeedKey(int32_t code, bool down);
  void ClearKeys();

  double FramesPerSecond() const { return framesPerSecond_.load(std::memory_order_acquire); }
  // Frames of the frame loop, and those of them that were rendered (a frame whose picture
  // would not change presents nothing new).
  int64_t FramesDrawn() const { return framesDrawn_.load(std::memory_order_acquire); }
  int64_t FramesRendered() const { return framesRendered_.load(std::memory_order_acquire); }
  bool DeviceReady() const;
  std::string DeviceDescription() const;
  int32_t RenderWidth() const { return renderWidth_; }
  int32_t RenderHeight() const { return renderHeight_; }

  // Runs one frame on the calling thread (tests and benchmarks; not while the frame thread
  // runs). Runs one terrain loader pass on the calling thread.
  void RunOneFrame();
  void RunTerrainPass();

  // A copy of the state, taken under the lock (any thread).
  FieldViewState StateSnapshot() const;
  // Replaces the camera and the focus point (tests and benchmarks).
  void SetCameraAndFocus(const Camera& camera, const Float4& focus);
  // Calls `visit` with the lists held (any thread).
  void WithLists(const std::function<void(FieldModelLists*)>& visit);
  CCommonDevice1* Device() { return device_.get(); }
  TerrainLoader* Terrain() { return &terrain_; }

 private:
  // The frame thread and the loader timer.
  void FrameLoop();
  void RenderFrame();
  void TimerLoop();
  void StartLoaderPass();

  // Device set-up.
  bool CreateDevice();
  bool CreateOverlayResources();
  void ReleaseOverlayResources();

  // Update, step by step; the state and list locks are held.
  void TakeLoaderResults();
  void FollowFocusPoint();
  void AdvanceModels();
  void WriteFrameConstants();
  bool PictureChanged();

  // DrawScene, step by step; the list lock is held.
  void DrawModelList(CursorList* list, CommandList* commands);
  void DrawPlacedModels(CommandList* commands);
  void DrawCharacters(CommandList* commands);
  void DrawGridOverlay(CommandList* commands);
  void DrawCursorOverlay(CommandList* commands, DepthTargetHandle depth);

  // The mouse: the camera's part and the cursor pick; the state lock is held.
  void MoveCameraByMouse(int32_t x, int32_t y);
  void PickCursorPoint(int32_t x, int32_t y);

  PlacedModel* LoadStartModel(const char16_t* path, const char16_t* name, bool animated);

  FieldViewOptions options_;
  FieldViewHost* host_ = nullptr;
  std::unique_ptr<CCommonDevice1> device_;
  FieldModelLists* lists_ = nullptr;
  TerrainLoader terrain_;

  mutable std::mutex stateMutex_;
  FieldViewState state_;

  // Written by Update for DrawScene (frame thread only).
  struct DrawValues {
    Matrix4 viewProjection;  // of the frame constants: models wholly outside are skipped
    bool culling;
    Float4 cursorPoint;
    float zoom;
    bool grid;
    bool skeletonView;
    bool colliders;
    int32_t selectedRow;

    bool operator==(const DrawValues& o) const {
      return cursorPoint.x == o.cursorPoint.x && cursorPoint.y == o.cursorPoint.y &&
             cursorPoint.z == o.cursorPoint.z && zoom == o.zoom && grid == o.grid &&
             skeletonView == o.skeletonView && colliders == o.colliders &&
             selectedRow == o.selectedRow;
    }
  } draw_{};

  // What the last rendered frame showed; a frame with the same values would show the same.
  struct RenderedFrame {
    bool valid = false;
    SceneSignature scene;
    FrameConstants constants{};
    DrawValues draw{};
    int32_t clientWidth = 0, clientHeight = 0;
  } lastRendered_;
  bool renderNeeded_ = true;

  int32_t animationStep_ = 1;
  int32_t renderWidth_ = kFieldRenderWidth;
  int32_t renderHeight_ = kFieldRenderHeight;
  std::atomic<double> framesPerSecond_{0.0};
  std::atomic<int64_t> framesDrawn_{0};
  std::atomic<int64_t> framesRendered_{0};
  FrameRateMeter frameRate_;

  GpuBuffer* gridQuad_ = nullptr;
  GpuBuffer* markerQuad_ = nullptr;
  GpuBuffer* gridConstants_ = nullptr;
  GpuBuffer* markerConstants_ = nullptr;
  int64_t gridConstantSlot_ = -1;
  int64_t markerConstantSlot_ = -1;

  std::atomic<bool> stopRequested_{false};
  std::thread frameThread_;
  std::thread timerThread_;
  std::mutex timerMutex_;
  std::condition_variable timerWake_;
  std::thread terrainThread_;
  std::atomic<bool> terrainThreadRunning_{false};
};
