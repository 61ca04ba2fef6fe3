// The model tree panel; see ModelTreeWindow.h. Folders are listed once: a TreeNode's `scanned`
// flips when its folder has been read, and items are never removed.
#include "panels/ModelTreeWindow.h"

#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QRegion>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>

#include "panels/ModelTreeFilter.h"
#include "panels/ModelViewerWindow.h"
#include "panels/TreeHoverTip.h"
#include "panels/TreeView.h"
#include "panels/logic/TreeListing.h"
#include "platform/qt/QtGlue.h"

namespace {

constexpr int32_t kItemHeight = 24;
constexpr int32_t kIconSize = 24;
constexpr int32_t kFolderIcon = 0;
constexpr int32_t kDefinitionIcon = 1;
// The depth counts down to 0 and level 0 is still listed, so a first click on an unlisted folder
// lists that folder (3) and three levels of folders below it (2, 1, 0).
constexpr int32_t kClickScanDepth = 3;

// Stretches the picture to the square cell without keeping its proportions: 48 by 32 pixels become
// 24 by 24. The transparent fill matters only when the picture is null, since a loaded one
// replaces the whole cell.
QIcon MakeIcon(std::u16string_view path) {
  const QImage picture = LoadPicture(path);
  // A missing picture gives an empty (transparent) icon: the place stays, nothing is drawn.
  QImage cell(kIconSize, kIconSize, QImage::Format_ARGB32);
  cell.fill(Qt::transparent);
  if (!picture.isNull()) {
    cell = picture.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
               .convertToFormat(QImage::Format_ARGB32);
  }
  // The same picture whether the item is selected or not (no tinted selected form).
  const QPixmap pixmap = QPixmap::fromImage(cell);
  QIcon icon;
  for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected, QIcon::Active}) {
    icon.addPixmap(pixmap, mode);
  }
  return icon;
}

}  // namespace

// The panel promises Qt to paint all of its own area, so Qt does not erase it first. Its
// paintEvent is empty because the tree covers the full rectangle.
CModelTreeWindow::CModelTreeWindow() { setAttribute(Qt::WA_OpaquePaintEvent); }

// nodes_ owns the records, the root's included, so deleting treeControl must not delete the root
// again. The tree widget is a child of this panel and goes later, in the base destructor; until
// then its items hold dangling record addresses, so nothing may call NodeOf on them from here on.
CModelTreeWindow::~CModelTreeWindow() {
  for (TreeNode* node : nodes_) delete node;
  delete treeControl;
  // The two bars are children of the main window, which deletes them.
}

// Reads back the address that InsertItem stored. An item without that data yields 0 and so a null
// pointer, which callers test for. Only items made by InsertItem may carry a number in this role,
// as it is cast without a check.
TreeNode* CModelTreeWindow::NodeOf(const QTreeWidgetItem* item) {
  if (!item) return nullptr;
  return reinterpret_cast<TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
}

