// The owner-drawn scroll bar; see ScrollBar.h. The target is a hidden QScrollBar: its value runs
// from minimum() to maximum(), which in the platform's terms is a range minimum .. maximum +
// pageStep − 1 with a page of pageStep.
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "controls/CustomButton.h"
#include "controls/ScrollBar.h"

namespace {
const QColor kTrackColor(105, 85, 85);
const QColor kThumbRimColor(70, 50, 50);
const QColor kThumbColor(130, 110, 110);
}  // namespace

CScrollBar::CScrollBar() {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void CScrollBar::Create(QWidget* parent, int32_t px, int32_t py, int32_t w, int32_t h) {
  x = px;
  y = py;
  state.viewWidth = w;
  state.viewHeight = h;
  setParent(parent);
  setWindowTitle(QStringLiteral("scroll bar"));
  setGeometry(x, y, w, h);
  show();
}

void CScrollBar::SetTarget(QScrollBar* target, bool horizontal, int32_t thickness) {
  target_ = target;
  state.horizontal = horizontal;
  state.thickness = thickness;
}

void CScrollBar::SetViewSize(int32_t viewWidth, int32_t viewHeight) {
  state.viewWidth = viewWidth;
  state.viewHeight = viewHeight;
}

ScrollInfo CScrollBar::TargetInfo() const {
  ScrollInfo info;
  if (!target_) return info;
  const int page = std::max(target_->pageStep(), 0);
  info.minimum = target_->minimum();
  info.maximum = target_->maximum() + page - (page > 0 ? 1 : 0);
  info.page = static_cast<uint32_t>(page);
  info.position = target_->value();
  return info;
}

void CScrollBar::Sync() { MirrorScrollInfo(&state, TargetInfo()); }

void CScrollBar::Send(uint16_t position) {
  if (target_) target_->setValue(position);
}

void CScrollBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  FillRoundRect(&painter, kTrackColor, 0, 0, state.viewWidth, state.viewHeight, 0);
  int32_t start = 0, end = 0;
  ThumbSpan(state, &start, &end);
  QRect thumb = state.horizontal ? QRect(start, 0, end - start, state.viewHeight)
                                 : QRect(0, start, state.viewWidth, end - start);
  FillRoundRect(&painter, kThumbRimColor, thumb.x(), thumb.y(), thumb.width(), thumb.height(),
                0);
  FillRoundRect(&painter, kThumbColor, thumb.x() + 1, thumb.y() + 1, thumb.width() - 2,
                thumb.height() - 2, 0);
}

void CScrollBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // The bar keeps its own (fractional) position: clicks of less than one unit add up until the
  // target moves, and the target's owner copies the new state back when it does.
  if (auto position = ScrollPress(&state, p.x(), p.y(), TargetInfo())) Send(*position);
  repaint();
}

void CScrollBar::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (auto position = ScrollDrag(&state, p.x(), p.y(), TargetInfo())) {
    Send(*position);
    repaint();
  }
}

void CScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  ScrollRelease(&state);
  repaint();
}
