// TreeView: the tree-view control of the model tree and of its filter results. A QTreeWidget
// with the tool's look (colours, 24-pixel rows, the tool's font, 24 x 24 icons), its own scroll
// bars hidden, and what the Win32 control did that Qt's does not: dotted connecting lines and
// +/- buttons in the line colour, a press on blank space that changes nothing, and a strip along
// the right and bottom edges kept free for the owner-drawn scroll bars laid over it.
#pragma once

#include <QTreeWidget>
#include <functional>

class TreeView : public QTreeWidget {
 public:
  explicit TreeView(QWidget* parent);

  // Keeps `thickness` pixels along the right and bottom edges out of the item area, so that the
  // last row and the right end of a long name can be scrolled fully into view.
  void ReserveBarStrips(int thickness);

  // Called with the highlighted item when Enter or Return is pressed.
  std::function<void(QTreeWidgetItem* item)> onEnter;
  // Called with printable text typed while the tree has the focus (no Ctrl or Alt, not from the
  // keypad); the text is then not used for the tree's own keyboard search.
  std::function<void(const QString& text)> onTyped;

 protected:
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