// Order matters here: the icons must exist before Scan inserts items, the filter before its result
// tree can be followed, and both bars before anything calls SyncScrollBars to some effect. The
// other methods that use the filter or the bars rely on this having run.
void CModelTreeWindow::Create(QWidget* mainWindow, int32_t px, int32_t py, int32_t w, int32_t h,
                              DefinitionClickSink* clickSink) {
  clickSink_ = clickSink;
  x = px;
  y = py;
  width = w;
  height = h;
  setParent(mainWindow);
  setGeometry(x, y, width, height);
  setWindowTitle(QStringLiteral("tree Window"));

  treeControl = new TreeControl;
  auto* tree = new TreeView(this);
  tree->setWindowTitle(QStringLiteral("tree Window"));
  treeControl->window = tree;
  treeControl->itemHeight = kItemHeight;
  tree->setGeometry(0, 0, width, height);
  const int32_t thickness = tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  tree->ReserveBarStrips(thickness);

  treeControl->root = new TreeNode;
  nodes_.push_back(treeControl->root);

  icons_[0] = MakeIcon(u"./pict/IconDir.png");
  icons_[1] = MakeIcon(u"./pict/IconMdf.png");
  icons_[2] = icons_[1];

  Scan(treeControl->root, nullptr, u"./", 1);
  // "model" opens on its first level, so the folders are in view from the start. Opening it here
  // lists nothing deeper: it counts as expanded once, as an item opened by the tree itself does.
  if (QTreeWidgetItem* model = tree->topLevelItem(0)) {
    if (TreeNode* node = NodeOf(model)) node->everExpanded = true;
    model->setExpanded(true);
  }
  tree->show();

  // The signals are connected only after "model" has been expanded above, so that first expansion
  // does not start the deeper scan.
  QObject::connect(tree, &QTreeWidget::itemClicked, this,
                   [this](QTreeWidgetItem* item, int) { ClickItem(item); });
  QObject::connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // Expanding by the button lists the folder as a click on it would.
    TreeNode* node = NodeOf(item);
    // everExpanded is set after the scan, so closing and reopening a folder does not read the disk
    // again.
    if (node && !node->everExpanded) ScanFolders(item, kClickScanDepth);
    if (node) node->everExpanded = true;
  });

  tree->onEnter = [this](QTreeWidgetItem* item) { EnterItem(item); };
  tree->onTyped = [this](const QString& text) { filter_->Open(text); };
  CreateFilter(thickness);

  verticalScrollBar = new CScrollBar;
  horizontalScrollBar = new CScrollBar;
  // The native bars stay the source of range and position; the drawn bars get them as targets
  // before they are created and placed.
  verticalScrollBar->SetTarget(tree->verticalScrollBar(), false, thickness);
  horizontalScrollBar->SetTarget(tree->horizontalScrollBar(), true, thickness);
  FollowScrolling(tree);
  FollowScrolling(filter_->Results());

  ApplyClip();
  verticalScrollBar->Create(mainWindow, x + width - thickness, y, thickness, height - thickness);
  horizontalScrollBar->Create(mainWindow, x, y + height - thickness, width - thickness,
                              thickness);
  SyncScrollBars();
  verticalScrollBar->repaint();
  horizontalScrollBar->repaint();
  show();
}

void CModelTreeWindow::Resize(int32_t px, int32_t py, int32_t w, int32_t h) {
  x = px;
  y = py;
  width = w;
  height = h;
  // Before Create there is no tree and no bar, so only the rectangle is stored.
  if (!treeControl) return;
  verticalScrollBar->SetViewSize(width, height);
  horizontalScrollBar->SetViewSize(width, height);
  SyncScrollBars();
  setGeometry(x, y, width, height);
  treeControl->window->setGeometry(0, 0, width, height);
  filter_->Place(width, height, verticalScrollBar->state.thickness);
  PlaceBars();
  ApplyClip();
  show();
}

// The bars are siblings of this panel, so their positions are in main window coordinates and
// include the panel's own x and y. A panel at (10, 40) of 300 by 500 with thickness 16 puts the
// vertical bar at x 294 with height 484, and the horizontal one at y 524 with width 284. The
// corner square stays free.
void CModelTreeWindow::PlaceBars() {
  const int32_t t = verticalScrollBar->state.thickness;
  verticalScrollBar->x = x + width - t;
  verticalScrollBar->y = y;
  verticalScrollBar->setGeometry(x + width - t, y, t, height - t);
  horizontalScrollBar->x = x;
  horizontalScrollBar->y = y + height - t;
  horizontalScrollBar->setGeometry(x, y + height - t, width - t, t);
  verticalScrollBar->show();
  horizontalScrollBar->show();
}

void CModelTreeWindow::ApplyClip() {
  // The strips along the right and bottom edges belong to the owner-drawn bars.
  const int32_t t = verticalScrollBar ? verticalScrollBar->state.thickness
                                      : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The lower limit of 1 keeps the mask's sides positive when the panel is narrower than a bar:
  // width 10 with thickness 16 would otherwise give -6.
  setMask(QRegion(0, 0, std::max(1, width - t), std::max(1, height - t)));
}

// Create makes both bars together, so testing one is enough. Calls before that do nothing.
void CModelTreeWindow::SyncScrollBars() {
  if (!verticalScrollBar) return;
  verticalScrollBar->Sync();
  horizontalScrollBar->Sync();
  verticalScrollBar->update();
  horizontalScrollBar->update();
}

