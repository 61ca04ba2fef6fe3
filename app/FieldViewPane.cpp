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
#include "fieldview/recovery/RecoveryFile.h"
#include "panels/ModelViewerWindow.h"
#include "platform/Paths.h"
#include "platform/qt/QtGlue.h"

namespace {
// Used when there is no primary screen or it reports a rate of 1 Hz or less; see Create.
constexpr double kDefaultRefreshRate = 60.0;
const QColor kSceneColor(204, 204, 204);  // the scene's clear colour, until the first frame

// A box that does not exist counts as unchecked.
bool Checked(const CCheckBox* box) { return box != nullptr && box->Checked(); }

// The definition chosen in the preview: its first level's path (empty without levels) and file.
PlacementChoice ChosenDefinition(const AppContext* app) {
  // Both paths stay empty when there is no preview pane or it holds no definition.
  PlacementChoice choice;
  const ModelDefinition* definition = app->modelViewerPane ? app->modelViewerPane->Definition() : nullptr;
  if (definition == nullptr) return choice;
  // The first path is read only once the count shows that a level exists.
  if (definition->entryCount > 0) choice.firstLevelPath.assign(definition->paths[0].View());
  choice.definitionPath.assign(definition->sourcePath.View());
  return choice;
}

RandomRanges RandomRangesOf(const AppContext* app) {
  // A missing edit field contributes 0.0f, so no axis is left unset.
  RandomRanges ranges{};
  for (int i = 0; i < 3; ++i) {
    ranges.scale[i] = app->randomScaleEdit[i] ? app->randomScaleEdit[i]->Value() : 0.0f;
    ranges.rotation[i] = app->randomRotationEdit[i] ? app->randomRotationEdit[i]->Value() : 0.0f;
  }
  return ranges;
}

// A repaint of `widget` on the user-interface thread, asked for from any thread.
void RepaintLater(QWidget* widget) {
  // The queued call runs on the widget's own thread and the caller goes on without waiting. Qt
  // drops the call if the widget is destroyed before it is delivered.
  if (widget != nullptr) QMetaObject::invokeMethod(widget, [widget] { widget->repaint(); }, Qt::QueuedConnection);
}

// The message's key-state word: the buttons held and the Shift and Control keys.
uint32_t KeyState(const QMouseEvent* event) {
  // buttons() is the state after the event, so a release no longer carries the bit of the released
  // button. A move with the left button and Shift held gives 0x0001 | 0x0004 = 0x0005.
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
  // Keeps mouse events from passing to the main window, whose press handler takes the focus and
  // feeds the title-bar drag.
  setAttribute(Qt::WA_NoMousePropagation);
  // Moves are wanted without a held button too; see mouseMoveEvent.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
}

// The frame thread calls back into this pane, so it is joined before the view goes. The close
// sequence and FinishApplication stop and join as well, so both calls have to tolerate being
// repeated.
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
  // The callbacks capture the context and look the controls up at call time, so a control created
  // after this pane is still found and a missing one is handled.
  AppContext* app = app_;
  options.gridShown = [app] { return Checked(app->gridCheckBox); };
  options.skeletonView = [app] { return Checked(app->skeletonViewCheckBox); };
  options.collidersShown = [app] { return Checked(app->colliderCheckBox); };
  options.placementChoice = [app] { return ChosenDefinition(app); };
  options.randomRanges = [app] { return RandomRangesOf(app); };
  options.repaintList = [app] { RepaintLater(app->placementListPane ? app->placementListPane->Window() : nullptr); };
  options.repaintMainWindow = [app] { RepaintLater(app->mainWindow); };
  options.repaintInfo = [app](const std::atomic<bool>& stop) {
    if (app->infoPane) app->infoPane->RepaintAndWait(stop);
  };
  const QScreen* screen = QGuiApplication::primaryScreen();
  // 60 Hz gives a period of about 0.0167 s, 144 Hz about 0.0069 s. The lower bound also keeps a
  // reported 0 out of the division below.
  const double refresh =
      screen && screen->refreshRate() > 1.0 ? screen->refreshRate() : kDefaultRefreshRate;
  options.framePeriodSeconds = 1.0 / refresh;
  options.devicePixelRatio = devicePixelRatioF();
  options.recoveryPath = NativePath(kRecoveryFilePath);
  // The options are moved from here, so they must be complete by now. The forwarding methods reach
  // the view from this point on, whatever its Create returns.
  view_ = std::make_unique<CVerolanthMainField>(std::move(options));
  return view_->Create(this, x, y, width, height);
}

