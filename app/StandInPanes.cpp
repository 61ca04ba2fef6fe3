// Stand-in panes; see StandInPanes.h.
#include "app/StandInPanes.h"

#include <QPainter>

namespace {
const QColor kSceneColor(204, 204, 204);  // the field view's scene clear colour (0.8)
const QColor kPaneColor(100, 80, 80);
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

void StandInFieldView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kSceneColor);
}

void StandInInfoPane::Create(QWidget* parent, int32_t x, int32_t y, int32_t width,
                             int32_t height) {
  setAttribute(Qt::WA_NoMousePropagation);  // a click on the pane is the pane's
  setParent(parent);
  setGeometry(x, y, width, height);
  show();
}

void StandInInfoPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kPaneColor);
}

void StandInPlacementList::Create(QWidget* parent, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
  setAttribute(Qt::WA_NoMousePropagation);  // a click on the pane is the pane's
  setParent(parent);
  setGeometry(x, y, width, height);
  show();
}

void StandInPlacementList::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kPaneColor);
}

FieldViewInterface* CreateFieldView() { return new StandInFieldView; }
StandInInfoPane* CreateInfoPane() { return new StandInInfoPane; }
StandInPlacementList* CreatePlacementList() { return new StandInPlacementList; }
