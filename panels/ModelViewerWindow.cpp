// The model preview panel; see ModelViewerWindow.h.
#include "panels/ModelViewerWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "model/ModelData.h"
#include "panels/PreviewModelLoad.h"
#include "panels/logic/PreviewCamera.h"
#include "platform/Paths.h"
#include "platform/TextEncoding.h"
#include "platform/ToolLog.h"
#include "platform/qt/QtGlue.h"
#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/LoadModelFile.h"
#include "render/ModelFraming.h"
#include "render/PaneDevice.h"
#include "render/SceneFrame.h"

namespace {

// Used when there is no screen or it reports a rate of 1 Hz or less, which would make the frame
// period useless for pacing.
constexpr double kDefaultRefreshRate = 60.0;
constexpr int32_t kWheelNotch = 120;
constexpr size_t kNoticeFailureLines = 6;
constexpr size_t kNoticeWarningLines = 3;
constexpr double kNoticeFailurePoints = 8.5;
constexpr double kNoticeWarningPoints = 7.0;
constexpr int kNoticeMargin = 6;
constexpr int kNoticePadding = 3;
const QColor kNoticeBackground(70, 50, 50, 200);
const QColor kNoticeText(250, 230, 230);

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

// The thread must have ended before the pairs are released, because it swaps and draws them
// without a lock.
CModelViewerWindow::~CModelViewerWindow() {
  RequestStop();
  Join();
  ReleasePair(&pendingModelData, &pendingGpuModel);
  ReleasePair(&currentModelData, &currentGpuModel);
}

// On failure no thread is started and the pane shows a plain background with the reason; it still
// accepts definitions, but loads no model for them. Everything the render thread reads is set up
// before it starts, which is why the camera snapshot is written here without its lock.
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
  // The period is in seconds: 60 Hz gives about 0.0167.
  framePeriodSeconds_.store(1.0 / refresh);

  camera = std::make_unique<Camera>();
  InitializePreviewCamera(camera.get());

  // A CPU device renders at twice the pane's side, so the scaled picture keeps its smoothing.
  std::string deviceError;
  device = CreatePaneDevice(shaderDirectory, 2 * width, 2 * height, false, &renderWidth,
                            &renderHeight, &deviceError);
  camera->viewportWidth = renderWidth;
  camera->viewportHeight = renderHeight;
  cameraSnapshot_ = *camera;
  if (!device) {
    frame_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    frame_.fill(PreviewBackground());
    ShowNotice(u"", {true, {DeviceProblem(shaderDirectory,
                                          std::filesystem::is_directory(shaderDirectory),
                                          deviceError)}});
    return false;
  }
  device->SetPresentSize(width, height);
  // The picture is handed over by a queued call, so frame_ is touched only on the UI thread and
  // needs no lock.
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

  // Cleared before the thread starts, or a stop requested earlier would end its loop at once.
  stopRequested.store(false, std::memory_order_release);
  renderThread = std::thread([this] { RenderLoop(); });
  return true;
}

std::string CModelViewerWindow::DeviceDescription() const {
  if (!device) return "no render device";
  return device->AdapterName();
}

// Returns false only when the previous model has not been taken over yet; the caller has to ask
// again. True means the request was dealt with, even if the file had a problem and just a notice
// came of it.
bool CModelViewerWindow::LoadDefinition(std::u16string_view path) {
  // While the flag is 1, the pending path and pair belong to the render thread, so they must not
  // be overwritten.
  if (modelSwapPending.load(std::memory_order_acquire) == 1) return false;
  auto next = std::make_unique<ModelDefinition>();
  WarningSink definitionWarnings;
  const bool read = next->Read(path, &definitionWarnings);
  const std::string problem = DefinitionProblem(path, FileExists(path), read, next->entryCount);
  if (!problem.empty()) {
    // The previous definition stays current: it is the one whose model the preview and the
    // field view's cursor still carry.
    PreviewNotice notice{true, {problem}};
    if (definition && definition->entryCount > 0) {
      notice.lines.push_back(
          std::string("Still showing ").append(Utf16ToUtf8(definition->sourcePath.View())));
    }
    ShowNotice(path, std::move(notice));
    return true;
  }
  definition = std::move(next);
  if (!device) return true;
  pendingPath.assign(definition->paths[0].View());
  PreviewNotice notice = LoadPendingModel();
  AppendWarnings(definitionWarnings, path, &notice);
  ShowNotice(path, std::move(notice));
  // Stored last, with release order: the render thread's acquire load then sees the complete path
  // and pair.
  modelSwapPending.store(1, std::memory_order_release);
  return true;
}

// The raw pointers move into the pending pair, which this window must release, either after the
// swap or in the destructor.
PreviewNotice CModelViewerWindow::LoadPendingModel() {
  PreviewModelLoad loaded = LoadPreviewModel(device.get(), pendingPath);
  pendingModelData = loaded.model.modelData;
  pendingGpuModel = loaded.model.gpuModel;
  return std::move(loaded.notice);
}

// Logs a text once per source for as long as it stays the same. A file that fails twice alike is
// logged once; if it loads without notice in between, the remembered text becomes empty and the
// next failure is logged again.
void CModelViewerWindow::ShowNotice(std::u16string_view source, PreviewNotice notice) {
  notice_ = std::move(notice);
  std::string joined;
  for (const std::string& line : notice_.lines) joined += line + "\n";
  std::string& last = logged_[std::u16string(source)];
  if (log_ && !joined.empty() && joined != last) {
    const std::string prefix = notice_.failure ? "preview: " : "preview warning: ";
    for (const std::string& line : notice_.lines) log_->Write(prefix + line);
  }
  last = joined;
  update();
}