// Before Create there is no view, and the size is dropped rather than kept for later.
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

// Separate from Join so that a caller can signal several threads before it waits for the first.
void FieldViewPane::RequestStop() {
  if (view_) view_->RequestStop();
}

void FieldViewPane::Join() {
  if (view_) view_->Join();
}

double FieldViewPane::FramesPerSecond() const { return view_ ? view_->FramesPerSecond() : 0.0; }

bool FieldViewPane::OfferCursorModel(std::u16string_view path) {
  return view_ ? view_->OfferCursorModel(path) : false;
}

// The result leaves through a captured reference, which relies on WithEditor running the work
// before it returns. Without a view the work is not run and the result is 0.
int32_t FieldViewPane::TogglePlaceAsCopy() {
  int32_t placeAsCopy = 0;
  WithEditor([&](PlacementEditor& editor) { placeAsCopy = editor.TogglePlaceAsCopy(); });
  return placeAsCopy;
}

bool FieldViewPane::RequestRemoval(int32_t row) {
  bool requested = false;
  WithEditor([&](PlacementEditor& editor) { requested = editor.RequestRemoval(row); });
  return requested;
}

bool FieldViewPane::WritePlacementFiles() {
  return app_->placementListPane ? app_->placementListPane->WriteFiles() : false;
}

// Returns how many placements came back; the 0 given without a view makes OfferRecoveryAtStart
// report them all as failed.
std::size_t FieldViewPane::RestorePlacements(const std::vector<PlacementSnapshot>& placements) {
  return view_ ? view_->RestorePlacements(placements) : 0;
}

void FieldViewPane::WithEditor(const std::function<void(PlacementEditor& editor)>& work) {
  if (view_) view_->WithEditor(work);
}

void FieldViewPane::RepaintWindow() { update(); }

// Runs on the frame thread. The image is posted to the pane's thread, so frame_ is written and
// painted on one thread and needs no lock. Because the post does not wait, a Join on the
// user-interface thread cannot block against it.
void FieldViewPane::PresentFrame(const uint8_t* bgra, int width, int height, int stride) {
  QImage image = ImageFromBgra(bgra, width, height, stride);
  QMetaObject::invokeMethod(
      this,
      [this, image = std::move(image)]() {
        // Several updates before a paint are merged, so the latest frame is the one shown.
        frame_ = image;
        update();
      },
      Qt::QueuedConnection);
}

// Both branches cover the whole rectangle, as WA_OpaquePaintEvent requires. The frame is stretched
// to the pane if the sizes differ.
void FieldViewPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (frame_.isNull()) {
    painter.fillRect(rect(), kSceneColor);
    return;
  }
  painter.drawImage(rect(), frame_);
}

// button() names the button that caused the event and selects the handler, while the key word
// lists what is held.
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

// Shift is the one modifier passed on here. The delta is in eighths of a degree, so a common
// 15-degree notch gives 120.
void FieldViewPane::wheelEvent(QWheelEvent* event) {
  if (view_) {
    const QPoint p = event->position().toPoint();
    uint32_t keys = 0;
    if (event->modifiers() & Qt::ShiftModifier) keys |= 0x0004;
    view_->OnMouseWheel(keys, event->angleDelta().y(), p.x(), p.y());
  }
  event->accept();
}

// The pane has no parent until Create sets one; up to then the caller owns it.
FieldViewInterface* CreateFieldView(AppContext* app, const std::string& shaderDirectory) {
  return new FieldViewPane(app, shaderDirectory);
}
