// The model preview panel; see ModelViewerWindow.h.
#include "panels/ModelViewerWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>

#include "model/ModelData.h"
#include "panels/logic/PreviewCamera.h"
#include "platform/TextEncoding.h"
#include "platform/ToolLog.h"
#include "platform/qt/QtGlue.h"
#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/LoadModelFile.h"
#include "render/ModelFraming.h"
#include "render/PaneDevice.h"

namespace {

constexpr double kDefaultRefreshRate = 60.0;
constexpr size_t kModelPathLimit = 511;  // paths the extension-token rule is given
constexpr int32_t kWheelNotch = 120;

// The preview's model pipeline: the reader by the path's extension token ("mdl"/"MDL" text
// model, "dae"/"DAE" COLLADA, anything else an empty model), the upload skinned when the model
// has bones, and one transform update.
void LoadModelPair(CCommonDevice1* device, std::u16string_view path, ModelData** modelData,
                   GpuModel** gpuModel) {
  path = path.substr(0, std::min(path.size(), kModelPathLimit));
  LoadedModel loaded;
  WarningSink warnings;
  LoadModelFile(path, ReaderRule::kExtensionToken, device, device->SlotTable(),
                AnimatedChoice::kFromBoneArray, &loaded, &warnings);
  // What the reader left out goes to the log, so that the designer can see why a model looks
  // the way it does.
  const std::string file = Utf16ToUtf8(path);
  for (const std::string& warning : warnings.Messages()) LogLine(file + ": " + warning);
  if (warnings.Dropped() > 0) LogLine(file + ": " + std::to_string(warnings.Dropped()) + " more warnings");
  if (loaded.gpuModel) UpdateModel(loaded.gpuModel);
  *modelData = loaded.modelData;
  *gpuModel = loaded.gpuModel;
}

// The preview's clear colour, shown where no frame has come yet.
QColor PreviewBackground() {
  return QColor::fromRgbF(kPreviewClearColor[0], kPreviewClearColor[1], kPreviewClearColor[2]);
}

}  // namespace

CModelViewerWindow::CModelViewerWindow() {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // A click on the pane is the pane's: it does not reach the main window (which would take the
  // keyboard focus from a numeric field).
  setAttribute(Qt::WA_NoMousePropagation);
}

CModelViewerWindow::~CModelViewerWindow() {
  RequestStop();
  Join();
  if (device && device->Initialized()) device->WaitIdle();
  ReleasePair(&pendingModelData, &pendingGpuModel);
  ReleasePair(&currentModelData, &currentGpuModel);
}

bool CModelViewerWindow::Create(QWidget* parent, int32_t px, int32_t py, int32_t w, int32_t h,
                                CursorModelOffer offer, const std::string& shaderDirectory) {
  offer_ = std::move(offer);
  x = px;
  y = py;
  width = w;
  height = h;
  setParent(parent);
  setWindowTitle(QStringLiteral("ModelViewWindow"));
  setGeometry(x, y, width, height);
  renderWidth = 1920;
  renderHeight = 1080;
  show();

  const QScreen* screen = QGuiApplication::primaryScreen();
  const double refresh = screen && screen->refreshRate() > 1.0 ? screen->refreshRate()
                                                              : kDefaultRefreshRate;
  framePeriodSeconds_.store(1.0 / refresh);

  camera = std::make_unique<Camera>();
  InitializePreviewCamera(camera.get());

  // A CPU device renders at twice the pane's side, so the scaled picture keeps its smoothing.
  device = CreatePaneDevice(shaderDirectory, 2 * width, 2 * height, false, &renderWidth,
                            &renderHeight);
  camera->viewportWidth = renderWidth;
  camera->viewportHeight = renderHeight;
  cameraSnapshot_ = *camera;
  if (!device) {
    frame_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    frame_.fill(PreviewBackground());
    return false;
  }
  device->SetPresentSize(width, height);
  device->SetPresentHandler([this](const uint8_t* bgra, int w2, int h2, int stride) {
    QImage image = ImageFromBgra(bgra, w2, h2, stride);
    presentedFrames_.fetch_add(1, std::memory_order_acq_rel);
    QMetaObject::invokeMethod(
        this,
        [this, image = std::move(image)]() {
          frame_ = image;
          update();
        },
        Qt::QueuedConnection);
  });

  stopRequested.store(false, std::memory_order_release);
  renderThread = std::thread([this] { RenderLoop(); });
  return true;
}

std::string CModelViewerWindow::DeviceDescription() const {
  if (!device) return "no render device";
  return device->AdapterName();
}

