// CModelListWindow: the placement list, captioned "Put Model List" with its page counter. One
// numbered row per model placed since the last export, a page at a time (the wheel turns the
// pages); a click picks the row under it, which puts the field view into adjusting that model.
// WriteFiles is the export of the write-file button.
//
// Threads: everything runs on the user-interface thread. The records and the picked row live
// in the field view's editing state and are read through the PlacementSession under its lock;
// the frame thread asks for repaints through RequestRepaint (queued, never waiting).
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

#include "app/context/PaneInterfaces.h"
#include "fieldview/editing/PlacementEditor.h"
#include "panels/logic/PlacementExport.h"

class CModelListWindow : public QWidget, public PlacementListInterface {
 public:
  // How the panel reaches the rest of the tool: the field view's placement state, the main
  // window's repaint (its caption shows the page counter) and the message shown when an export
  // could not write everything.
  struct Links {
    PlacementSession* session = nullptr;
    std::function<void()> repaintMainWindow;
    std::function<void(const QString& text)> reportExportProblems;  // default: a message box
    float dpiScale = 1.0f;
    std::u16string gridRoot = u"./gridfile";
  };

  CModelListWindow();

  // Becomes a child of `parent` at the rectangle (rows of 22 pixels) and shows itself.
  void Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height, Links links);

  // Picks row n (cut to the record count); the page follows it. False when no record stands there.
  bool SelectRow(int32_t n);
  // The export: appends every listed model to the placement grid files, removes the records
  // whose lines were all written (their models are released by the frame thread), asks the
  // field view to read the placement files again and tells the user which files failed.
  bool WriteFiles() override;

  // Repaints from any thread (queued to the user-interface thread).
  void RequestRepaint();

  QWidget* Window() override { return this; }
  void SetHeight(int32_t height) override;
  int32_t SelectedRow() const override;
  int32_t CurrentPage() const override { return page_; }
  int32_t LastPage() const override { return lastPage_; }
  int32_t RowsPerPage() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int32_t RecordCount() const;
  void RepaintMainWindow();

  Links links_;
  int32_t rowHeight_ = 22;
  int32_t page_ = 0;
  int32_t lastPage_ = 0;
  int32_t lastPaintedSelection_ = 0;
  bool mouseDown_ = false;
  QPoint mouseDownPos_;
  int wheelRemainder_ = 0;
  QImage backBuffer_;
};
