// Stand-in panes; see StandInPanes.h.
#include "app/StandInPanes.h"

#include <QPainter>

namespace {
const QColor kSceneColor(204, 204, 204);  // the field view's scene clear colour (0.8)
const QColor kPaneColor(100, 80, 80);

// Shows a pane as a child of the parent at the rectangle; a click on the pane is the pane's.
void PlacePane(QWidget* pane, QWidget* parent, int32_t x, int32_t y, int32_t width,
               int32_t height) {
  pane->setAttribute(Qt::WA_NoMousePropagation);
  pane->setParent(parent);
  pane->setGeometry(x, y, width, height);
  pane->show();
}

void Fill(QWidget* pane, const QColor& color) {
  QPainter painter(pane);
  painter.fillRect(pane->rect(), color);
}
}  // namespace

bool StandInFieldView::Create(QWidget* parent, int32_t x, int32_t y, int32_t width,
                              int32_t height) {
  setParent(parent);
  setWindowTitle(QStringLiteral("DispWindow"));
  clientWidth_ = width;
  clientHeight_ = height;
  setGeometry(x, y, width, height);
  return true;
}

void StandInFieldView::SetClientSize(int32_t width, int32_t height) {
  clientWidth_ = width;
  clientHeight_ = height;
}

bool StandInFieldView::OfferCursorModel(std::u16string_view) {
  offers_.fetch_add(1);
  return true;
}

int32_t StandInFieldView::TogglePlaceAsCopy() {
  placeAsCopy_ = placeAsCopy_ == 1 ? 0 : 1;
  return placeAsCopy_;
}

bool StandInFieldView::RequestRemoval(int32_t) { return false; }

void StandInFieldView::paintEvent(QPaintEvent*) { Fill(this, kSceneColor); }

void StandInInfoPane::Create(QWidget* parent, int32_t x, int32_t y, int32_t width,
                             int32_t height) {
  PlacePane(this, parent, x, y, width, height);
}

void StandInInfoPane::paintEvent(QPaintEvent*) { Fill(this, kPaneColor); }

void StandInPlacementList::Create(QWidget* parent, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
  PlacePane(this, parent, x, y, width, height);
}

void StandInPlacementList::paintEvent(QPaintEvent*) { Fill(this, kPaneColor); }

FieldViewInterface* CreateFieldView() { return new StandInFieldView; }
StandInInfoPane* CreateInfoPane() { return new StandInInfoPane; }
StandInPlacementList* CreatePlacementList() { return new StandInPlacementList; }
