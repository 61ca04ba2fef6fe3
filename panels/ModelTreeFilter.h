// ModelTreeFilter: the model tree's one-line filter. Opened over the tree's top edge, it lists
// the whole "model" folder on a worker thread and shows, in a tree of its own laid over the
// model tree, only the definition files whose names contain the text (ignoring case and
// full/half width), with their folders open. The model tree itself stays as it was (lazy, its
// folders open or closed) and is shown again when the filter closes.
//
// Keys in the filter line: Up / Down move the highlight over the matching files, Enter loads
// the highlighted one, Escape closes the filter. Threads: the listing runs on its own thread and
// hands its result to the UI thread through a queued call, which only the last listing started
// may apply; a newer listing or the filter's end cancels it (release / acquire on the cancel
// flag) and waits for it.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "panels/logic/DefinitionIndex.h"

class QLineEdit;
class QTreeWidgetItem;
class QWidget;
class TreeView;

class ModelTreeFilter : public QObject {
 public:
  // The line and the result tree become (hidden) children of `panel`; `folderIcon` and
  // `definitionIcon` are the model tree's icons.
  ModelTreeFilter(QWidget* panel, const QIcon& folderIcon, const QIcon& definitionIcon);
  ~ModelTreeFilter() override;

  // Shows the filter with `typed` appended to its text, gives it the focus and lists the
  // "model" folder afresh (files added since are found).
  void Open(const QString& typed);
  // Hides the filter and clears its text; the model tree is shown again.
  void Close();
  bool IsOpen() const { return open_; }
  // Whether a listing is still running.
  bool Listing() const { return listingThread_.joinable() && !listed_; }

  // Places the line along the top edge and the result tree below it, in a panel of that size.
  void Place(int width, int height, int barThickness);

  QLineEdit* Line() const { return line_; }
  TreeView* Results() const { return results_; }
  // The path of a result item's definition file; empty for a folder or a note.
  static std::u16string PathOf(const QTreeWidgetItem* item);

  // Loads a definition (Enter or a click on a result).
  std::function<void(std::u16string_view path)> onLoad;
  // The filter opened or closed (the owner points its scroll bars at the tree in view).
  std::function<void(bool open)> onOpenChanged;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StartListing();
  void StopListing();
  void Refill();
  void MoveHighlight(bool down);
  void LoadItem(QTreeWidgetItem* item);
  QTreeWidgetItem* FolderItem(const std::vector<std::u16string>& folders, size_t count);

  QWidget* panel_;
  QIcon folderIcon_, definitionIcon_;
  QLineEdit* line_ = nullptr;
  TreeView* results_ = nullptr;
  bool open_ = false;

  std::thread listingThread_;
  std::atomic<bool> cancel_{false};
  bool listed_ = false;       // UI thread: the last listing has handed its result over
  uint64_t generation_ = 0;  // UI thread: the number of the last listing started
  std::vector<IndexedDefinition> index_;
};
