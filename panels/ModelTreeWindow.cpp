// The model tree panel; see ModelTreeWindow.h. Folders are listed once: a TreeNode's `scanned`
// flips when its folder has been read, and items are never removed.
#include "panels/ModelTreeWindow.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QRegion>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include "panels/ModelViewerWindow.h"
#include "panels/logic/TreeListing.h"
#include "platform/qt/QtGlue.h"

namespace {

constexpr int32_t kItemHeight = 24;
constexpr int32_t kIconSize = 24;
constexpr int32_t kFolderIcon = 0;
constexpr int32_t kDefinitionIcon = 1;
constexpr int32_t kClickScanDepth = 3;

const char* const kTreeStyle =
    "QTreeWidget { background-color: rgb(90, 70, 70); color: rgb(200, 180, 180);"
    " border: none; outline: 0; }"
    "QTreeWidget::item { height: 24px; color: rgb(200, 180, 180);"
    " background-color: rgb(100, 80, 80); }"
    "QTreeWidget::item:selected { color: rgb(250, 230, 230);"
    " background-color: rgb(150, 130, 130); }";

QIcon MakeIcon(std::u16string_view path) {
  const QImage picture = LoadPicture(path);
  QImage cell(kIconSize, kIconSize, QImage::Format_RGB32);  // 24-bit colour, as the tree shows it
  cell.fill(Qt::black);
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

}  // namespace

CModelTreeWindow::CModelTreeWindow() { setAttribute(Qt::WA_OpaquePaintEvent); }

CModelTreeWindow::~CModelTreeWindow() {
  for (TreeNode* node : nodes_) delete node;
  delete treeControl;
  // The two bars are children of the main window, which deletes them.
}

TreeNode* CModelTreeWindow::NodeOf(const QTreeWidgetItem* item) {
  if (!item) return nullptr;
  return reinterpret_cast<TreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
}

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
  auto* tree = new QTreeWidget(this);
  tree->setWindowTitle(QStringLiteral("tree Window"));
  treeControl->window = tree;
  treeControl->itemHeight = kItemHeight;
  tree->setGeometry(0, 0, width, height);
  tree->setColumnCount(1);
  tree->setHeaderHidden(true);
  tree->header()->setStretchLastSection(false);
  tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tree->setRootIsDecorated(true);
  tree->setUniformRowHeights(true);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setFrameShape(QFrame::NoFrame);

  treeControl->root = new TreeNode;
  nodes_.push_back(treeControl->root);

  tree->setStyleSheet(QString::fromLatin1(kTreeStyle));
  tree->setFont(TreeFont());
  tree->setIconSize(QSize(kIconSize, kIconSize));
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

  QObject::connect(tree, &QTreeWidget::itemClicked, this,
                   [this](QTreeWidgetItem* item, int) { ClickItem(item); });
  QObject::connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // Expanding by the button lists the folder as a click on it would.
    TreeNode* node = NodeOf(item);
    if (node && !node->everExpanded) ScanFolders(item, kClickScanDepth);
    if (node) node->everExpanded = true;
  });

  const int32_t thickness = tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  verticalScrollBar = new CScrollBar;
  horizontalScrollBar = new CScrollBar;
  verticalScrollBar->SetTarget(tree->verticalScrollBar(), false, thickness);
  horizontalScrollBar->SetTarget(tree->horizontalScrollBar(), true, thickness);
  for (QScrollBar* native : {tree->verticalScrollBar(), tree->horizontalScrollBar()}) {
    QObject::connect(native, &QScrollBar::valueChanged, this, [this](int) { SyncScrollBars(); });
    QObject::connect(native, &QScrollBar::rangeChanged, this,
                     [this](int, int) { SyncScrollBars(); });
  }
  tree->viewport()->installEventFilter(this);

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
  if (!treeControl) return;
  verticalScrollBar->SetViewSize(width, height);
  horizontalScrollBar->SetViewSize(width, height);
  SyncScrollBars();
  setGeometry(x, y, width, height);
  treeControl->window->setGeometry(0, 0, width, height);
  PlaceBars();
  ApplyClip();
  show();
}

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
  setMask(QRegion(0, 0, std::max(1, width - t), std::max(1, height - t)));
}

void CModelTreeWindow::SyncScrollBars() {
  if (!verticalScrollBar) return;
  verticalScrollBar->Sync();
  horizontalScrollBar->Sync();
  verticalScrollBar->update();
  horizontalScrollBar->update();
}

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

void CModelTreeWindow::Scan(TreeNode* node, QTreeWidgetItem* parentItem,
                            std::u16string folderPath, int32_t depth) {
  if (!node || !treeControl) return;
  if (!parentItem) {
    if (node->scanned) return;
    TreeNode* model = NewNode(TreeEntryKind::kFolder, u"model", u"model");
    folderPath += u"model";
    QTreeWidgetItem* item = InsertItem(nullptr, model);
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
  node->scanned = true;
}

void CModelTreeWindow::ScanFolders(QTreeWidgetItem* first, int32_t depth) {
  if (!first) return;
  QTreeWidgetItem* parent = first->parent() ? first->parent()
                                            : treeControl->window->invisibleRootItem();
  for (int i = parent->indexOfChild(first); i >= 0 && i < parent->childCount(); ++i) {
    QTreeWidgetItem* item = parent->child(i);
    TreeNode* node = NodeOf(item);
    if (!node || node->kind != static_cast<int32_t>(TreeEntryKind::kFolder)) continue;
    QTreeWidgetItem* start = item->childCount() > 0 ? item->child(0) : item;
    Scan(node, start, std::u16string(node->path.View()), depth);
  }
}

void CModelTreeWindow::ClickItem(QTreeWidgetItem* item) {
  TreeNode* node = NodeOf(item);
  if (!node) return;
  treeControl->window->setCurrentItem(item);
  if (!item->isExpanded() && !node->everExpanded) ScanFolders(item, kClickScanDepth);
  if (node->kind != static_cast<int32_t>(TreeEntryKind::kDefinition)) return;
  if (clickSink_) clickSink_->OnDefinitionClicked(node->path.View());
}

void CModelTreeWindow::paintEvent(QPaintEvent*) {}

bool CModelTreeWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    const bool handled = QWidget::eventFilter(watched, event);
    SyncScrollBars();
    repaint();
    return handled;
  }
  return QWidget::eventFilter(watched, event);
}
