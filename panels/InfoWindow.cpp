/*
 * Draws the editing state as text in two steps: the state is copied while the session's editor is
 * held, and the copy is then painted into a back buffer that goes to the widget in one piece.
 * Another thread can queue a repaint and sleep until a counter under a mutex shows that the queued
 * call has run. The links given at creation supply the session; without one the pane paints a
 * default snapshot.
 */
#include "panels/InfoWindow.h"

#include <QPainter>
#include <chrono>

#include "controls/CustomButton.h"
#include "platform/qt/QtGlue.h"

namespace {

constexpr int32_t kBoxDiameter = 12;
// How often a waiting frame thread looks at the stop flag.
constexpr auto kStopPollInterval = std::chrono::milliseconds(20);

QColor ToColor(const InfoColor& c) { return QColor(c.r, c.g, c.b); }

}  // namespace

CInfoWindow::CInfoWindow() {
  // paintEvent covers the widget from the back buffer, so Qt need not erase it first; a paint that
  // left pixels out would show stale ones.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_NoMousePropagation);
  setWindowTitle(QStringLiteral("InfoWindow"));
}

void CInfoWindow::Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height, Links links) {
  links_ = links;
  setParent(parent);
  setGeometry(x, y, width, height);
  show();
}

// Not for the user-interface thread: the queued call could not run while that thread waits here,
// and only `stop` would end the wait.
bool CInfoWindow::RepaintAndWait(const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> lock(paintedMutex_);
  // Read before the request is queued: with 7 served the target is 8. Read afterwards, the count
  // might already hold this repaint, and the wait would be for a ninth.
  const uint64_t target = paintCount_ + 1;
  lock.unlock();
  // The request counts as served once repaint() has returned: a hidden pane paints nothing,
  // and the frame must not wait for it.
  QMetaObject::invokeMethod(
      this,
      [this] {
        repaint();
        {
          // The count rises under the mutex so that the waiter cannot test the old value and fall
          // asleep just after the notification. The painting itself stays outside the lock.
          std::lock_guard<std::mutex> served(paintedMutex_);
          ++paintCount_;
        }
        paintedSignal_.notify_all();
      },
      Qt::QueuedConnection);
  lock.lock();
  // The count is tested before the flag, so a served repaint gives true even when `stop` is up.
  // Raising the flag signals nothing here, hence the timed wait.
  while (paintCount_ < target) {
    if (stop.load(std::memory_order_acquire)) return false;
    paintedSignal_.wait_for(lock, kStopPollInterval);
  }
  return true;
}

InfoSnapshot CInfoWindow::TakeSnapshot() const {
  InfoSnapshot snapshot;
  if (links_.session == nullptr) return snapshot;
  links_.session->WithEditor([&](PlacementEditor& e) {
    const int32_t row = e.State().selectedRow;
    // Rows count from 1; a smaller selectedRow means no record and passes null. The record pointer
    // is used only inside the callback, while the editor is held.
    snapshot = MakeInfoSnapshot(e.State(), row >= 1 ? PlacementRecordAt(e.Records(), row) : nullptr);
  });
  return snapshot;
}

void CInfoWindow::PaintSnapshot(const InfoSnapshot& s, QImage* image) const {
  const InfoMetrics m = InfoMetricsOf(links_.titleBarHeight, links_.dpiScale);
  const float w = static_cast<float>(image->width());
  const float h = static_cast<float>(image->height());
  const float f = m.linePitch;
  const float unit = m.boxUnit;
  const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
  image->fill(ToColor(kInfoBackground));
  QPainter painter(image);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  const QFont small = ToolFont(m.smallPoints);
  const QFont value = ToolFont(m.valuePoints);

  // The mode's header and help lines.
  const ModeText mode = ModeTextOf(s.editMode);
  painter.setFont(small);
  painter.setPen(ToColor(mode.headerColor));
  painter.drawText(QRectF(10, 10, w, f), flags, ToQString(mode.header));
  painter.setPen(ToColor(kInfoHelpColor));
  for (std::size_t k = 0; k < mode.help.size(); ++k) {
    painter.drawText(QRectF(10, 10 + static_cast<float>(k + 1) * f, w, f), flags, ToQString(mode.help[k]));
  }
  // The typed number and "align to ground", under the help lines.
  const std::vector<std::u16string> assist = AssistLinesOf(s);
  painter.setPen(ToColor(kInfoHighlight));
  for (std::size_t k = 0; k < assist.size(); ++k) {
    // The 2 leaves one blank line: with three help lines and a pitch of 20, the last help line is
    // at 70 and the first of these at 110.
    const float y = 10 + static_cast<float>(mode.help.size() + 2 + k) * f;
    painter.drawText(QRectF(10, y, w, f), flags, ToQString(assist[k]));
  }

  // The box with the file line, ORIGINAL / COPY and the three values.
  const float boxTop = h - 9 * unit;
  // The box is eight units high and ends one unit above the bottom edge: for a height of 400 and a
  // unit of 20 it runs from 220 to 380.
  FillRoundRect(&painter, ToColor(kInfoBoxColor), 10, static_cast<float>(static_cast<int>(boxTop)),
                static_cast<float>(static_cast<int>(w - 20)), static_cast<float>(static_cast<int>(8 * unit)),
                kBoxDiameter);
  painter.setFont(value);
  painter.setPen(ToColor(kInfoFileColor));
  painter.drawText(QRectF(20, boxTop + 5, w - 20, m.valuePoints + 15), flags,
                   QStringLiteral("file:") + ToQString(s.cellName) + QStringLiteral(".gmf"));
  if (!s.placementKind.empty()) {
    painter.drawText(QRectF(w - 120, boxTop + 5, 100, m.valuePoints + 15), flags, ToQString(s.placementKind));
  }
  const ValueHighlight highlight = HighlightOf(s.editMode);
  const struct {
    const char* label;
    const Float4* value;
    bool highlighted;
  } rows[3] = {{"Position:", &s.values.position, highlight.position},
               {"Scale:", &s.values.scale, highlight.scale},
               {"Rotation:", &s.values.rotation, highlight.rotation}};
  // Each row takes two units, label above value. With the same numbers the labels stand at 260,
  // 300 and 340, and the last value ends at 375, inside the box.
  const float top = h - 7 * unit;
  for (int i = 0; i < 3; ++i) {
    const float y = top + static_cast<float>(2 * i) * unit;
    painter.setFont(small);
    painter.setPen(ToColor(kInfoHelpColor));
    painter.drawText(QRectF(15, y, w - 20, unit), flags, QString::fromLatin1(rows[i].label));
    painter.setFont(value);
    painter.setPen(ToColor(rows[i].highlighted ? kInfoHighlight : kInfoHelpColor));
    painter.drawText(QRectF(15, y + unit - 5, w - 20, unit), flags, ToQString(FormatInfoValue(*rows[i].value)));
  }
}

void CInfoWindow::paintEvent(QPaintEvent*) {
  if (backBuffer_.size() != size()) backBuffer_ = MakeOffscreenImage(width(), height(), links_.dpiScale);
  // The snapshot is complete before drawing starts, so the editor is not held while text is laid
  // out.
  PaintSnapshot(TakeSnapshot(), &backBuffer_);
  QPainter target(this);
  target.drawImage(0, 0, backBuffer_);
}
