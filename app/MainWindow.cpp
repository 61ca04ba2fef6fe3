// The main window: layout pass, painting, title-bar drag and the shell's actions; see
// MainWindow.h.
#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QPainter>

#include "controls/Controls.h"
#include "panels/ModelTreeWindow.h"
#include "panels/ModelViewerWindow.h"
#include "platform/qt/QtGlue.h"

namespace {

constexpr int kExitStatus = 1;
constexpr int kTitleRepaintMs = 1000;
// The pen is centred on the window's edge, so half of it, 4, falls inside.
constexpr int kOutlineWidth = 8;
constexpr int kFrameGrow = 80;   // pane frames: background + 80
constexpr int kTitleGrow = 50;   // title text: background + 50
// The smallest restored window: the field view keeps a width (W - 600) and the panes a height.
constexpr int kMinimumWidth = 640;
constexpr int kMinimumHeight = 400;
constexpr Qt::Alignment kNoWrap = Qt::AlignLeft | Qt::AlignTop;
constexpr int kTextFlags = static_cast<int>(kNoWrap) | Qt::TextSingleLine;

// Controls that do not exist are skipped, so a layout pass also works on a partly built window.
void Place(QWidget* widget, const LayoutRect& r) {
  if (!widget) return;
  widget->setGeometry(r.x, r.y, r.width, r.height);
  widget->show();
}

// The button carries its own x, y, width and height fields beside the widget geometry; both are
// set here so that they agree.
void PlaceButton(CCustomButton* button, const LayoutRect& r) {
  if (!button) return;
  button->x = r.x;
  button->y = r.y;
  button->width = r.width;
  button->height = r.height;
  Place(button, r);
}

// Drags are measured in screen coordinates, because the window moves under the cursor and local
// ones would shift with it.
QPoint GlobalPoint(const QMouseEvent* event) { return event->globalPosition().toPoint(); }

}  // namespace

CMainWindow::CMainWindow(AppContext* context) : app_(context) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("VerolanthMainField"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // The main window takes the focus only from presses on its own area (mousePressEvent), not from
  // clicks on child panes that do not take it themselves.
  setFocusPolicy(Qt::NoFocus);
  setGeometry(app_->windowX, app_->windowY, app_->windowWidth, app_->windowHeight);
  // The limit never exceeds the configured size: a window 500 wide gets a minimum width of 500,
  // not 640, so the limit does not enlarge it.
  setMinimumSize(std::min(kMinimumWidth, app_->windowWidth),
                 std::min(kMinimumHeight, app_->windowHeight));
  // Each tick repaints the whole window, which reads the frame rate anew. The timer stands still
  // until StartTitleTimer.
  QObject::connect(&titleTimer_, &QTimer::timeout, this, [this] { repaint(); });
}

void CMainWindow::StartTitleTimer() { titleTimer_.start(kTitleRepaintMs); }

