// CModelTreeWindow: the tree of the folder "model" and its model definition files, filled
// lazily (the first level at start, deeper levels when an item is clicked or expanded). A click
// on a definition file hands its path to the model preview and sets the six random-range fields
// to 0. The tree's native scroll bars are hidden; two owner-drawn CScrollBar children of the
// main window mirror and drive them.
#pragma once

#include <QIcon>
#include <QWidget>
#include <string>
#include <string_view>

#include "controls/Controls.h"
#include "panels/logic/TreeListing.h"
#include "platform/FixedText.h"

class ModelTreeFilter;
class ThumbnailRenderer;
class TreeHoverTip;
class QTreeWidget;
class QTreeWidgetItem;

// One tree item's record, kept in the item's data and never freed before the tree.
struct TreeNode {
  bool scanned = false;
  bool everExpanded = false;
  int32_t kind = 0;  // 1 folder, 2 definition file, 0 the root record
  Text512 name;      // as found, extension included
  Text512 path;      // parent path + "/" + name; the "model" folder has the path "model"
};

struct TreeControl {
  QTreeWidget* window = nullptr;
  TreeNode* root = nullptr;
  int32_t itemHeight = 24;
};

// What a definition click calls: the preview's load and the six fields' reset.
class DefinitionClickSink {
 public:
  virtual ~DefinitionClickSink() = default;
  virtual void OnDefinitionClicked(std::u16string_view path) = 0;
};

class CModelTreeWindow : public QWidget {
 public:
  CModelTreeWindow();
  ~CModelTreeWindow() override;

  // Builds the panel as a child of `mainWindow` at the rectangle and lists "./model" (first
  // level). The two scroll bars become children of the main window. Definition clicks go to
  // `clickSink` (none: they only select).
  void Create(QWidget* mainWindow, int32_t x, int32_t y, int32_t width, int32_t height,
              DefinitionClickSink* clickSink);
  // Applies a new rectangle: panel, tree, the two bars and the clip.
  void Resize(int32_t x, int32_t y, int32_t width, int32_t height);
  // Lists `folderPath` into the tree under `parentItem` (none: insert the "model" root item).
  void Scan(TreeNode* node, QTreeWidgetItem* parentItem, std::u16string folderPath,
            int32_t depth);
  // Copies the tree's scroll state into the two bars.
  void SyncScrollBars();
  // The click handling of an item: lists unlisted folders, loads a definition file.
  void ClickItem(QTreeWidgetItem* item);
  // Enter on the highlighted item: loads a definition file, opens or closes a folder.
  void EnterItem(QTreeWidgetItem* item);
  // Hands a definition file to the preview (or the click sink) and zeroes the six fields.
  void LoadDefinitionFile(std::u16string_view path);

  // The filter over the tree's top edge (Ctrl+F, or typing while the tree has the focus).
  ModelTreeFilter* Filter() const { return filter_; }
  // Who draws the pictures shown when the mouse rests on a definition file (none: no pictures).
  void SetThumbnails(ThumbnailRenderer* renderer);
  TreeHoverTip* HoverTip() const { return hoverTip_; }

  static TreeNode* NodeOf(const QTreeWidgetItem* item);

  TreeControl* treeControl = nullptr;
  int32_t width = 0, height = 0, x = 0, y = 0;
  CScrollBar* verticalScrollBar = nullptr;
  CScrollBar* horizontalScrollBar = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A node the window keeps (and deletes with itself).
  TreeNode* NewNode(TreeEntryKind kind, std::u16string_view name, std::u16string_view path);
  QTreeWidgetItem* InsertItem(QTreeWidgetItem* parentItem, TreeNode* node);
  void ScanFolders(QTreeWidgetItem* first, int32_t depth);
  void CreateFilter(int32_t thickness);
  // Keeps the owner-drawn bars in step with `tree`'s scrolling.
  void FollowScrolling(QTreeWidget* tree);
  void ApplyClip();
  void PlaceBars();

  DefinitionClickSink* clickSink_ = nullptr;
  ModelTreeFilter* filter_ = nullptr;
  TreeHoverTip* hoverTip_ = nullptr;
  QIcon icons_[3];  // folder, definition file, definition file (selected)
  std::vector<TreeNode*> nodes_;
};
