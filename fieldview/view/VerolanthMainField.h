// CVerolanthMainField: the field view, the central 3D pane. It owns its render device, its
// camera and editing state, the field model lists, the terrain loader and three kinds of
// thread: the frame thread (keyboard, Update, DrawScene, overlay, present; one frame per display
// refresh), the one-second loader timer, and the loader passes it starts.
//
// Locks and hand-overs:
// - `stateMutex_` guards `state_` (camera, focus and cursor points, buttons, the editing state).
//   The mouse operations and the placement list hold it on the UI thread; the frame thread holds
//   it for OnKeyboard, Update and the overlay; the preview's render thread to hand over a cursor
//   model. The placement records are guarded by it and by the list lock together.
// - The placement editor (PlacementEditor) is always called with both locks held; it loads a
//   placed model with both released (a model load may show a message box).
// - Undo and redo run on the frame thread in OnKeyboard with both locks held; a placement they
//   bring back is loaded there, between two frames. The history is guarded by the state lock.
// - The recovery writer gets the placements from Update (frame thread) after a change; Submit
//   only swaps the list in, the writing happens on the writer's own thread.
// - The info pane is repainted at the end of every frame with no lock held, waiting for the UI
//   thread only until the stop flag is raised.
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
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fieldview/character/CharacterStep.h"
#include "fieldview/control/FrameRate.h"
#include "fieldview/editing/PlacementEditor.h"
#include "fieldview/history/EditHistory.h"
#include "fieldview/precision/EditShortcuts.h"
#include "fieldview/recovery/RecoveryWriter.h"
#include "fieldview/placement/PlacementCells.h"
#include "fieldview/grid/TerrainLoader.h"
#include "fieldview/view/DispWindow.h"
#include "fieldview/view/FieldViewState.h"
#include "fieldview/view/SceneSignature.h"
#include "render/LoadModelFile.h"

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
  // The model definition chosen in the preview (UI thread, when placing).
  std::function<PlacementChoice()> placementChoice = [] { return PlacementChoice{}; };
  // The six random-range fields (UI thread, on a left click).
  std::function<RandomRanges()> randomRanges = [] { return RandomRanges{}; };
  // Repaints of the placement list and the main window, from any thread; never waiting.
  std::function<void()> repaintList = [] {};
  std::function<void()> repaintMainWindow = [] {};
  // Repaints the info pane at the end of a frame and waits until it has painted or `stop` is
  // raised (frame thread, no lock held).
  std::function<void(const std::atomic<bool>& stop)> repaintInfo = [](const std::atomic<bool>&) {};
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
  // The recovery file the placements not yet exported are kept in (native path); empty: none.
  std::string recoveryPath;
};

// The render size on a GPU, and the one a CPU device uses when forced.
inline constexpr int32_t kFieldRenderWidth = 1920;
inline constexpr int32_t kFieldRenderHeight = 1080;
inline constexpr float kFieldClearColor[4] = {0.8f, 0.8f, 0.8f, 1.0f};

class CVerolanthMainField : public CDispWindow, public PlacementSession {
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

  // The preview's render thread offers the model it took over: loads the view's own copy and
  // switches to placing it; it replaces an earlier offer the frame has not taken yet. False when
  // the view has no device.
  bool OfferCursorModel(std::u16string_view path);
  // PlacementSession: runs `work` with the state and list locks held (UI thread).
  void WithEditor(const std::function<void(PlacementEditor& editor)>& work) override;
  // Runs one placement-file loader pass on the calling thread.
  void RunPlacementPass();

  // Brings back placements kept by the recovery file, in order, each with its record, name,
  // model and transform (not undoable). Returns how many came back; a model that cannot be
  // loaded is left out. UI thread, before Start.
  size_t RestorePlacements(const std::vector<PlacementSnapshot>& placements);
  // The undo and redo steps held (any thread).
  size_t UndoSteps() const;
  size_t RedoSteps() const;
  // Hands the placements to the recovery writer now and waits until they are on the disk
  // (tests).
  void FlushRecovery();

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
  void ExchangeCursorModel();
  void FollowFocusPoint();
  void AdvanceModels();
  // What the walking character reads and writes of the view.
  CharacterSurroundings WalkerSurroundings();
  void WriteFrameConstants();
  bool PictureChanged();

  // DrawScene, step by step; the list lock is held.
  void DrawModelList(CursorList* list, CommandList* commands);
  void DrawPlacementCells(CommandList* commands);
  void DrawCursorModel(CommandList* commands);
  void DrawPlacedModels(CommandList* commands);
  void DrawCharacters(CommandList* commands);
  void DrawGridOverlay(CommandList* commands);
  void DrawCursorOverlay(CommandList* commands, DepthTargetHandle depth);

  // The mouse: the camera's part and the cursor pick; the state lock is held.
  void MoveCameraByMouse(int32_t x, int32_t y);
  void PickCursorPoint(int32_t x, int32_t y);

  PlacedModel* LoadStartModel(const char16_t* path, const char16_t* name, bool animated);