// Registers the record in nodes_ before anyone else sees it, so each one is freed exactly once,
// whatever becomes of its item.
TreeNode* CModelTreeWindow::NewNode(TreeEntryKind kind, std::u16string_view name,
                                    std::u16string_view path) {
  auto* node = new TreeNode;
  nodes_.push_back(node);
  node->kind = static_cast<int32_t>(kind);
  node->name.Assign(name);
  node->path.Assign(path);
  return node;
}

QTreeWidgetItem* CModelTreeWindow::InsertItem(QTreeWidgetItem* parentItem, TreeNode* node) {
  // Either constructor also appends the new item to its parent, or to the tree's top level, so
  // items stand in the order the listing gave them.
  auto* item = parentItem ? new QTreeWidgetItem(parentItem)
                          : new QTreeWidgetItem(treeControl->window);
  item->setText(0, ToQString(node->name.View()));
  item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(node)));
  const bool folder = node->kind == static_cast<int32_t>(TreeEntryKind::kFolder);
  item->setIcon(0, icons_[folder ? kFolderIcon : kDefinitionIcon]);
  // A folder shows its expand button before its contents are known.
  item->setChildIndicatorPolicy(folder ? QTreeWidgetItem::ShowIndicator
                                       : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  return item;
}

// Works in two ways. On an unscanned node it inserts the folder's entries under `parentItem`,
// going down while depth lasts. On a scanned node it inserts nothing, and `parentItem` is then
// normally the folder's first child, from which ScanFolders walks on. Files that appear on disk
// after the first listing are therefore not added.
void CModelTreeWindow::Scan(TreeNode* node, QTreeWidgetItem* parentItem,
                            std::u16string folderPath, int32_t depth) {
  if (!node || !treeControl) return;
  if (!parentItem) {
    if (node->scanned) return;
    TreeNode* model = NewNode(TreeEntryKind::kFolder, u"model", u"model");
    folderPath += u"model";
    QTreeWidgetItem* item = InsertItem(nullptr, model);
    // From Create, depth 1 becomes 0 here: "./model" is listed and its sub-folders get items but
    // are not read. Their paths start with "./model/", although the "model" record itself has the
    // path "model".
    if (depth >= 0 && item) Scan(model, item, folderPath, depth - 1);
    return;
  }
  // A folder listed before has nothing to add unless the scan goes deeper.
  if (node->scanned && depth <= 0) return;
  bool walked = false;
  for (const TreeEntry& entry : ListTreeFolder(folderPath)) {
    const std::u16string path = folderPath + u"/" + entry.name;
    if (entry.kind == TreeEntryKind::kFolder) {
      if (!node->scanned) {
        TreeNode* child = NewNode(TreeEntryKind::kFolder, entry.name, path);
        QTreeWidgetItem* item = InsertItem(parentItem, child);
        // The fresh item has an unscanned record, so it is itself the parent for the next level.
        if (depth > 0) Scan(child, item, std::u16string(child->path.View()), depth - 1);
      } else if (depth > 0 && !walked) {
        // The folder was listed before: go deeper into the folders already in the tree. One walk
        // reaches everything a walk per sub-folder would.
        walked = true;
        ScanFolders(parentItem, depth - 1);
      }
    } else if (!node->scanned) {
      InsertItem(parentItem, NewNode(TreeEntryKind::kDefinition, entry.name, path));
    }
  }
  // Set only after the loop: the flag decides for every entry whether an item is made, so setting
  // it earlier would drop the rest of the first listing.
  node->scanned = true;
}

// Walks from `first` through its later siblings, not the earlier ones, and scans each folder among
// them.
void CModelTreeWindow::ScanFolders(QTreeWidgetItem* first, int32_t depth) {
  if (!first) return;
  // A top-level item has no parent item; the tree's invisible root offers the same child access
  // for it.
  QTreeWidgetItem* parent = first->parent() ? first->parent()
                                            : treeControl->window->invisibleRootItem();
  for (int i = parent->indexOfChild(first); i >= 0 && i < parent->childCount(); ++i) {
    QTreeWidgetItem* item = parent->child(i);
    TreeNode* node = NodeOf(item);
    if (!node || node->kind != static_cast<int32_t>(TreeEntryKind::kFolder)) continue;
    // Picks the argument for Scan's two ways: a folder with items passes its first child, so the
    // deeper walk starts among its children; one without items passes itself, so new entries land
    // under it.
    QTreeWidgetItem* start = item->childCount() > 0 ? item->child(0) : item;
    Scan(node, start, std::u16string(node->path.View()), depth);
  }
}