// Places the panes and controls for the given state and records their rectangles in the context,
// from which PaintBackBuffer draws frames, captions and labels. Setting the geometry and showing
// the window raise events during the pass; inLayout_ turns away a nested pass and keeps those
// events from being taken for an outside change.
void CMainWindow::LayoutPass(SizeType type) {
  if (inLayout_) return;
  inLayout_ = true;
  AppContext& a = *app_;
  // A minimised window keeps its last layout and its maximized flag, which changeEvent reads on
  // restoring.
  if (type != SizeType::kMinimized) {
    int32_t w = 0, h = 0, bottom = 0;
    if (type == SizeType::kMaximized) {
      a.maximized = true;
      // The layout gets the full screen height and, separately, the usable bottom. With a screen
      // 1080 high and a taskbar of 40, h is 1080 and bottom is 1040.
      w = a.screenWidth;
      h = a.screenHeight;
      bottom = a.screenHeight - a.taskbarHeight;
    } else {
      a.maximized = false;
      // The stored restored geometry is applied, so it has to be up to date before the call;
      // AdoptOutsideGeometry and the drag keep it so.
      setGeometry(a.windowX, a.windowY, a.windowWidth, a.windowHeight);
      show();
      w = a.windowWidth;
      h = bottom = a.windowHeight;
    }
    const MainLayout l = ComputeLayout(w, h, bottom, a.titleBarHeight);

    if (a.fieldView) {
      const LayoutRect& f = l.fieldView;
      a.fieldView->SetClientSize(f.width, f.height);
      Place(a.fieldView->Window(), f);
      // The casts avoid an integer division: 800 by 600 gives 1.333, not 1.
      a.fieldView->SetAspectRatio(static_cast<float>(f.width) / static_cast<float>(f.height));
    }
    // Title buttons keep their size.
    if (a.closeButton) a.closeButton->move(l.closeButton.x, l.closeButton.y);
    if (a.maximizeButton) a.maximizeButton->move(l.maximizeButton.x, l.maximizeButton.y);
    if (a.minimizeButton) a.minimizeButton->move(l.minimizeButton.x, l.minimizeButton.y);
    // The buttons were moved without PlaceButton, so their own x and y are read back from the
    // widget. pos() is used because the fields named x and y hide the widget's functions.
    for (CCustomButton* b : {static_cast<CCustomButton*>(a.closeButton),
                             static_cast<CCustomButton*>(a.maximizeButton),
                             static_cast<CCustomButton*>(a.minimizeButton)}) {
      if (!b) continue;
      b->x = b->pos().x();
      b->y = b->pos().y();
      b->show();
    }

    // Stored even without a pane, since the frame and caption are painted from this rectangle.
    a.modelTreeRect = l.modelTree;
    if (a.modelTreePane) {
      const LayoutRect& r = l.modelTree;
      a.modelTreePane->Resize(r.x, r.y, r.width, r.height);
    }
    a.modelViewerRect = l.modelViewer;
    if (a.modelViewerPane) {
      a.modelViewerPane->x = l.modelViewer.x;
      a.modelViewerPane->y = l.modelViewer.y;
      a.modelViewerPane->move(l.modelViewer.x, l.modelViewer.y);
      a.modelViewerPane->show();
    }
    a.gridCheckBoxRect = l.gridCheckBox;
    a.skeletonViewCheckBoxRect = l.skeletonViewCheckBox;
    a.colliderCheckBoxRect = l.colliderCheckBox;
    PlaceButton(a.gridCheckBox, l.gridCheckBox);
    PlaceButton(a.skeletonViewCheckBox, l.skeletonViewCheckBox);
    PlaceButton(a.colliderCheckBox, l.colliderCheckBox);

    a.infoRect = l.info;
    if (a.infoPane) {
      a.infoPane->SetSize(l.info.width, l.info.height);
      a.infoPane->Window()->move(l.info.x, l.info.y);
      a.infoPane->Window()->show();
    }
    // The layout gives positions only; the edit fields share one fixed size.
    for (int i = 0; i < 3; ++i) {
      a.randomScaleEditPos[i] = l.randomScaleEdit[i];
      a.randomRotationEditPos[i] = l.randomRotationEdit[i];
      const LayoutPoint s = l.randomScaleEdit[i];
      const LayoutPoint r = l.randomRotationEdit[i];
      Place(a.randomScaleEdit[i], {s.x, s.y, kEditWidth, kEditHeight});
      Place(a.randomRotationEdit[i], {r.x, r.y, kEditWidth, kEditHeight});
    }
    a.placementListRect = l.placementList;
    if (a.placementListPane) {
      a.placementListPane->SetHeight(l.placementList.height);
      a.placementListPane->Window()->move(l.placementList.x, l.placementList.y);
      a.placementListPane->Window()->show();
    }
    a.copyButtonRect = l.copyButton;
    a.deleteButtonRect = l.deleteButton;
    a.writeFileButtonRect = l.writeFileButton;
    PlaceButton(a.copyButton, l.copyButton);
    PlaceButton(a.deleteButton, l.deleteButton);
    PlaceButton(a.writeFileButton, l.writeFileButton);
    // The maximised window is sized after its children and ends above the taskbar: 1080 - 40 =
    // 1040 high. windowX to windowHeight are left alone, so they still describe the restored
    // window.
    if (type == SizeType::kMaximized) {
      setGeometry(0, 0, a.screenWidth, a.screenHeight - a.taskbarHeight);
      show();
    }
  }
  // Cleared once the geometry is set. Events that arrive later are compared with the stored
  // geometry in AdoptOutsideGeometry.
  inLayout_ = false;
  repaint();
  if (a.fieldView && a.fieldView->Window()) a.fieldView->Window()->repaint();
}

