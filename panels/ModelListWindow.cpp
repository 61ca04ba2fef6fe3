/*
 * Shows one page of a numbered list whose records belong to the editing session; the widget itself
 * keeps the page and the selection it last painted. Painting copies the page's rows out through
 * WithEditor, then draws them. It is also where the page is put right: it follows a selection made
 * elsewhere and is cut to the pages that exist. Clicks change the selection, the wheel changes the
 * page, and both end in a repaint.
 */
#include "panels/ModelListWindow.h"

#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "controls/CustomButton.h"
#include "panels/logic/PlacementListPaging.h"
#include "platform/qt/QtGlue.h"

namespace {

const QColor kListBackground(100, 80, 80);
const QColor kRowPlate(200, 120, 120);
const QColor kPickedRowPlate(240, 170, 170);
const QColor kRowNumber(255, 255, 255);
const QColor kRowName(130, 70, 70);
constexpr int32_t kRowPlateDiameter = 4;
constexpr double kRowFontPerHeight = 0.5;
// Qt reports wheel turns in eighths of a degree, and a usual notch is 15 degrees.
constexpr int kWheelNotch = 120;

// One row of the shown page as painted.
struct PaintedRow {
  int32_t position;
  int32_t top;
  QString name;
};

void ShowProblemsInMessageBox(const QString& text) {
  QMessageBox::warning(nullptr, QStringLiteral("Merrowgate_1.0.0"), text);
}

}  // namespace

CModelListWindow::CModelListWindow() {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_NoMousePropagation);
  setWindowTitle(QStringLiteral("model list Window"));
}

void CModelListWindow::Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height, Links links) {
  links_ = std::move(links);
  // Filled in here so that WriteFiles can call it without a test; repaintMainWindow stays optional
  // and is tested at its call.
  if (!links_.reportExportProblems) links_.reportExportProblems = ShowProblemsInMessageBox;
  rowHeight_ = kPlacementRowHeight;
  setParent(parent);
  setGeometry(x, y, width, height);
  show();
}

void CModelListWindow::SetHeight(int32_t height) { resize(width(), height); }

// The leading :: is needed: inside the class the member's own name hides the free function.
int32_t CModelListWindow::RowsPerPage() const { return ::RowsPerPage(height(), rowHeight_); }

int32_t CModelListWindow::RecordCount() const {
  int32_t count = 0;
  if (links_.session) links_.session->WithEditor([&](PlacementEditor& e) { count = e.Records()->count; });
  return count;
}

int32_t CModelListWindow::SelectedRow() const {
  int32_t row = 0;
  if (links_.session) links_.session->WithEditor([&](PlacementEditor& e) { row = e.State().selectedRow; });
  return row;
}

bool CModelListWindow::SelectRow(int32_t n) {
  bool found = false;
  int32_t row = 0;
  if (links_.session) {
    links_.session->WithEditor([&](PlacementEditor& e) {
      found = e.SelectRow(n);
      row = e.State().selectedRow;
    });
  }
  // The page follows the row the editor holds after the call, not n, so list and editor agree even
  // when the pick was not taken as asked.
  page_ = PageOfRow(row, RowsPerPage());
  return found;
}

void CModelListWindow::RepaintMainWindow() {
  if (links_.repaintMainWindow) links_.repaintMainWindow();
}

void CModelListWindow::RequestRepaint() {
  // The widget is the call's context object, so Qt drops a queued repaint if the widget is
  // destroyed first.
  QMetaObject::invokeMethod(this, [this] { repaint(); }, Qt::QueuedConnection);
}

bool CModelListWindow::WriteFiles() {
  if (!links_.session) return true;
  ExportResult result;
  // Export and FinishExport share one callback, so the records cannot change under the session's
  // lock between writing them and acting on the result.
  links_.session->WithEditor([&](PlacementEditor& e) {
    result = ExportPlacements(
        e.Records(),
        [&e](std::u16string_view name, ModelTransform* t) { return e.Targets()->PlacedTransformOf(name, t); },
        links_.gridRoot);
    e.FinishExport(result.exported);
  });
  RepaintMainWindow();
  repaint();
  // Reported after the callback and the repaint: the lock is not held while a message is open, and
  // the list behind it already shows what stayed.
  if (!result.problems.empty()) {
    QString text = QStringLiteral("%1 placed models could not be written to the placement files and stay in "
                                  "the list:\n")
                       .arg(result.kept.size());
    for (const std::string& problem : result.problems) text += QStringLiteral("\n") + QString::fromStdString(problem);
    links_.reportExportProblems(text);
  }
  return true;
}

