// The hover picture of the model tree; see TreeHoverTip.h.
#include "panels/TreeHoverTip.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>

#include "panels/ThumbnailRenderer.h"

namespace {
constexpr QPoint kTipOffset(16, 16);  // below and right of the cursor, as tool tips sit
const char* const kTipStyle = "QLabel { border: 1px solid rgb(200, 180, 180); }";
}  // namespace

TreeHoverTip::TreeHoverTip(QObject* owner, ThumbnailRenderer* renderer, PathOfItem pathOf)
    : QObject(owner), renderer_(renderer), pathOf_(std::move(pathOf)) {
  // Without a parent the label is a window of its own, and the destructor has to delete it.
  tip_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  tip_->setStyleSheet(QString::fromLatin1(kTipStyle));
  tip_->setAttribute(Qt::WA_TransparentForMouseEvents);
  delay_.setSingleShot(true);
  delay_.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
  delay_.setInterval(kDelayMs);
  QObject::connect(&delay_, &QTimer::timeout, this, [this] {
    due_ = true;
    ShowIfDue();
  });
  if (renderer_) {
    // The renderer has a single onReady, so a second tip on the same renderer would take the
    // pictures away from the first.
    renderer_->onReady = [this](const std::u16string& path, const QImage& picture) {
      Ready(path, picture);
    };
  }
}

TreeHoverTip::~TreeHoverTip() {
  // The handler captures this; a picture delivered later would otherwise reach a destroyed tip.
  if (renderer_) renderer_->onReady = nullptr;
  delete tip_;
}

void TreeHoverTip::Watch(QTreeWidget* tree) {
  // Without tracking, moves arrive only while a button is held.
  tree->setMouseTracking(true);
  // Mouse events go to the viewport, key and focus events to the tree itself, hence two filters.
  tree->viewport()->installEventFilter(this);
  tree->installEventFilter(this);
}

bool TreeHoverTip::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove: {
      auto* viewport = qobject_cast<QWidget*>(watched);
      auto* tree = viewport ? qobject_cast<QTreeWidget*>(viewport->parentWidget()) : nullptr;
      if (!tree) break;
      const auto* move = static_cast<QMouseEvent*>(event);
      Hover(tree, tree->itemAt(move->position().toPoint()), move->globalPosition().toPoint());
      break;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::Hide:
    case QEvent::FocusOut:
      Hide();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void TreeHoverTip::Hover(QTreeWidget* tree, QTreeWidgetItem* item, QPoint globalPosition) {
  const std::u16string path = item ? pathOf_(tree, item) : std::u16string();
  if (path.empty()) {
    Hide();
    return;
  }
  // Updated even on the same item, so the tip opens beside the latest cursor position: (100, 200)
  // gives (116, 216).
  position_ = globalPosition + kTipOffset;
  if (path == hovered_) return;
  // Has to come before the assignment, because Hide clears hovered_.
  Hide();
  hovered_ = path;
  delay_.start();
  if (renderer_) renderer_->Request(path);
}

void TreeHoverTip::Hide() {
  delay_.stop();
  due_ = false;
  hovered_.clear();
  tip_->hide();
}

void TreeHoverTip::Ready(const std::u16string& path, const QImage& picture) {
  // Kept even when the mouse has moved on: A's picture arriving over B is not shown, but returning
  // to A can use it once the delay is over.
  picturePath_ = path;
  picture_ = picture;
  ShowIfDue();
}

void TreeHoverTip::ShowIfDue() {
  // Called by both the timer and Ready; whichever comes last finds the conditions met and shows
  // the tip.
  if (!due_ || hovered_.empty() || picturePath_ != hovered_ || picture_.isNull()) return;
  tip_->setPixmap(QPixmap::fromImage(picture_));
  tip_->adjustSize();
  tip_->move(position_);
  tip_->show();
  tip_->raise();
}
