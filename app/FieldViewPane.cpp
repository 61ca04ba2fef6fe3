// The field view's window; see FieldViewPane.h.
#include "app/FieldViewPane.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

#include "app/context/AppContext.h"
#include "controls/Controls.h"
#include "fieldview/view/VerolanthMainField.h"
#include "platform/qt/QtGlue.h"

namespace {
constexpr double kDefaultRefreshRate = 60.0;
const QColor kSceneColor(204, 204, 204);  // the scene's clear colour, until the first frame

bool Checked(const CCheckBox* box) { return box != nullptr && box->Checked(); }

// The message's key-state word: the buttons held and the Shift and Control keys.
uint32_t KeyState(const QMouseEvent* event) {
  uint32_t keys = 0;
  if (event->buttons() & Qt::LeftButton) keys |= 0x0001;
  if (event->buttons() & Qt::RightButton) keys |= 0x0002;
  if (event->modifiers() & Qt::ShiftModifier) keys |= 0x0004;
  if (event->modifiers() & Qt::ControlModifier) keys |= 0x0008;
  if (event->buttons() & Qt::MiddleButton) keys |= 0x0010;
  return keys;
}
}  // namespace

FieldViewPane::FieldViewPane(AppContext* app, std::string shaderDirectory)
    : app_(app), shaderDirectory_(std::move(shaderDirectory)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_NoMousePropagation);
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

FieldViewPane::~FieldViewPane() {
  RequestStop();
  Join();
  view_.reset();
}

bool FieldViewPane::Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height) {
  setParent(parent);
  setWindowTitle(QStringLiteral("DispWindow"));
  setGeometry(x, y, width, height);
  FieldViewOptions options;
  options.shaderDirectory = shaderDirectory_;
  AppContext* app = app_;
  options.gridShown = [app] { return Checked(app->gridCheckBox); };
  options.skeletonView = [app] { return Checked(app->skeletonViewCheckBox); };
  options.collidersShown = [app] { return Checked(app->colliderCheckBox); };
  options.selectedRow = [] { return -1; };
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double refresh =
      screen && screen->refreshRate() > 1.0 ? screen->refreshRate() : kDefaultRefreshRate;
  options.framePeriodSeconds = 1.0 / refresh;
  options.devicePixelRatio = devicePixelRatioF();
  view_ = std::make_unique<CVerolanthMainField>(std::move(options));
  return view_->Create(this, x, y, width, height);
}

void FieldViewPane::SetClientSize(int32_t width, int32_t height) {
  if (view_) view_->SetClientSize(width, height);
}

void FieldViewPane::SetAspectRatio(float aspectRatio) {
  if (view_) view_->SetAspectRatio(aspectRatio);
}

void FieldViewPane::FeedKey(int32_t code, bool down) {
  if (view_) view_->FeedKey(code, down);
}

void FieldViewPane::ClearKeys() {
  if (view_) view_->ClearKeys();
}

void FieldViewPane::LoadStartModels() {
  if (view_) view_->LoadStartModels();
}

void FieldViewPane::Start() {
  if (view_) view_->Start();
}

void FieldViewPane::RequestStop() {
  if (view_) view_->RequestStop();
}

void FieldViewPane::Join() {
  if (view_) view_->Join();
}

double FieldViewPane::FramesPerSecond() const { return view_ ? view_->FramesPerSecond() : 0.0; }

int32_t FieldViewPane::TogglePlaceAsCopy() {
  placeAsCopy_ = placeAsCopy_ == 1 ? 0 : 1;
  return placeAsCopy_;
}

void FieldViewPane::RepaintWindow() { update(); }

void FieldViewPane::PresentFrame(const uint8_t* bgra, int width, int height, int stride) {
  QImage image = ImageFromBgra(bgra, width, height, stride);
  QMetaObject::invokeMethod(
      this,
      [this, image = std::move(image)]() {
        frame_ = image;
        update();
      },
      Qt::QueuedConnection);
}

void FieldViewPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (frame_.isNull()) {
    painter.fillRect(rect(), kSceneColor);
    return;
  }
  painter.drawImage(rect(), frame_);
}

void FieldViewPane::mousePressEvent(QMouseEvent* event) {
  if (!view_) return;
  const QPoint p = event->position().toPoint();
  const uint32_t keys = KeyState(event);
  switch (event->button()) {
    case Qt::LeftButton: view_->OnLButtonDown(keys, p.x(), p.y()); break;
    case Qt::RightButton: view_->OnRButtonDown(keys, p.x(), p.y()); break;
    case Qt::MiddleButton: view_->OnMButtonDown(keys, p.x(), p.y()); break;
    default: break;
  }
}

void FieldViewPane::mouseReleaseEvent(QMouseEvent* event) {
  if (!view_) return;
  const QPoint p = event->position().toPoint();
  const uint32_t keys = KeyState(event);
  switch (event->button()) {
    case Qt::LeftButton: view_->OnLButtonUp(keys, p.x(), p.y()); break;
    case Qt::RightButton: view_->OnRButtonUp(keys, p.x(), p.y()); break;
    case Qt::MiddleButton: view_->OnMButtonUp(keys, p.x(), p.y()); break;
    default: break;
  }
}

// The window has no double-click style: a double click arrives as a second press.
void FieldViewPane::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void FieldViewPane::mouseMoveEvent(QMouseEvent* event) {
  if (!view_) return;
  const QPoint p = event->position().toPoint();
  view_->OnMouseMove(KeyState(event), p.x(), p.y());
}

void FieldViewPane::wheelEvent(QWheelEvent* event) {
  if (view_) {
    const QPoint p = event->position().toPoint();
    uint32_t keys = 0;
    if (event->modifiers() & Qt::ShiftModifier) keys |= 0x0004;
    view_->OnMouseWheel(keys, event->angleDelta().y(), p.x(), p.y());
  }
  event->accept();
}

FieldViewInterface* CreateFieldView(AppContext* app, const std::string& shaderDirectory) {
  return new FieldViewPane(app, shaderDirectory);
}