void CModelListWindow::paintEvent(QPaintEvent*) {
  const int32_t rows = RowsPerPage();
  int32_t selected = 0;
  int32_t count = 0;
  std::vector<PaintedRow> shown;
  if (links_.session) {
    links_.session->WithEditor([&](PlacementEditor& e) {
      count = e.Records()->count;
      selected = e.State().selectedRow;
      // A row picked by the field view (a placement, a removal) brings its page up, as a pick
      // in the list does.
      if (selected != lastPaintedSelection_ && selected >= 1) page_ = PageOfRow(selected, rows);
      // Remembered so that the page jumps once per change of selection. Without this each repaint
      // would return to the picked row's page and the wheel could not leave it.
      lastPaintedSelection_ = selected;
      lastPage_ = LastPageOf(count, rows);
      // Cut after the jump and with the count just read, since records may have gone since the
      // last paint.
      page_ = ClampPage(page_, count, rows);
      for (const ListRow& row : RowsOfPage(page_, count, rows, rowHeight_)) {
        const PlacementRecord* record = PlacementRecordAt(e.Records(), row.position);
        // Names are copied, because the records may change once the callback has returned and
        // drawing comes later.
        if (record != nullptr) shown.push_back({row.position, row.top, ToQString(record->name.View())});
      }
    });
  }
  if (backBuffer_.size() != size()) backBuffer_ = MakeOffscreenImage(width(), height(), links_.dpiScale);
  backBuffer_.fill(kListBackground);
  {
    QPainter painter(&backBuffer_);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Half the row height, taken back by the screen scale: 22 pixels give 11 at scale 1 and 8.8 at
    // 1.25. A scale of zero or less counts as 1.
    painter.setFont(ToolFont(rowHeight_ * kRowFontPerHeight / (links_.dpiScale > 0 ? links_.dpiScale : 1.0f)));
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    for (const PaintedRow& row : shown) {
      // The plate starts 4 pixels into the row and ends with it: a 22-pixel row at 44 gets a plate
      // from 48 to 66, which leaves a gap between plates.
      FillRoundRect(&painter, row.position == selected ? kPickedRowPlate : kRowPlate, 5,
                    static_cast<float>(row.top + 4), static_cast<float>(width() - 10),
                    static_cast<float>(rowHeight_ - 4), kRowPlateDiameter);
      painter.setPen(kRowNumber);
      painter.drawText(QRectF(10, row.top + 2, width() - 10, rowHeight_), flags, QStringLiteral("%1. ").arg(row.position));
      painter.setPen(kRowName);
      painter.drawText(QRectF(50, row.top + 2, width() - 10, rowHeight_), flags, row.name);
    }
  }
  QPainter target(this);
  target.drawImage(0, 0, backBuffer_);
}

void CModelListWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  mouseDown_ = true;
  mouseDownPos_ = event->position().toPoint();
  const int32_t n = RowAtClick(mouseDownPos_.y(), rowHeight_, RowsPerPage(), page_);
  // A click below the last row picks the last record: if the click maps to 7 and there are 3
  // records, row 3 is picked.
  SelectRow(std::min(RecordCount(), n));
  if (links_.session) links_.session->WithEditor([](PlacementEditor& e) { e.ClearJustPlaced(); });
  repaint();
}

void CModelListWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  mouseDown_ = false;
  repaint();
}

void CModelListWindow::wheelEvent(QWheelEvent* event) {
  // High-resolution wheels send parts of a notch: a page turns per whole notch.
  wheelRemainder_ += event->angleDelta().y();
  const int32_t count = RecordCount();
  // Deltas of 50, 50 and 50 turn one page and leave 30 for later; a single -300 takes two steps
  // and leaves -60. The remainder keeps its sign.
  while (wheelRemainder_ <= -kWheelNotch || wheelRemainder_ >= kWheelNotch) {
    const int step = wheelRemainder_ < 0 ? -kWheelNotch : kWheelNotch;
    page_ = PageAfterWheel(page_, step, count, RowsPerPage());
    wheelRemainder_ -= step;
  }
  lastPage_ = LastPageOf(count, RowsPerPage());
  repaint();
  // Comes after repaint(), which on a visible list runs paintEvent at once and settles the page
  // numbers that the caption reads.
  RepaintMainWindow();
  event->accept();
}
