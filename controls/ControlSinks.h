// What the buttons act on, handed to each button when it is constructed: the main window's
// actions for the title buttons, the field view's placement actions and the placement list's
// selection for the list buttons. The shell and the panes implement these; nothing here includes
// Qt.
#pragma once

#include <cstdint>

// The main window's actions, called by the title buttons.
class WindowActions {
 public:
  virtual ~WindowActions() = default;
  // The close sequence: stops and joins every worker thread, then ends the message loop with
  // exit status 1. Runs once; later calls do nothing.
  virtual void Close() = 0;
  virtual void Minimize() = 0;
  // Maximised when not, restored when maximised; flips `maximized`.
  virtual void ToggleMaximize() = 0;
};

// The field view's placement actions, called by the write-file, copy and delete buttons.
class PlacementActions {
 public:
  virtual ~PlacementActions() = default;
  // Flips place-as-copy; returns the new setting (0 original, 1 copy).
  virtual int32_t TogglePlaceAsCopy() = 0;
  // Requests removal of the placed model in list row `row` (1-based). False when a removal is
  // still pending or the row names no placed model.
  virtual bool RequestRemoval(int32_t row) = 0;
  // Writes the placement list to the placement grid files.
  virtual bool WritePlacementFiles() = 0;
};

// The placement list's selection, read by the delete button.
class RowSelection {
 public:
  virtual ~RowSelection() = default;
  // The selected row, 1-based; 0 when none.
  virtual int32_t SelectedRow() const = 0;
};
