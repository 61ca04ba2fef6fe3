// CScrollBar: the owner-drawn scroll bar that stands in for another widget's hidden native bar.
// It mirrors the target's range, page and position, draws a flat track with a thumb and scrolls
// the target by setting its position; the hit test, steps and drag arithmetic live in
// controls/logic.
#pragma once

#include <QWidget>

#include "controls/logic/ControlLogic.h"

class QScrollBar;

class CScrollBar : public QWidget {
 public:
  CScrollBar();
  // Becomes a child of `parent` at the rectangle (the view size is the rectangle's) and shows.
  void Create(QWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height);
  // The hidden native bar whose state the bar mirrors and sets.
  void SetTarget(QScrollBar* target, bool horizontal, int32_t thickness);
  // Copies the target's range, page and position in (and the thumb length from them).
  void Sync();
  // The target's state in the platform's terms (positions minimum .. maximum − page + 1).
  ScrollInfo TargetInfo() const;
  void SetViewSize(int32_t viewWidth, int32_t viewHeight);

  ScrollBarState state;
  int32_t x = 0, y = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Send(uint16_t position);
  QScrollBar* target_ = nullptr;
};