void CModelTreeWindow::ClickItem(QTreeWidgetItem* item) {
  TreeNode* node = NodeOf(item);
  if (!node) return;
  treeControl->window->setCurrentItem(item);
  // The scan comes before the kind test because ScanFolders skips definition records by itself.
  // everExpanded is left alone here; the expansion handler sets it.
  if (!item->isExpanded() && !node->everExpanded) ScanFolders(item, kClickScanDepth);
  if (node->kind != static_cast<int32_t>(TreeEntryKind::kDefinition)) return;
  LoadDefinitionFile(node->path.View());
}

void CModelTreeWindow::EnterItem(QTreeWidgetItem* item) {
  TreeNode* node = NodeOf(item);
  if (!node) return;
  if (node->kind == static_cast<int32_t>(TreeEntryKind::kDefinition)) {
    ClickItem(item);
  } else {
    // Opening lists the folder, as the expand button does.
    item->setExpanded(!item->isExpanded());
  }
}

void CModelTreeWindow::LoadDefinitionFile(std::u16string_view path) {
  if (clickSink_) clickSink_->OnDefinitionClicked(path);
}

void CModelTreeWindow::CreateFilter(int32_t thickness) {
  filter_ = new ModelTreeFilter(this, icons_[kFolderIcon], icons_[kDefinitionIcon]);
  filter_->Place(width, height, thickness);
  filter_->onLoad = [this](std::u16string_view path) { LoadDefinitionFile(path); };
  // Both bars are pointed at the tree now in view before they are synced, otherwise they would
  // show the hidden tree's position. On closing, the keyboard returns to the model tree so typing
  // reaches it again.
  filter_->onOpenChanged = [this](bool open) {
    QTreeWidget* shown = open ? filter_->Results() : treeControl->window;
    verticalScrollBar->SetTarget(shown->verticalScrollBar(), false,
                                 verticalScrollBar->state.thickness);
    horizontalScrollBar->SetTarget(shown->horizontalScrollBar(), true,
                                   horizontalScrollBar->state.thickness);
    SyncScrollBars();
    if (!open) treeControl->window->setFocus();
  };
  // Ctrl+F opens the filter from anywhere in the main window.
  auto* find = new QShortcut(QKeySequence::Find, this);
  find->setContext(Qt::WindowShortcut);
  QObject::connect(find, &QShortcut::activated, this, [this] { filter_->Open(QString()); });
}

// Needs Create first, since it uses the tree and the filter. The former tip is deleted before the
// new one watches the same two trees.
void CModelTreeWindow::SetThumbnails(ThumbnailRenderer* renderer) {
  delete hoverTip_;
  hoverTip_ = new TreeHoverTip(this, renderer, [this](QTreeWidget* tree, QTreeWidgetItem* item) {
    // Result items are not made by InsertItem, so NodeOf must not be used on them.
    if (tree == filter_->Results()) return ModelTreeFilter::PathOf(item);
    const TreeNode* node = NodeOf(item);
    if (!node || node->kind != static_cast<int32_t>(TreeEntryKind::kDefinition)) {
      return std::u16string();
    }
    return std::u16string(node->path.View());
  });
  hoverTip_->Watch(treeControl->window);
  hoverTip_->Watch(filter_->Results());
}

// Range changes are followed as well as values, because opening folders or adding items alters the
// range without necessarily moving the position.
void CModelTreeWindow::FollowScrolling(QTreeWidget* tree) {
  for (QScrollBar* native : {tree->verticalScrollBar(), tree->horizontalScrollBar()}) {
    QObject::connect(native, &QScrollBar::valueChanged, this, [this](int) { SyncScrollBars(); });
    QObject::connect(native, &QScrollBar::rangeChanged, this,
                     [this](int, int) { SyncScrollBars(); });
  }
  tree->viewport()->installEventFilter(this);
}

void CModelTreeWindow::paintEvent(QPaintEvent*) {}

bool CModelTreeWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    // The base filter returns false, so the wheel event still reaches the tree. The scrolling it
    // causes then syncs the bars again through valueChanged.
    const bool handled = QWidget::eventFilter(watched, event);
    SyncScrollBars();
    repaint();
    return handled;
  }
  return QWidget::eventFilter(watched, event);
}