bool CModelViewerWindow::LoadDefinition(std::u16string_view path) {
  if (modelSwapPending.load(std::memory_order_acquire) == 1) return false;
  definition = std::make_unique<ModelDefinition>();
  if (!definition->Read(path)) return true;
  if (!device) return true;
  pendingPath.assign(definition->paths[0].View());
  LoadModelPair(device.get(), pendingPath, &pendingModelData, &pendingGpuModel);
  modelSwapPending.store(1, std::memory_order_release);
  return true;
}

void CModelViewerWindow::SetTextureFailureHandler(
    std::function<void(const std::u16string&)> handler) {
  if (device) device->SetTextureFailureHandler(std::move(handler));
}

void CModelViewerWindow::RequestStop() { stopRequested.store(true, std::memory_order_release); }

void CModelViewerWindow::Join() {
  if (renderThread.joinable()) renderThread.join();
}

Camera CModelViewerWindow::CameraSnapshot() const {
  std::lock_guard<std::mutex> lock(cameraMutex_);
  return cameraSnapshot_;
}

void CModelViewerWindow::ReleasePair(ModelData** modelData, GpuModel** gpuModel) {
  LoadedModel pair{*modelData, *gpuModel};
  if (pair.modelData || pair.gpuModel) ReleaseLoadedModel(&pair);
  *modelData = nullptr;
  *gpuModel = nullptr;
}

void CModelViewerWindow::RenderLoop() {
  using Clock = std::chrono::steady_clock;
  auto next = Clock::now();
  while (!stopRequested.load(std::memory_order_acquire)) {
    UpdateFrame();
    RenderFrame();
    // The frame thread paces itself to the display's refresh: presentation is not throttled
    // off screen, and a hidden pane keeps rendering.
    next += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(framePeriodSeconds_.load()));
    const auto now = Clock::now();
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
}

void CModelViewerWindow::UpdateFrame() {
  Camera& cam = *camera;
  if (modelSwapPending.load(std::memory_order_acquire) == 1) {
    // The frame before has completed (PresentAndWait), so the old pair is free to release.
    ReleasePair(&currentModelData, &currentGpuModel);
    currentModelData = pendingModelData;
    currentGpuModel = pendingGpuModel;
    pendingModelData = nullptr;
    pendingGpuModel = nullptr;
    if (currentGpuModel) {
      // Framed as drawn: the box after the bind-shape matrices.
      const ModelFraming framing = FrameModel(currentModelData);
      FramePreviewModel(&cam, framing.valid ? framing.center : currentGpuModel->center,
                        framing.valid ? framing.radius : currentGpuModel->radius);
    }
    const std::u16string offered = pendingPath;
    if (offer_) offer_(offered);
    modelSwapPending.store(0, std::memory_order_release);
  }
  // Wheel turns are applied here so that the camera has one writer, notch by notch as they
  // came in.
  int32_t delta = wheelDelta_.exchange(0, std::memory_order_acq_rel);
  while (delta != 0) {
    const int32_t step = std::clamp(delta, -kWheelNotch, kWheelNotch);
    ZoomPreview(&cam, step);
    delta -= step;
  }
  SetPreviewLights(&cam);
  if (currentGpuModel) {
    currentGpuModel->animationFrame += 1;
    UpdateModel(currentGpuModel);
  }
  OrbitPreviewStep(&cam);
  device->ComputeFrameConstants(cam);
  device->ComputeShadowView(cam);
  std::lock_guard<std::mutex> lock(cameraMutex_);
  cameraSnapshot_ = cam;
}

void CModelViewerWindow::RenderFrame() {
  if (!device->BeginCommands()) return;
  RenderTargetHandle target{};
  DepthTargetHandle depth{};
  device->BeginScenePass(&target, &depth);
  CommandList* commands = device->Commands();
  commands->SetRenderTargets(target, depth);
  commands->ClearRenderTarget(target, kPreviewClearColor);
  if (currentGpuModel) {
    commands->ClearDepth(depth, 1.0f);
    commands->SetPipeline(PipelineRole::kModel);
    DrawModel(currentGpuModel, commands);
    commands->ClearDepth(depth, 1.0f);
  }
  device->ComposeToBackBuffer();
  device->SubmitCommands();
  device->PresentAndWait();
  showsModel_.store(currentGpuModel != nullptr, std::memory_order_release);
}

void CModelViewerWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (frame_.isNull()) {
    painter.fillRect(rect(), PreviewBackground());
    return;
  }
  painter.drawImage(0, 0, frame_);
}

void CModelViewerWindow::wheelEvent(QWheelEvent* event) {
  wheelDelta_.fetch_add(event->angleDelta().y(), std::memory_order_acq_rel);
  event->accept();
}

void CModelViewerWindow::resizeEvent(QResizeEvent* event) {
  width = event->size().width();
  height = event->size().height();
  if (device) device->SetPresentSize(width, height);
}