  // The placement editor's view of this field view (FieldEditing.cpp).
  class EditingTargets;
  friend class EditingTargets;
  // Undo and redo acting on the placed models and records (FieldHistory.cpp).
  class HistoryTarget;
  friend class HistoryTarget;
  // What a left click or Enter confirms, noted before the editor runs; the steps it makes.
  struct ConfirmStart {
    int32_t mode = 0;
    int32_t recordCount = 0;
    PlacementTransform adjustBefore;
  };
  ConfirmStart NoteConfirmStart() const;
  void RecordConfirmedStep(const ConfirmStart& start);
  // The removal the frame thread is about to apply, and its deletion step once applied.
  struct RemovalStart {
    int32_t row = 0;
    PlacementSnapshot placement;
  };
  RemovalStart NoteRemovalStart() const;
  void RecordRemovalStep(const RemovalStart& start);
  // The key state the held editing keys read: without G, Z and Y while Ctrl is held.
  static void EditingKeysOf(const uint8_t keys[256], uint8_t editingKeys[256]);
  // The new keys of one frame (undo, redo, align to ground, a typed number); both locks held.
  void ApplyShortcuts(const uint8_t keys[256]);
  void UndoOrRedo(bool undo);
  void FollowHistoryStep(const std::u16string& name);
  // Gives the selected placed model the ground's slope under its centre as x / y rotation.
  void AlignSelectedToGround();
  // Every record with its model's transform, in list order.
  std::vector<PlacementSnapshot> PlacementSnapshots() const;
  void SubmitRecovery();
  void CreateEditing();
  void CreateHistory();
  void StartPlacementPass();
  // Holds both locks for an editor call from a mouse operation; PlaceModel releases them while
  // it loads.
  struct HeldLocks {
    std::unique_lock<std::mutex>* state = nullptr;
    std::unique_lock<std::mutex>* lists = nullptr;
  };
  // Runs `work` (an editor call) with the state lock and then the list lock held, reachable
  // through heldLocks_ so that a placement can release them while it loads.
  void EditWithLocks(const std::function<void()>& work);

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
    bool cursorModelShown;
    ModelTransform cursorModel;  // where the cursor model is drawn
    const GpuModel* cursorGpuModel;
    // What the overlay guides and the info pane show of the editing state.
    int32_t editMode;
    ModelTransform placed;
    ClientPoint cursorClient;
    int32_t cellX, cellY;
    int32_t placeAsCopy;
    char typedNumber[kNumericEntryLength + 1];  // the info pane shows it
    bool groundAlign;

    bool operator==(const DrawValues& o) const {
      return SameFloats(&cursorPoint, &o.cursorPoint, sizeof(cursorPoint)) && zoom == o.zoom && grid == o.grid &&
             skeletonView == o.skeletonView && colliders == o.colliders && selectedRow == o.selectedRow &&
             cursorModelShown == o.cursorModelShown && SameFloats(&cursorModel, &o.cursorModel, sizeof(cursorModel)) &&
             cursorGpuModel == o.cursorGpuModel && editMode == o.editMode &&
             SameFloats(&placed, &o.placed, sizeof(placed)) && cursorClient.x == o.cursorClient.x &&
             cursorClient.y == o.cursorClient.y && cellX == o.cellX && cellY == o.cellY &&
             placeAsCopy == o.placeAsCopy && std::strcmp(typedNumber, o.typedNumber) == 0 &&
             groundAlign == o.groundAlign;
    }
    // Float records compared bit for bit (they hold no padding).
    static bool SameFloats(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }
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

  // The placement editor and the cursor model, guarded by the state lock.
  std::unique_ptr<EditTargets> editingTargets_;  // an EditingTargets
  std::unique_ptr<PlacementEditor> editor_;
  HeldLocks heldLocks_;  // UI thread, during an editor call from a mouse operation
  LoadedModel cursorModel_;
  LoadedModel pendingModel_;
  // Undo and redo (state lock); the new-key detection (frame thread); the recovery writer and
  // whether the placements changed since they were last handed to it (state lock).
  EditHistory history_;
  std::unique_ptr<PlacementTarget> historyTarget_;  // a HistoryTarget
  EditShortcuts shortcuts_;
  // Keys that went down since the frame thread last looked (FeedKey sets, OnKeyboard takes with
  // acquire / release): the shortcuts see a tap shorter than a frame, the held editing keys do
  // not (they read the device's state as it is).
  std::atomic<uint8_t> pressedSinceFrame_[256] = {};
  std::unique_ptr<RecoveryWriter> recovery_;
  bool placementsChanged_ = false;
  std::vector<LoadedModel> supersededModels_;  // offers replaced before the frame took them
  std::atomic<int32_t> modelSwapPending_{0};  // set last by OfferCursorModel, cleared by Update

  // The placement grid files around the focus point and their models' hooks.
  PlacementCellStore placement_;
  PlacementModelHooks placementHooks_;
  std::thread placementThread_;
  std::atomic<bool> placementThreadRunning_{false};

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

