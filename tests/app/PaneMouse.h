// Mouse events sent straight to a pane, as the window system would deliver them: a move to a
// point, and a press and release of one button at a point (client coordinates).
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

inline void SendMouseMove(QWidget* pane, QPoint at) {
  QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(pane->mapToGlobal(at)), Qt::NoButton,
                    Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &event);
}

inline void SendClick(QWidget* pane, QPoint at, Qt::MouseButton button) {
  const QPointF local(at);
  const QPointF global(pane->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
  QApplication::sendEvent(pane, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(pane, &release);
}
