// TreeHoverTip: the picture shown when the mouse rests on a definition file in the model tree
// (or in its filter results) for half a second: the ThumbnailRenderer's 160 x 160 picture of
// the definition's first model, in a tip window beside the cursor. The picture is asked for as
// soon as the mouse reaches the item, so a cached one is ready when the half second is over.
// UI thread only.
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
#include "panels/ThumbnailRenderer.h"

class TreeHoverTip : public QObject {
 public:
  // The definition path of an item of a watched tree; empty for anything else.
  using PathOfItem = std::function<std::u16string(QTreeWidget* tree, QTreeWidgetItem* item)>;

  static constexpr int kDelayMs = 500;

  TreeHoverTip(QObject* owner, ThumbnailRenderer* renderer, PathOfItem pathOf);
  ~TreeHoverTip() override;
  // Shows tips for the items of `tree`.
  void Watch(QTreeWidget* tree);

  // The tip window (hidden while nothing is shown) and the definition it shows; for tests.
  QLabel* Tip() const { return tip_; }
  const std::u16string& Hovered() const { return hovered_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Hover(QTreeWidget* tree, QTreeWidgetItem* item, QPoint globalPosition);
  void Hide();
  void Ready(const std::u16string& path, const QImage& picture);
  void ShowIfDue();

  QPointer<ThumbnailRenderer> renderer_;  // may end before the tip does
  PathOfItem pathOf_;
  QLabel* tip_ = nullptr;
  QTimer delay_;
  std::u16string hovered_;       // the definition under the mouse
  std::u16string picturePath_;   // the definition `picture_` shows
  QImage picture_;
  bool due_ = false;             // the half second is over
  QPoint position_;
};
