// CInfoWindow: the info pane, captioned "Info View". It shows the field view's editing mode
// with the keys and clicks that act in it, and in a box at its bottom the placement file a
// model placed now would go into, whether the picked list entry was placed as original or copy,
// and the position, scale and rotation of the model being edited, the values the mode changes
// highlighted. It reacts to no input.
//
// Threads: painting runs on the user-interface thread and reads a snapshot of the editing state
// taken under the view's lock. The frame thread asks for a repaint at the end of every frame
// with RepaintAndWait, which waits until the pane has painted - or until the stop flag is
// raised, so that the close sequence (which waits for the frame thread on the UI thread) can
// never wait for a frame that waits for it.
#pragma once

#include <QImage>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "app/context/PaneInterfaces.h"
#include "fieldview/editing/PlacementEditor.h"
#include "panels/logic/InfoPaneText.h"

class CInfoWindow : public QWidget, public InfoPaneInterface {
 public:
  // What the pane reads: the field view's editing state, the title bar height its fonts follow
  // and the screen's DPI scale.
  struct Links {
    PlacementSession* session = nullptr;
    int32_t titleBarHeight = 36;
    float dpiScale = 1.0f;
  };

  CInfoWindow();

  // Becomes a child of `parent` at the rectangle and shows itself.
  void Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height, Links links);

  // Frame thread: has the pane repainted on the user-interface thread and waits until it has,
  // or until `stop` is raised. False when it gave up because of `stop`.
  bool RepaintAndWait(const std::atomic<bool>& stop) override;

  QWidget* Window() override { return this; }
  void SetSize(int32_t width, int32_t height) override { resize(width, height); }

  // Draws the pane for `snapshot` into `image` (the pane's size); used by paintEvent.
  void PaintSnapshot(const InfoSnapshot& snapshot, QImage* image) const;
  // The snapshot of the field view's state now.
  InfoSnapshot TakeSnapshot() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Links links_;
  QImage backBuffer_;
  std::mutex paintedMutex_;
  std::condition_variable paintedSignal_;
  uint64_t paintCount_ = 0;  // repaint requests served, under paintedMutex_
};