// Without a device the handler is dropped, so this has to follow a successful Create.
void CModelViewerWindow::SetTextureFailureHandler(
    std::function<void(const std::u16string&)> handler) {
  if (device) device->SetTextureFailureHandler(std::move(handler));
}

void CModelViewerWindow::RequestStop() { stopRequested.store(true, std::memory_order_release); }

// RequestStop has to come first, or the join waits forever. A second call skips the join.
void CModelViewerWindow::Join() {
  if (renderThread.joinable()) renderThread.join();
  // No frame runs any more: what waited for the last frames is released now.
  if (device) device->DrainReleases();
}

// Gives other threads a copy of the last finished frame's camera, as the live one is changed by
// the render thread without a lock.
Camera CModelViewerWindow::CameraSnapshot() const {
  std::lock_guard<std::mutex> lock(cameraMutex_);
  return cameraSnapshot_;
}

// Either half may be null. Both pointers are cleared afterwards, so a repeated call releases
// nothing twice.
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
    // A late frame moves the schedule to now instead of catching up. With a period of 16.7 ms and
    // a frame of 40 ms, the next frame starts at once and the missed ones are not made up in a
    // burst.
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
}

// Runs on the render thread, and only with a device. The camera is zoomed and orbited before the
// frame constants and shadow view are computed from it, so the picture and the snapshot agree.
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
      // Without a valid framing the GPU model's own centre and radius are used.
      FramePreviewModel(&cam, framing.valid ? framing.center : currentGpuModel->center,
                        framing.valid ? framing.radius : currentGpuModel->radius);
    }
    const std::u16string offered = pendingPath;
    if (offer_) offer_(offered);
    // Given back only after the pair and the path have been read; from here LoadDefinition may
    // write them again. The offer call above therefore runs on this thread and holds up the next
    // load.
    modelSwapPending.store(0, std::memory_order_release);
  }
  // Wheel turns are applied here so that the camera has one writer, notch by notch as they
  // came in.
  int32_t delta = wheelDelta_.exchange(0, std::memory_order_acq_rel);
  while (delta != 0) {
    // A sum of 300 is applied as 120, 120 and 60; -150 as -120 and -30.
    const int32_t step = std::clamp(delta, -kWheelNotch, kWheelNotch);
    ZoomPreview(&cam, step);
    delta -= step;
  }
  SetPreviewLights(&cam);
  if (currentGpuModel) {
    // One step per rendered frame, so the animation's speed follows the display's refresh rate.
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
  const bool submitted = RecordSceneFrame(device.get(), kPreviewClearColor, [&](CommandList* commands) {
    // With no model the frame is still cleared and presented, which wipes the former model from
    // the pane.
    if (currentGpuModel == nullptr) return;
    commands->SetPipeline(PipelineRole::kModel);
    DrawModel(currentGpuModel, commands);
  });
  if (!submitted) return;
  // Waiting here is what lets the next UpdateFrame release the old pair. If nothing was submitted,
  // this is skipped and showsModel_ keeps its value.
  device->PresentAndWait();
  showsModel_.store(currentGpuModel != nullptr, std::memory_order_release);
}

void CModelViewerWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (frame_.isNull()) {
    painter.fillRect(rect(), PreviewBackground());
  } else {
    // Drawn unscaled from the corner; the device is told the pane's size for this. The notice goes
    // on top.
    painter.drawImage(0, 0, frame_);
  }
  PaintNotice(&painter);
}

void CModelViewerWindow::PaintNotice(QPainter* painter) {
  if (notice_.Empty()) return;
  // A reason stands in the middle of the pane; warnings of a model that is shown sit along its
  // bottom edge, so the model stays in view.
  const std::vector<std::string> lines =
      NoticeLinesShown(notice_, notice_.failure ? kNoticeFailureLines : kNoticeWarningLines);
  QString text;
  for (const std::string& line : lines) {
    if (!text.isEmpty()) text += QLatin1Char('\n');
    text += QString::fromStdString(line);
  }
  painter->setFont(ToolFont(notice_.failure ? kNoticeFailurePoints : kNoticeWarningPoints));
  const QRect area = rect().adjusted(kNoticeMargin, kNoticeMargin, -kNoticeMargin, -kNoticeMargin);
  const int flags = Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::AlignHCenter;
  QRect box = painter->boundingRect(area, flags, text);
  // The measured box is only as wide as its text; widening it gives a band across the pane, with
  // the lines centred in it.
  box.setLeft(area.left());
  box.setRight(area.right());
  // In a pane 200 high, a box of 40 starts at 80 for a failure. For warnings the area's bottom is
  // 193, so it starts at 153.
  box.moveTop(notice_.failure ? (height - box.height()) / 2 : area.bottom() - box.height());
  // The padding of 3 is less than the margin of 6, so the band keeps a gap to the pane's sides.
  painter->fillRect(box.adjusted(-kNoticePadding, -kNoticePadding, kNoticePadding, kNoticePadding),
                    kNoticeBackground);
  painter->setPen(kNoticeText);
  painter->drawText(box, flags, text);
}

void CModelViewerWindow::wheelEvent(QWheelEvent* event) {
  // Turns only add up here on the UI thread; small touchpad steps are summed too.
  wheelDelta_.fetch_add(event->angleDelta().y(), std::memory_order_acq_rel);
  event->accept();
}

void CModelViewerWindow::resizeEvent(QResizeEvent* event) {
  width = event->size().width();
  height = event->size().height();
  // Only the presented size follows the pane; the render size and camera viewport stay as Create
  // set them. The device is still null when a resize arrives during Create's show.
  if (device) device->SetPresentSize(width, height);
}
