// The field view's life cycle: creation, device, threads and the close sequence. Update and
// DrawScene are in FieldUpdate.cpp and FieldDrawScene.cpp, the mouse in FieldMouse.cpp.
#include "fieldview/view/VerolanthMainField.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "fieldview/character/CharacterKeys.h"
#include "fieldview/character/WalkingCharacter.h"
#include "fieldview/core/PlacementFile.h"
#include "fieldview/models/FieldModelLists.h"
#include "render/CommonDevice.h"
#include "render/PaneDevice.h"

namespace {
// Bounds both the 256-byte key arrays and the codes FeedKey accepts for its press marks.
constexpr int kKeyCount = 256;
}  // namespace

CVerolanthMainField::CVerolanthMainField(FieldViewOptions options) : options_(std::move(options)) {}

// Every thread is joined before anything is released, and the GPU is idle before model memory
// goes. The cells and records are cleared while lists_ still exists. The device outlives this body
// because it is a member, destroyed only afterwards.
CVerolanthMainField::~CVerolanthMainField() {
  RequestStop();
  Join();
  if (device_ && device_->Initialized()) device_->WaitIdle();
  if (lists_) {
    ReleaseAllPlacementCells(&placement_, &placementHooks_);
    ClearPlacementRecords(lists_->placementRecords);
  }
  ReleaseLoadedModel(&cursorModel_);
  ReleaseLoadedModel(&pendingModel_);
  for (LoadedModel& superseded : supersededModels_) ReleaseLoadedModel(&superseded);
  DestroyFieldModelLists(lists_);
  lists_ = nullptr;
  ReleaseOverlayResources();
}

// The client size is stored first because CreateDevice computes the pane size from it. The lists
// and the terrain loader then take the device pointer, which stays null when no device could be
// made; the call still returns true.
bool CVerolanthMainField::Create(FieldViewHost* host, int32_t, int32_t, int32_t width,
                                 int32_t height) {
  host_ = host;
  state_.clientWidth = width;
  state_.clientHeight = height;
  InitializeDevice();
  if (host_) host_->ShowWindow();
  lists_ = CreateFieldModelLists(device_.get());
  terrain_.lists = lists_;
  terrain_.device = device_.get();
  // This takes the state lock, so a loader must not call it while holding the list lock: the lock
  // order would be reversed.
  terrain_.focus = [this] {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return FocusXY{state_.focusPoint.x, state_.focusPoint.y};
  };
  CreateFieldCamera(&state_.camera);
  // The viewport is the render size chosen in CreateDevice, which can differ from the client size.
  state_.camera.viewportWidth = renderWidth_;
  state_.camera.viewportHeight = renderHeight_;
  if (host_) host_->RepaintWindow();
  CreateEditing();
  CreateHistory();
  return true;
}

// A missing device is not a failure here: the view carries on, DeviceReady stays false and Start
// launches no frame thread.
bool CVerolanthMainField::InitializeDevice() {
  InitializeCamera(&state_.camera);
  if (!CreateDevice()) return true;
  CreateOverlayResources();
  return true;
}

// On a device of the CPU type the scene is rendered at the pane's size in device pixels; on a
// GPU, or when forced, at 1920 x 1080.
bool CVerolanthMainField::CreateDevice() {
  // A zero or negative ratio counts as 1.0. With a ratio of 1.5, a client width of 801 gives
  // 1201.5, which lround takes to 1202.
  const double ratio = options_.devicePixelRatio > 0 ? options_.devicePixelRatio : 1.0;
  const int paneWidth = static_cast<int>(std::lround(state_.clientWidth * ratio));
  const int paneHeight = static_cast<int>(std::lround(state_.clientHeight * ratio));
  device_ = CreatePaneDevice(options_.shaderDirectory, paneWidth, paneHeight,
                             options_.fullRenderSize, &renderWidth_, &renderHeight_);
  if (!device_) return false;
  // The present size is in window pixels, without the ratio, and never below 1: a collapsed 0 x 0
  // pane presents at 1 x 1.
  device_->SetPresentSize(std::max(1, state_.clientWidth), std::max(1, state_.clientHeight));
  device_->SetPresentHandler([this](const uint8_t* bgra, int w, int h, int stride) {
    if (host_) host_->PresentFrame(bgra, w, h, stride);
  });
  return true;
}