// The buffer grows and does not shrink, with each side taken separately: 1920 by 1080 asked for
// 2000 by 900 becomes 2000 by 1080. The image is replaced, so no painter may be open on it.
void CMainWindow::EnsureBackBuffer(int width, int height) {
  AppContext& a = *app_;
  if (!a.backBuffer || (width <= a.backBufferWidth && height <= a.backBufferHeight)) return;
  a.backBufferWidth = std::max(width, a.backBufferWidth);
  a.backBufferHeight = std::max(height, a.backBufferHeight);
  *a.backBuffer = MakeOffscreenImage(a.backBufferWidth, a.backBufferHeight, a.dpiScale);
}

// Redraws everything from the context: background, title bar, frames, outline, then text. It
// relies on the rectangles left by the last LayoutPass, and later steps paint over earlier ones.
void CMainWindow::PaintBackBuffer() {
  AppContext& a = *app_;
  if (!a.backBuffer) return;
  // The same width and height that LayoutPass hands to ComputeLayout for this state.
  const int dw = a.maximized ? a.screenWidth : a.windowWidth;
  const int dh = a.maximized ? a.screenHeight : a.windowHeight;
  // Must come before the painter is opened, since it may replace the image.
  EnsureBackBuffer(dw, dh);
  const int t = a.titleBarHeight;
  const float dpi = a.dpiScale > 0.0f ? a.dpiScale : 1.0f;
  QPainter p(a.backBuffer);
  p.setClipRect(0, 0, dw, dh);
  p.fillRect(0, 0, dw, dh, QColor(a.backgroundColor.r, a.backgroundColor.g, a.backgroundColor.b));
  const QColor title(a.titleColor.r, a.titleColor.g, a.titleColor.b);
  p.fillRect(0, 0, dw, t, title);

  // The alpha is set by hand, so the frames are opaque whatever the addition leaves there.
  Argb frameArgb = AddWrapped(a.backgroundColor, kFrameGrow);
  frameArgb.a = 255;
  const QColor frame = ToQColor(frameArgb);
  // The fill reaches 2 past the pane on each side, and the pane covers the middle. A pane at (100,
  // 50) of 200 by 300 gets a fill at (98, 48) of 204 by 304.
  auto fillFrame = [&](const LayoutRect& r) {
    p.fillRect(r.x - 2, r.y - 2, r.width + 4, r.height + 4, frame);
  };
  fillFrame(a.modelTreeRect);
  fillFrame(a.modelViewerRect);
  fillFrame(a.infoRect);
  // 64 by 24 is a field of 60 by 20 plus the same border of 2 on each side.
  for (const LayoutPoint& e : a.randomScaleEditPos) p.fillRect(e.x - 2, e.y - 2, 64, 24, frame);
  for (const LayoutPoint& e : a.randomRotationEditPos) {
    p.fillRect(e.x - 2, e.y - 2, 64, 24, frame);
  }
  fillFrame(a.placementListRect);

  QPen outline(title, kOutlineWidth, Qt::SolidLine, Qt::FlatCap);
  p.setPen(outline);
  p.drawLine(0, 0, dw, 0);
  p.drawLine(dw, 0, dw, dh);
  p.drawLine(0, dh, dw, dh);
  p.drawLine(0, 0, 0, dh);

  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.setRenderHint(QPainter::Antialiasing, true);
  const TitleFonts fonts = ComputeTitleFonts(t, dpi);
  const QFont f1 = ToolFont(fonts.f1);
  const QFont f2 = ToolFont(fonts.f2);
  const QFont f3 = ToolFont(fonts.f3);

  const Argb titleText = AddWrapped(a.backgroundColor, kTitleGrow);
  p.setPen(ToQColor(titleText));
  p.setFont(f1);
  const double fps = a.fieldView ? a.fieldView->FramesPerSecond() : 0.0;
  p.drawText(QRectF(dw / 50.0, t * 0.1, dw, t), kTextFlags, ToQString(FormatTitle(fps)));

  p.setPen(frame);
  p.setFont(f2);
  auto caption = [&](const LayoutRect& r, const QString& text) {
    // The text box sits above the pane. With the pane at y 200, a font size of 20 and a scale of 1
    // it starts at 165 and is 35 high, ending at the pane's edge. A larger scale lifts it further.
    p.drawText(QRectF(r.x, r.y - fonts.f2 - 15 * dpi, r.width, fonts.f2 + 15), kTextFlags, text);
  };
  caption(a.modelTreeRect, QStringLiteral("MDF Select View"));
  caption(a.modelViewerRect, QStringLiteral("Model View"));
  caption(a.infoRect, QStringLiteral("Info View"));
  // Without a placement list the caption reads [0/0].
  const int page = a.placementListPane ? a.placementListPane->CurrentPage() : 0;
  const int lastPage = a.placementListPane ? a.placementListPane->LastPage() : 0;
  caption(a.placementListRect, QStringLiteral("Put Model List [%1/%2]").arg(page).arg(lastPage));

  p.setFont(f3);
  auto boxLabel = [&](const LayoutRect& r, std::u16string_view text) {
    // The label starts 23 right of the box's left edge, which leaves room for the box itself.
    p.drawText(QRectF(r.x + 23, r.y - 3 * dpi, 200, fonts.f3 + 15), kTextFlags, ToQString(text));
  };
  boxLabel(a.gridCheckBoxRect, u"グリッド表示");
  boxLabel(a.skeletonViewCheckBoxRect, u"スケルトン視点");
  boxLabel(a.colliderCheckBoxRect, u"コライダー表示");

  p.setFont(f2);
  auto fieldLabels = [&](const LayoutPoint* fields, const QString& heading) {
    // The heading starts 25 left of the first field, in line with the axis letters drawn below it.
    p.drawText(QRectF(fields[0].x - 25, fields[0].y - fonts.f2 - 15 * dpi, 180, fonts.f2 + 15),
               kTextFlags, heading);
    const char* axes[3] = {"X:", "Y:", "Z:"};
    for (int i = 0; i < 3; ++i) {
      p.drawText(QRectF(fields[i].x - 25, fields[i].y, 25, 20), kTextFlags,
                 QString::fromLatin1(axes[i]));
    }
  };
  fieldLabels(a.randomScaleEditPos, QStringLiteral("Random scale"));
  fieldLabels(a.randomRotationEditPos, QStringLiteral("Random rotation"));
}

