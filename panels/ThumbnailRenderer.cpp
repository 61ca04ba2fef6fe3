// The thumbnail renderer; see ThumbnailRenderer.h.
#include "panels/ThumbnailRenderer.h"

#include <QBuffer>
#include <QPainter>

#include "panels/ModelViewerWindow.h"
#include "panels/PreviewModelLoad.h"
#include "panels/core/ModelDefinition.h"
#include "panels/logic/PreviewCamera.h"
#include "platform/Paths.h"
#include "platform/qt/QtGlue.h"
#include "render/CommonDevice.h"
#include "render/GpuModel.h"
#include "render/ModelFraming.h"

namespace {

// Drawn at twice the picture's side and filtered down, so edges are smooth.
constexpr int kRenderSide = 2 * kThumbnailSize;
constexpr double kHeadingPoints = 13.0;
constexpr double kReasonPoints = 7.0;
constexpr int kMargin = 8;

QColor Background() {
  return QColor::fromRgbF(kPreviewClearColor[0], kPreviewClearColor[1], kPreviewClearColor[2]);
}

std::string PngBytes(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  // The size is passed because PNG data contains zero bytes, where a plain C string would end.
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

QImage CannotReadPicture(const std::string& reason) {
  QImage picture(kThumbnailSize, kThumbnailSize, QImage::Format_RGB32);
  picture.fill(Background());
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(QColor(100, 70, 70));
  painter.setFont(ToolFont(kHeadingPoints));
  const QRect area(kMargin, kMargin, kThumbnailSize - 2 * kMargin, kThumbnailSize - 2 * kMargin);
  painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("cannot read"));
  painter.setFont(ToolFont(kReasonPoints));
  // Only the top edge moves: the text area spans y 8 to 151, the reason gets 38 to 151. Wrapping
  // anywhere breaks long paths that have no spaces.
  painter.drawText(area.adjusted(0, 30, 0, 0),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere,
                   QString::fromStdString(reason));
  return picture;
}

ThumbnailRenderer::ThumbnailRenderer(std::filesystem::path cacheFolder,
                                     std::string shaderDirectory, QObject* parent)
    : QObject(parent), cache_(std::move(cacheFolder)), shaderDirectory_(std::move(shaderDirectory)) {}

ThumbnailRenderer::~ThumbnailRenderer() {
  {
    // Set under the lock, so the worker cannot miss it between testing the wait condition and
    // going to sleep.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Only after the join, since until then the worker may still be recording on the device.
  if (device_) device_->WaitIdle();
}

void ThumbnailRenderer::Request(std::u16string definitionPath) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    request_ = std::move(definitionPath);
    // The thread starts with the first request. There is one slot, not a queue: if B and then C
    // are requested while A is drawn, C follows A and B is never drawn.
    if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
  }
  wake_.notify_all();
}

int ThumbnailRenderer::Drawn() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return drawn_;
}

void ThumbnailRenderer::WorkerLoop() {
  for (;;) {
    std::u16string path;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || request_.has_value(); });
      // Tested before the request, so a request still waiting at shutdown is dropped.
      if (stop_) return;
      path = std::move(*request_);
      // A moved-from optional still has a value; without the reset the loop would run again on the
      // emptied slot.
      request_.reset();
    }
    // Drawn with mutex_ released: Request stays free to replace the slot, and Picture locks mutex_
    // itself, so holding it here would deadlock.
    QImage picture = Picture(path);
    // Dropped by Qt when the renderer is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, path = std::move(path), picture = std::move(picture)] {
          // Looked up at delivery on the UI thread, so a handler cleared there in the meantime is
          // not called.
          if (onReady) onReady(path, picture);
        },
        Qt::QueuedConnection);
  }
}

// Gives an empty key when the definition cannot be read or has no entries. Otherwise the stamps
// and their order must match those in Picture, or the key would not find the stored picture.
std::string ThumbnailRenderer::KeyOf(std::u16string_view definitionPath) const {
  ModelDefinition definition;
  if (!definition.Read(definitionPath) || definition.entryCount == 0) return {};
  return ThumbnailKey({StampOf(definitionPath), StampOf(definition.paths[0].View())},
                      kThumbnailSize);
}

