// CMainWindow: the frameless main window the tool draws itself. It runs the layout pass of every
// pane and control (restored or maximised), paints the title bar with the live frame rate, the
// pane frames, captions and labels and the outline into its back buffer, follows title-bar drags
// and carries the shell's actions: the close sequence, minimise and maximise/restore.
#pragma once

#include <QTimer>
#include <QWidget>

#include "app/context/AppContext.h"

enum class SizeType { kRestored, kMaximized, kMinimized };

class CMainWindow : public QWidget, public AppShell {
 public:
  explicit CMainWindow(AppContext* context);

  // The layout pass for a size message of `type`.
  void LayoutPass(SizeType type);
  // Paints the whole window into the back buffer (what every paint copies to the screen).
  void PaintBackBuffer();

  // The close sequence: raises the stop flags of the field view and the preview, joins their
  // threads, stops the title timer and ends the message loop with exit status 1. Runs once.
  void Close() override;
  void Minimize() override;
  void ToggleMaximize() override;
  bool Closing() const { return closing_; }

  // Starts the one-second repaint that refreshes the frame rate in the title.
  void StartTitleTimer();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // A back buffer at least as large as the drawing area (a window sized from outside may grow
  // past the screen).
  void EnsureBackBuffer(int width, int height);
  // Sizes and moves from outside the layout pass: checked once the event loop is idle.
  void ScheduleOutsideGeometryCheck();
  void AdoptOutsideGeometry();

  AppContext* app_;
  QTimer titleTimer_;
  bool inLayout_ = false;
  bool shownOnce_ = false;
  bool closing_ = false;
  bool wasMinimized_ = false;
  bool geometryCheckPending_ = false;
};