void CMainWindow::paintEvent(QPaintEvent*) {
  // The buffer is redrawn in full for every paint, so a change in the context shows after a plain
  // repaint().
  PaintBackBuffer();
  if (!app_->backBuffer) return;
  const int dw = app_->maximized ? app_->screenWidth : app_->windowWidth;
  const int dh = app_->maximized ? app_->screenHeight : app_->windowHeight;
  QPainter painter(this);
  // The buffer may be larger than the drawing area, so a source rectangle picks the part in use.
  painter.drawImage(QPoint(0, 0), *app_->backBuffer, QRect(0, 0, dw, dh));
}

void CMainWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The press passes the local y, to be set against the title bar's height, and the screen point
  // from which the drag is measured.
  const QPoint g = GlobalPoint(event);
  DragPress(&app_->drag, static_cast<int32_t>(event->position().y()), {g.x(), g.y()},
            app_->titleBarHeight);
  // Taking the keyboard focus activates the window, as a click on it does on a desktop.
  if (!isActiveWindow()) activateWindow();
  setFocus(Qt::MouseFocusReason);
  repaint();
}

// Without mouse tracking, moves arrive here only while a button is held. The drag writes the new
// place into windowX and windowY, so the move event that follows finds the stored place already
// matching.
void CMainWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint g = GlobalPoint(event);
  if (DragMove(&app_->drag, {g.x(), g.y()}, app_->maximized, &app_->windowX, &app_->windowY)) {
    move(app_->windowX, app_->windowY);
    repaint();
  }
}