QImage ThumbnailRenderer::Picture(std::u16string_view definitionPath) {
  // Held for the whole call, while mutex_ is taken only briefly at the end. The order is
  // drawMutex_ first, then mutex_.
  std::lock_guard<std::mutex> draw(drawMutex_);
  ModelDefinition definition;
  const bool read = definition.Read(definitionPath);
  const std::string definitionProblem =
      DefinitionProblem(definitionPath, FileExists(definitionPath), read, definition.entryCount);
  if (!definitionProblem.empty()) return CannotReadPicture(definitionProblem);

  const std::u16string modelPath(definition.paths[0].View());
  const std::string key =
      ThumbnailKey({StampOf(definitionPath), StampOf(modelPath)}, kThumbnailSize);
  if (std::optional<std::filesystem::path> file = cache_.Find(key)) {
    QImage cached(QString::fromStdString(file->string()));
    // A cached file that does not decode falls through, is drawn again and is stored under the
    // same key.
    if (!cached.isNull()) return cached;
  }
  std::string problem;
  if (!EnsureDevice(&problem)) return CannotReadPicture(problem);  // not kept: not the file's
  // Textures are known only once the model is loaded, so they are not in the key; their stamps go
  // to the cache with the picture.
  std::vector<CacheStamp> madeFrom;
  bool fileProblem = false;
  std::optional<QImage> picture = Draw(modelPath, &madeFrom, &problem, &fileProblem);
  const QImage result = picture ? *picture : CannotReadPicture(problem);
  // A model that cannot be read is kept too (its key changes with the file); a failed frame is
  // not the file's fault and is tried again next time.
  if (picture || fileProblem) cache_.Store(key, madeFrom, PngBytes(result));
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts "cannot read" results of Draw too, but not the earlier returns for a bad definition, a
  // cache hit or a missing device.
  ++drawn_;
  return result;
}

// Creates the device for the first picture the cache lacks. A failure text is remembered, and
// later calls return it without another attempt for the life of the renderer.
bool ThumbnailRenderer::EnsureDevice(std::string* problem) {
  if (device_) return true;
  if (!deviceProblem_.empty()) {
    *problem = deviceProblem_;
    return false;
  }
  auto device = std::make_unique<CCommonDevice1>();
  device->SetShaderDirectory(shaderDirectory_);
  if (!device->InitializeAll(nullptr, kRenderSide, kRenderSide)) {
    deviceProblem_ = DeviceProblem(shaderDirectory_, std::filesystem::is_directory(shaderDirectory_),
                                   device->LastError());
    *problem = deviceProblem_;
    return false;
  }
  device->SetPresentSize(kThumbnailSize, kThumbnailSize);
  // Handed over only after initialisation succeeded, so a non-null device_ is ready for use.
  device_ = std::move(device);
  return true;
}

// Needs EnsureDevice to have succeeded and drawMutex_ to be held. Success and failure both run to
// the common end, where the model is released.
std::optional<QImage> ThumbnailRenderer::Draw(std::u16string_view modelPath,
                                              std::vector<CacheStamp>* madeFrom,
                                              std::string* problem, bool* fileProblem) {
  PreviewModelLoad loaded = LoadPreviewModel(device_.get(), modelPath);
  // Collected before the failure test, because the picture of an unreadable model is cached with
  // these stamps as well.
  for (const std::u16string& texture : TextureFilesOf(loaded.model.modelData)) {
    madeFrom->push_back(StampOf(texture));
  }
  std::optional<QImage> picture;
  if (loaded.notice.failure) {
    *problem = loaded.notice.lines.front();
    *fileProblem = true;
  } else {
    Camera camera;
    InitializePreviewCamera(&camera);
    // Framed as the preview frames it: the box as drawn, after the bind-shape matrices.
    const ModelFraming framing = FrameModel(loaded.model.modelData);
    const GpuModel* gpu = loaded.model.gpuModel;
    // Without a valid box from FrameModel, centre and radius both come from the GPU model, never
    // one from each.
    FramePreviewModel(&camera, framing.valid ? framing.center : gpu->center,
                      framing.valid ? framing.radius : gpu->radius);
    SetPreviewLights(&camera);
    device_->SetPresentHandler([&picture](const uint8_t* bgra, int width, int height, int stride) {
      picture = ImageFromBgra(bgra, width, height, stride);
    });
    // The camera must be framed and lit by now, as the constants and the shadow view are computed
    // from it.
    device_->ComputeFrameConstants(camera);
    device_->ComputeShadowView(camera);
    if (device_->BeginCommands()) {
      RenderTargetHandle target{};
      DepthTargetHandle depth{};
      device_->BeginScenePass(&target, &depth);
      CommandList* commands = device_->Commands();
      commands->SetRenderTargets(target, depth);
      commands->ClearRenderTarget(target, kPreviewClearColor);
      commands->ClearDepth(depth, 1.0f);
      commands->SetPipeline(PipelineRole::kModel);
      DrawModel(loaded.model.gpuModel, commands);
      device_->ComposeToBackBuffer();
      // A failed submit skips the present, and either failure discards a picture the handler may
      // already have delivered.
      if (!device_->SubmitCommands() || !device_->PresentAndWait()) picture.reset();
    }
    // The handler refers to the local picture and the device outlives this call, so it must not
    // stay installed.
    device_->SetPresentHandler(nullptr);
    // Also reached when BeginCommands failed. fileProblem stays false, which keeps Picture from
    // caching the failure.
    if (!picture || picture->isNull()) {
      picture.reset();
      *problem = "the picture could not be drawn: " + device_->LastError();
    }
  }
  // The GPU must have finished with the model's buffers before they are released.
  device_->WaitIdle();
  ReleaseLoadedModel(&loaded.model);
  return picture;
}
