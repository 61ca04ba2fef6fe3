// Stand-in panes; see StandInPanes.h.
#include "app/StandInPanes.h"

#include <QPainter>

namespace {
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

StandInInfoPane* CreateInfoPane() { return new StandInInfoPane; }
StandInPlacementList* CreatePlacementList() { return new StandInPlacementList; }