bool CVerolanthMainField::DeviceReady() const { return device_ && device_->Initialized(); }

std::string CVerolanthMainField::DeviceDescription() const {
  return device_ ? device_->AdapterName() : std::string("no render device");
}

bool CVerolanthMainField::Start() {
  // Cleared before the threads start, since both loops would end at once on a flag left from an
  // earlier stop.
  stopRequested_.store(false, std::memory_order_release);
  if (DeviceReady()) frameThread_ = std::thread([this] { FrameLoop(); });
  timerThread_ = std::thread([this] { TimerLoop(); });
  return true;
}

void CVerolanthMainField::RequestStop() {
  {
    // The lock is needed although the flag is atomic. Otherwise the store and the notify could
    // fall between the timer's check and its sleep, and the stop would go unnoticed until the
    // period ran out.
    std::lock_guard<std::mutex> lock(timerMutex_);
    stopRequested_.store(true, std::memory_order_release);
  }
  timerWake_.notify_all();
}

void CVerolanthMainField::Join() {
  // The timer goes first because it starts the loader passes: once it has ended, no new pass
  // thread can appear behind the joins below.
  if (timerThread_.joinable()) timerThread_.join();
  if (terrainThread_.joinable()) terrainThread_.join();
  if (placementThread_.joinable()) placementThread_.join();
  if (frameThread_.joinable()) frameThread_.join();
}

// The loader timer: one pass a period, the first one period after Start.
void CVerolanthMainField::TimerLoop() {
  using Clock = std::chrono::steady_clock;
  auto next = Clock::now();
  std::unique_lock<std::mutex> lock(timerMutex_);
  while (!stopRequested_.load(std::memory_order_acquire)) {
    // Deadlines advance from the previous deadline, not from now, so the time spent starting
    // passes adds no drift: 1000, 2000, 3000 ms.
    next += std::chrono::milliseconds(options_.loaderPeriodMs);
    if (timerWake_.wait_until(lock, next, [this] {
          return stopRequested_.load(std::memory_order_acquire);
        })) {
      break;
    }
    // Released so that RequestStop need not wait while a pass is being started; a stop raised
    // meanwhile is seen by the loop condition.
    lock.unlock();
    StartLoaderPass();
    StartPlacementPass();
    lock.lock();
  }
}

// Starts a terrain pass on a thread of its own. While the last one still runs a new one would
// return at once (its busy flag is set), so none is started; a finished one is joined first.
void CVerolanthMainField::StartLoaderPass() {
  if (!DeviceReady() || terrainThreadRunning_.load(std::memory_order_acquire)) return;
  // Assigning to a thread that is still joinable would terminate the program.
  if (terrainThread_.joinable()) terrainThread_.join();
  // Set before the thread exists, so the next tick cannot take a pass that has not begun yet for a
  // finished one.
  terrainThreadRunning_.store(true, std::memory_order_release);
  terrainThread_ = std::thread([this] {
    TerrainLoaderTask(&terrain_);
    terrainThreadRunning_.store(false, std::memory_order_release);
  });
}

void CVerolanthMainField::RunTerrainPass() { TerrainLoaderTask(&terrain_); }

// The frame thread: frames until the stop flag is seen, paced to the display's refresh
// (presentation is read-back, so nothing else throttles it).
void CVerolanthMainField::FrameLoop() {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(options_.framePeriodSeconds));
  auto next = Clock::now();
  while (!stopRequested_.load(std::memory_order_acquire)) {
    RunOneFrame();
    next += period;
    const auto now = Clock::now();
    // A late frame moves the schedule instead of causing a burst. With a 16 ms period, a frame due
    // to end at 16 but finished at 40 sets next to 40, and the following one is due at 56.
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
}

