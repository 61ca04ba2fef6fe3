// CModelViewerWindow: the model preview. A square pane with its own render device, camera and
// render thread that shows the model of the definition file last clicked in the model tree,
// turning one degree per frame about its centre. The render thread takes a newly loaded model
// over (modelSwapPending), frames the camera on it and offers it to the field view.
//
// Threads: LoadDefinition (file reading and GPU upload) runs on the UI thread; the render thread
// records, submits and presents. The hand-over: the UI thread writes the pending pair first and
// modelSwapPending last (release); the render thread reads the flag (acquire), takes the pair and
// clears the flag last. Presented frames reach the widget as queued calls on the UI thread; the
// render thread never touches a QWidget.
#pragma once

#include <QImage>
#include <QWidget>
#include <atomic>
#include <functional>
#include <mutex>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "render/camera/Camera.h"
#include "panels/core/ModelDefinition.h"
#include "panels/logic/PreviewNotice.h"

class LogSink;

class CCommonDevice1;
class QPainter;
struct GpuModel;
struct ModelData;

// The preview's scene background.
inline constexpr float kPreviewClearColor[4] = {0.75f, 0.70f, 0.70f, 1.0f};

// The field view's side of the hand-over: offered the first model path of the definition the
// preview just took over (called on the render thread; the result is not looked at).
using CursorModelOffer = std::function<void(std::u16string_view path)>;

class CModelViewerWindow : public QWidget {
 public:
  CModelViewerWindow();
  ~CModelViewerWindow() override;

  // Becomes a child of `parent` at the rectangle, creates the render device (render size
  // 1920 x 1080, or twice the pane's side on a CPU device; shaders from `shaderDirectory`) and
  // the camera, and starts the render thread, which offers every model it takes over to `offer`
  // (none: the model is only shown).
  // False when the device could not be created (the pane then shows only its background colour
  // and LoadDefinition does nothing).
  bool Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height,
              CursorModelOffer offer, const std::string& shaderDirectory = "shader");

  // Reads the definition at `path` and loads its first model as the pending model. False, doing
  // nothing, while an earlier model waits to be taken over; true otherwise. A definition that
  // is missing, cannot be read or names no model leaves the previous model on screen and the
  // previous definition current (so placements keep recording the model on the cursor); the
  // pane then says why over the picture. A model file that cannot be read gives an empty model
  // and the reason; a readable one shows its reader's warnings. Each goes to the log once.
  bool LoadDefinition(std::u16string_view path);

  // Where the reasons and warnings are written (none: they are only shown).
  void SetLog(LogSink* log) { log_ = log; }
  // What the pane says over the picture (UI thread).
  const PreviewNotice& Notice() const { return notice_; }

  // Who is told about texture images the device cannot read.
  void SetTextureFailureHandler(std::function<void(const std::u16string&)> handler);

  // Raises stopRequested; Join waits for the render thread to end and then runs the device's
  // releases that waited for a frame.
  void RequestStop();
  void Join();

  // The definition last read (null before the first load). UI thread.
  const ModelDefinition* Definition() const { return definition.get(); }
  bool SwapPending() const { return modelSwapPending.load(std::memory_order_acquire) != 0; }
  // Frames presented so far and whether the last frame showed a model (any thread).
  int64_t PresentedFrames() const { return presentedFrames_.load(std::memory_order_acquire); }
  bool ShowsModel() const { return showsModel_.load(std::memory_order_acquire); }
  // A copy of the camera taken between frames (any thread).
  Camera CameraSnapshot() const;
  // The device's adapter name, or the failure, for diagnostics.
  std::string DeviceDescription() const;
  // The last presented frame as the widget draws it (UI thread).
  const QImage& LastFrame() const { return frame_; }

  int32_t renderWidth = 1920;
  int32_t renderHeight = 1080;
  int32_t width = 0, height = 0, x = 0, y = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void RenderLoop();
  void UpdateFrame();
  void RenderFrame();
  void ReleasePair(ModelData** modelData, GpuModel** gpuModel);
  // Loads the first model of `definition` as the pending pair; the reason it shows nothing, or
  // its reader's warnings.
  PreviewNotice LoadPendingModel();
  // Shows `notice` over the picture and writes it to the log unless the same lines were logged
  // for `source` before.
  void ShowNotice(std::u16string_view source, PreviewNotice notice);
  void PaintNotice(QPainter* painter);

  std::unique_ptr<CCommonDevice1> device;
  std::unique_ptr<Camera> camera;
  std::thread renderThread;
  std::atomic<bool> stopRequested{false};
  std::atomic<int32_t> modelSwapPending{0};
  std::unique_ptr<ModelDefinition> definition;
  std::u16string pendingPath;  // the first model path of the pending definition
  ModelData* currentModelData = nullptr;
  ModelData* pendingModelData = nullptr;
  GpuModel* currentGpuModel = nullptr;
  GpuModel* pendingGpuModel = nullptr;

  CursorModelOffer offer_;
  std::atomic<int32_t> wheelDelta_{0};  // wheel turns waiting for the render thread
  std::atomic<int64_t> presentedFrames_{0};
  std::atomic<bool> showsModel_{false};
  std::atomic<double> framePeriodSeconds_{1.0 / 60.0};
  mutable std::mutex cameraMutex_;  // guards the snapshot copy of the camera
  Camera cameraSnapshot_{};
  QImage frame_;
  LogSink* log_ = nullptr;
  PreviewNotice notice_;
  std::map<std::u16string, std::string> logged_;  // source -> the lines last logged for it
};
