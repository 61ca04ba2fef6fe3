// The model tree's filter; see ModelTreeFilter.h.
#include "panels/ModelTreeFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "panels/TreeView.h"
#include "platform/qt/QtGlue.h"

namespace {

constexpr int kLineHeight = 24;
// Only definition rows carry a path under this role. Folders and notes have none, and an empty
// path is how the rest of the code tells them apart.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr double kLineFontPoints = 10.5;

const char* const kLineStyle =
    "QLineEdit { background-color: rgb(120, 100, 100); color: rgb(250, 230, 230);"
    " border: 1px solid rgb(200, 180, 180); padding: 0px 4px; }";

std::u16string FromQString(const QString& text) {
  // The length is passed along, so the copy does not depend on a terminator and keeps embedded
  // nulls.
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
}

// A row that only tells something (searching, no match): neither selectable nor loadable.
void AddNote(TreeView* tree, const QString& text) {
  auto* note = new QTreeWidgetItem(tree);
  note->setText(0, text);
  note->setFlags(Qt::ItemIsEnabled);
}

}  // namespace

ModelTreeFilter::ModelTreeFilter(QWidget* panel, const QIcon& folderIcon,
                                 const QIcon& definitionIcon)
    : QObject(panel), panel_(panel), folderIcon_(folderIcon), definitionIcon_(definitionIcon) {
  // The panel is the parent of both widgets and deletes them. They stay hidden until Open.
  results_ = new TreeView(panel);
  results_->hide();
  line_ = new QLineEdit(panel);
  line_->setStyleSheet(QString::fromLatin1(kLineStyle));
  line_->setFont(ToolFont(kLineFontPoints));
  line_->setPlaceholderText(QStringLiteral("Filter"));
  line_->hide();
  line_->installEventFilter(this);
  results_->installEventFilter(this);
  // Each edit of the text rebuilds the results; code that clears the line blocks its signals to
  // avoid that.
  QObject::connect(line_, &QLineEdit::textChanged, this, [this](const QString&) { Refill(); });
  QObject::connect(results_, &QTreeWidget::itemClicked, this,
                   [this](QTreeWidgetItem* item, int) { LoadItem(item); });
  results_->onEnter = [this](QTreeWidgetItem* item) { LoadItem(item); };
  // Typing in the result tree goes on in the line.
  results_->onTyped = [this](const QString& text) {
    line_->setFocus();
    line_->insert(text);
  };
}

// The thread uses this object's members, so it must end first; destroying a std::thread that is
// still joinable would also end the program.
ModelTreeFilter::~ModelTreeFilter() { StopListing(); }

std::u16string ModelTreeFilter::PathOf(const QTreeWidgetItem* item) {
  return item ? FromQString(item->data(0, kPathRole).toString()) : std::u16string();
}

void ModelTreeFilter::Place(int width, int height, int barThickness) {
  line_->setGeometry(0, 0, std::max(1, width - barThickness), kLineHeight);
  results_->setGeometry(0, kLineHeight, width, std::max(1, height - kLineHeight));
  results_->ReserveBarStrips(barThickness);
}

void ModelTreeFilter::Open(const QString& typed) {
  if (!open_) {
    open_ = true;
    // open_ is already true here, so an unblocked clear would refill from the previous listing
    // before StartListing marks it as outdated.
    line_->blockSignals(true);
    line_->clear();
    line_->blockSignals(false);
    StartListing();
    line_->show();
    line_->raise();
    results_->show();
    results_->raise();
    if (onOpenChanged) onOpenChanged(true);
  }
  line_->setFocus();
  if (typed.isEmpty()) {
    // With everything selected, the next key replaces the old text.
    line_->selectAll();
  } else {
    line_->insert(typed);
  }
  // Selecting text emits no textChanged, so without this call an opening with no typed text would
  // not show the searching note.
  Refill();
}

void ModelTreeFilter::Close() {
  if (!open_) return;
  // Cleared before anything else, so a listing result still queued is ignored when it arrives.
  open_ = false;
  StopListing();
  line_->hide();
  results_->hide();
  results_->clear();
  line_->blockSignals(true);
  line_->clear();
  line_->blockSignals(false);
  if (onOpenChanged) onOpenChanged(false);
}

