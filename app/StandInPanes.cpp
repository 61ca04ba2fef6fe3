// Stand-in panes; see StandInPanes.h.
#include "app/StandInPanes.h"

#include <QPainter>

namespace {
const QColor kSceneColor(204, 204, 204);  // the field view's scene clear colour (0.8)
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

FieldViewInterface* CreateFieldView() { return new StandInFieldView; }