void CVerolanthMainField::RunOneFrame() {
  if (!DeviceReady()) return;
  double fps = 0;
  if (MeasureFrame(&frameRate_, SystemClockStamp(), &fps)) {
    framesPerSecond_.store(fps, std::memory_order_release);
  }
  uint8_t keys[kKeyCount];
  std::memset(keys, 0, sizeof(keys));
  device_->ReadKeyboard(keys);
  // Keys are applied before RenderFrame, so its Update already works with their effect.
  OnKeyboard(keys);
  RenderFrame();
  framesDrawn_.fetch_add(1, std::memory_order_acq_rel);
}

void CVerolanthMainField::RenderFrame() {
  {
    // State lock before list lock, as everywhere. The state lock is dropped before recording, so
    // mouse operations need not wait for the drawing.
    std::lock_guard<std::mutex> stateLock(stateMutex_);
    std::lock_guard<std::mutex> listLock(lists_->mutex);
    Update();
  }
  // An unchanged picture is not rendered again: the pane keeps showing the last one.
  if (!renderNeeded_) return;
  if (!device_->BeginCommands()) return;
  RenderTargetHandle target{};
  DepthTargetHandle depth{};
  device_->BeginScenePass(&target, &depth);
  {
    std::lock_guard<std::mutex> listLock(lists_->mutex);
    DrawScene(target, depth);
  }
  device_->ComposeToBackBuffer();
  device_->SubmitCommands();
  device_->BeginOverlay();
  DrawOverlay();
  device_->EndOverlay();
  // Waiting here lets the next Update release models this frame used.
  device_->PresentAndWait();
  framesRendered_.fetch_add(1, std::memory_order_acq_rel);
}

void CVerolanthMainField::OnKeyboard(const uint8_t keys[256]) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  uint8_t editingKeys[kKeyCount];
  // Only the editing keys get the filtered copy, so Ctrl+Z does not also act as a held Z; the
  // character and the shortcuts read the full state.
  EditingKeysOf(keys, editingKeys);
  ApplyEditingKeys(&state_.editing, editingKeys);
  // The arrow keys drive the walking character whether or not its viewpoint is on.
  std::lock_guard<std::mutex> listLock(lists_->mutex);
  CharacterKeys(FindCharacter(lists_), &state_.characterWalk, keys);
  ApplyShortcuts(keys);
}

void CVerolanthMainField::SetClientSize(int32_t width, int32_t height) {
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    state_.clientWidth = width;
    state_.clientHeight = height;
  }
  if (device_) device_->SetPresentSize(std::max(1, width), std::max(1, height));
}

void CVerolanthMainField::SetAspectRatio(float aspectRatio) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  state_.camera.aspectRatio = aspectRatio;
}

void CVerolanthMainField::FeedKey(int32_t code, bool down) {
  // Releasing a key does not remove its press mark, so a key pressed and released between two
  // frames still leaves a 1 behind.
  if (device_) device_->SetKeyState(code, down);
  if (down && code >= 0 && code < kKeyCount) pressedSinceFrame_[code].store(1, std::memory_order_release);
}

void CVerolanthMainField::ClearKeys() {
  if (device_) device_->ClearKeyboard();
  // Without this, a press from before the clearing could still trigger a shortcut in the next
  // frame.
  for (auto& pressed : pressedSinceFrame_) pressed.store(0, std::memory_order_release);
}

FieldViewState CVerolanthMainField::StateSnapshot() const {
  std::lock_guard<std::mutex> lock(stateMutex_);
  return state_;
}

void CVerolanthMainField::SetCameraAndFocus(const Camera& camera, const Float4& focus) {
  // One lock covers both writes, so no frame sees the new camera with the old focus point.
  std::lock_guard<std::mutex> lock(stateMutex_);
  state_.camera = camera;
  state_.focusPoint = focus;
}

// Needs the lists made by Create. `visit` must neither take the state lock nor call WithLists
// again, as the list lock is held and not recursive.
void CVerolanthMainField::WithLists(const std::function<void(FieldModelLists*)>& visit) {
  std::lock_guard<std::mutex> lock(lists_->mutex);
  visit(lists_);
}