void ModelTreeFilter::StartListing() {
  // The old thread must be joined before the cancel flag is lowered, or it could miss the request;
  // assigning over a joinable std::thread would end the program.
  StopListing();
  listed_ = false;
  cancel_.store(false, std::memory_order_release);
  // Joining does not withdraw a result already queued. If listing 1 has posted and the filter is
  // closed and reopened as listing 2, open_ is true again and only the number tells the late
  // result apart.
  const uint64_t generation = ++generation_;
  listingThread_ = std::thread([this, generation] {
    std::vector<IndexedDefinition> found = IndexDefinitions(u"./model", &cancel_);
    // A cancelled search may have stopped halfway, so its list is not handed on.
    if (cancel_.load(std::memory_order_acquire)) return;
    // Handed to the UI thread; dropped by Qt when the filter is gone by then, and ignored there
    // when a newer listing has started since.
    QMetaObject::invokeMethod(
        this,
        [this, generation, found = std::move(found)]() mutable {
          if (generation != generation_ || !open_) return;
          // Written on the user-interface thread, where Refill reads it, so the index needs no
          // lock.
          index_ = std::move(found);
          listed_ = true;
          Refill();
        },
        Qt::QueuedConnection);
  });
}

void ModelTreeFilter::StopListing() {
  // Raised before the join, which blocks the caller until the search returns. Calling this again,
  // or with no thread started, is harmless because joinable() is then false.
  cancel_.store(true, std::memory_order_release);
  if (listingThread_.joinable()) listingThread_.join();
}

QTreeWidgetItem* ModelTreeFilter::FolderItem(const std::vector<std::u16string>& folders,
                                             size_t count) {
  // Walks (and makes where missing) "model" and the folders down to `count` of them.
  QTreeWidgetItem* item = results_->topLevelItem(0);
  if (!item) {
    item = new QTreeWidgetItem(results_);
    item->setText(0, QStringLiteral("model"));
    item->setIcon(0, folderIcon_);
  }
  for (size_t level = 0; level < count; ++level) {
    const QString name = ToQString(folders[level]);
    QTreeWidgetItem* last = item->childCount() > 0 ? item->child(item->childCount() - 1) : nullptr;
    // Results come in tree order, so a folder already made is the last child.
    if (last && last->text(0) == name && PathOf(last).empty()) {
      item = last;
      continue;
    }
    auto* folder = new QTreeWidgetItem(item);
    folder->setText(0, name);
    folder->setIcon(0, folderIcon_);
    item = folder;
  }
  return item;
}

void ModelTreeFilter::Refill() {
  if (!open_) return;
  // Holds back painting while rows are removed and added; both branches reach the line that turns
  // it on again.
  results_->setUpdatesEnabled(false);
  results_->clear();
  if (!listed_) {
    AddNote(results_, QStringLiteral("Searching..."));
  } else {
    const std::u16string text = FromQString(line_->text());
    const std::vector<size_t> matches = FilterDefinitions(index_, text);
    for (size_t i : matches) {
      const IndexedDefinition& d = index_[i];
      // Folders are made only on the way to a match, so those without one do not appear.
      QTreeWidgetItem* parent = FolderItem(d.folders, d.folders.size());
      auto* item = new QTreeWidgetItem(parent);
      item->setText(0, ToQString(d.name));
      item->setIcon(0, definitionIcon_);
      item->setData(0, kPathRole, ToQString(d.path));
    }
    if (matches.empty()) AddNote(results_, QStringLiteral("No definition file matches"));
    results_->expandAll();
    // Clearing left no current row, so this marks the first definition and Enter can load it at
    // once. It must follow expandAll, because the walk visits only rows in open folders.
    MoveHighlight(true);
  }
  results_->setUpdatesEnabled(true);
}

// Moves to the next row that has a path, passing over folders. In the rows model, a, x, b, y with
// x and y as definitions, down from x lands on y, and down from y changes nothing.
void ModelTreeFilter::MoveHighlight(bool down) {
  QTreeWidgetItem* item = results_->currentItem();
  if (!item) {
    item = results_->topLevelItem(0);
    if (item && !PathOf(item).empty()) {
      results_->setCurrentItem(item);
      return;
    }
  }
  for (QTreeWidgetItem* next = item; next;) {
    next = down ? results_->itemBelow(next) : results_->itemAbove(next);
    if (next && !PathOf(next).empty()) {
      results_->setCurrentItem(next);
      results_->scrollToItem(next);
      return;
    }
  }
}

void ModelTreeFilter::LoadItem(QTreeWidgetItem* item) {
  // A null item, as when Enter is pressed with no current row, gives an empty path. The path is a
  // copy, so it outlives the row if the callback closes the filter.
  const std::u16string path = PathOf(item);
  if (path.empty()) return;
  results_->setCurrentItem(item);
  if (onLoad) onLoad(path);
}

// Returning true keeps the key from the widget. Escape works in both widgets; arrows and Enter are
// taken only from the line, and in the tree they go on to the tree's own handling.
bool ModelTreeFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  switch (key->key()) {
    case Qt::Key_Escape:
      Close();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (watched != line_) break;
      MoveHighlight(key->key() == Qt::Key_Down);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (watched != line_) break;
      LoadItem(results_->currentItem());
      return true;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