void CMainWindow::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing another button does not end a drag.
  if (event->button() != Qt::LeftButton) return;
  DragRelease(&app_->drag);
  repaint();
}

void CMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first showing lays the window out as restored.
  if (!shownOnce_) {
    // Set before the pass, because the pass itself calls show().
    shownOnce_ = true;
    LayoutPass(SizeType::kRestored);
  }
}

void CMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ScheduleOutsideGeometryCheck();
}

void CMainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  ScheduleOutsideGeometryCheck();
}

void CMainWindow::ScheduleOutsideGeometryCheck() {
  // Checked once the events of a state change have settled: a minimise or maximise may move
  // and size the window before its new state is reported.
  if (inLayout_ || geometryCheckPending_) return;
  // One pending check serves a whole burst of moves and sizes. The zero timer fires when control
  // is back in the event loop, by which time ToggleMaximize has finished its pass and set the
  // maximized flag.
  geometryCheckPending_ = true;
  QTimer::singleShot(0, this, [this] {
    geometryCheckPending_ = false;
    AdoptOutsideGeometry();
  });
}

void CMainWindow::AdoptOutsideGeometry() {
  // A size or place given from outside (the window manager, a tool) becomes the restored
  // geometry, and the layout follows a new size. While maximised (by the title button) or
  // minimised the restored geometry stays as it was.
  AppContext& a = *app_;
  if (closing_ || !shownOnce_ || a.maximized || isMinimized()) return;
  a.windowX = x();
  a.windowY = y();
  // A move alone needs no layout, since the children are placed relative to the window. Late
  // events from a restored layout pass also end here, as their size equals the stored one.
  if (width() == a.windowWidth && height() == a.windowHeight) return;
  a.windowWidth = width();
  a.windowHeight = height();
  LayoutPass(SizeType::kRestored);
}

void CMainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  if (isMinimized()) {
    // The flag tells a return from the taskbar from other state changes, such as those
    // ToggleMaximize causes and lays out itself.
    wasMinimized_ = true;
    LayoutPass(SizeType::kMinimized);
  } else if (wasMinimized_) {
    // Restoring from the taskbar lays the window out again in the state it was left in.
    wasMinimized_ = false;
    LayoutPass(app_->maximized ? SizeType::kMaximized : SizeType::kRestored);
  }
}

void CMainWindow::closeEvent(QCloseEvent* event) {
  // A close from the window manager runs the close button's sequence.
  event->ignore();
  // The ignored event leaves the window in place; FinishApplication deletes it after the loop has
  // ended.
  Close();
}

void CMainWindow::Close() {
  if (closing_) return;
  // Set first, so that a second close request returns at once and a pending geometry check does
  // nothing.
  closing_ = true;
  titleTimer_.stop();
  // Both stop flags are raised before the first join, so the two threads wind down side by side
  // and the wait is about the longer one, not the sum.
  if (app_->fieldView) app_->fieldView->RequestStop();
  if (app_->modelViewerPane) app_->modelViewerPane->RequestStop();
  // The threads are joined rather than given a fixed two seconds to leave their loops.
  if (app_->fieldView) app_->fieldView->Join();
  if (app_->modelViewerPane) app_->modelViewerPane->Join();
  // Closing windows does not end the loop, as RunApplication turns that off, so it is ended
  // explicitly here.
  QCoreApplication::exit(kExitStatus);
}

void CMainWindow::Minimize() { showMinimized(); }

// The maximized flag is switched by LayoutPass, not here, so the pass has to follow the change of
// window state.
void CMainWindow::ToggleMaximize() {
  if (app_->maximized) {
    showNormal();
    LayoutPass(SizeType::kRestored);
  } else {
    showMaximized();
    LayoutPass(SizeType::kMaximized);
  }
}
