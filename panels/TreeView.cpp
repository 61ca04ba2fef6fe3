// The tree-view control; see TreeView.h.
#include "panels/TreeView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/qt/QtGlue.h"

namespace {

constexpr int kItemHeight = 24;
constexpr int kIconSize = 24;
constexpr int kButtonSize = 9;  // the +/- box, as the Win32 control draws it
const QColor kLineColour(200, 180, 180);
const QColor kBackgroundColour(90, 70, 70);

const char* const kTreeStyle =
    "QTreeWidget { background-color: rgb(90, 70, 70); color: rgb(200, 180, 180);"
    " border: none; outline: 0; }"
    "QTreeWidget::item { height: 24px; color: rgb(200, 180, 180);"
    " background-color: rgb(100, 80, 80); }"
    "QTreeWidget::item:selected { color: rgb(250, 230, 230);"
    " background-color: rgb(150, 130, 130); }";

// The font of the tree: the tool's family sized so that one line (ascent plus descent) is 24
// pixels high, as a font created with a cell height of 24.
QFont TreeFont() {
  QFont font(ToQString(kToolFontFamily));
  font.setWeight(QFont::Normal);
  font.setStyleStrategy(QFont::PreferAntialias);
  font.setPixelSize(kItemHeight);
  const int lineHeight = QFontMetrics(font).height();
  if (lineHeight > kItemHeight) font.setPixelSize(std::max(1, kItemHeight * kItemHeight / lineHeight));
  return font;
}

// A dotted line of single pixels, every other pixel lit counted from the origin of the
// viewport, so that the segments of neighbouring rows join into one line.
void DottedVertical(QPainter* painter, int x, int top, int bottom) {
  for (int y = top + ((top & 1) != 0 ? 1 : 0); y <= bottom; y += 2) painter->drawPoint(x, y);
}
void DottedHorizontal(QPainter* painter, int y, int left, int right) {
  for (int x = left + ((left & 1) != 0 ? 1 : 0); x <= right; x += 2) painter->drawPoint(x, y);
}

bool HasNextSibling(const QModelIndex& index) {
  return index.sibling(index.row() + 1, 0).isValid();
}

}  // namespace

TreeView::TreeView(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFrameShape(QFrame::NoFrame);
  setStyleSheet(QString::fromLatin1(kTreeStyle));
  setFont(TreeFont());
  setIconSize(QSize(kIconSize, kIconSize));
}

void TreeView::ReserveBarStrips(int thickness) { setViewportMargins(0, 0, thickness, thickness); }

void TreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
  const int indent = indentation();
  int depth = 0;
  for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) ++depth;
  // The column of a level: level 0 holds the top-level items' lines (lines at root).
  auto columnLeft = [&](int level) { return rect.right() + 1 - (depth + 1 - level) * indent; };
  const int midY = rect.top() + rect.height() / 2;
  painter->save();
  painter->setPen(kLineColour);
  // Lines of the ancestors that have siblings further down pass through this row.
  QModelIndex ancestor = index.parent();
  for (int level = depth - 1; level >= 0; --level, ancestor = ancestor.parent()) {
    if (HasNextSibling(ancestor)) {
      DottedVertical(painter, columnLeft(level) + indent / 2, rect.top(), rect.bottom());
    }
  }
  // The item's own joint: up to its parent (or previous root item), down to its next sibling,
  // and across to the icon.
  const int midX = columnLeft(depth) + indent / 2;
  const bool firstRoot = depth == 0 && index.row() == 0;
  if (!firstRoot) DottedVertical(painter, midX, rect.top(), midY);
  if (HasNextSibling(index)) DottedVertical(painter, midX, midY, rect.bottom());
  DottedHorizontal(painter, midY, midX, columnLeft(depth) + indent - 1);
  // The +/- button of an item that has or may have children.
  const QTreeWidgetItem* item = itemFromIndex(index);
  const bool button = item && (item->childCount() > 0 ||
                               item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
  if (button) {
    const QRect box(midX - kButtonSize / 2, midY - kButtonSize / 2, kButtonSize - 1,
                    kButtonSize - 1);
    painter->fillRect(box, kBackgroundColour);
    painter->drawRect(box);
    painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
    if (!isExpanded(index)) painter->drawLine(midX, box.top() + 2, midX, box.bottom() - 2);
  }
  painter->restore();
}

void TreeView::mousePressEvent(QMouseEvent* event) {
  // Blank space below or beside the items keeps the highlight as it is.
  if (!indexAt(event->position().toPoint()).isValid()) {
    event->accept();
    return;
  }
  QTreeWidget::mousePressEvent(event);
}

void TreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!indexAt(event->position().toPoint()).isValid()) {
    event->accept();
    return;
  }
  QTreeWidget::mouseDoubleClickEvent(event);
}

void TreeView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onEnter) {
    onEnter(currentItem());
    event->accept();
    return;
  }
  // The keypad's + - * keep opening and closing folders, as in the tree control.
  const Qt::KeyboardModifiers commands =
      Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier;
  const QString text = event->text();
  if (onTyped && !(event->modifiers() & commands) && !text.isEmpty() && text.at(0).isPrint()) {
    onTyped(text);
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}
