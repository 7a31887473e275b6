#include "common/CentreOnScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QPoint centredPosition(const QRect &screen, QSize window) {
  // Both halves are taken before the subtraction.
  const int left = screen.width() / 2 - window.width() / 2;
  const int top = screen.height() / 2 - window.height() / 2;
  return screen.topLeft() + QPoint(left, top);
}

void CentreOnScreen(QWidget *window) {
  if (!window)
    return;
  QScreen *screen = window->screen();
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  if (!screen)
    return;
  // Before the first show the window system has not added a frame yet, and
  // the frame geometry is the client geometry.
  const QSize outer = window->frameGeometry().size();
  window->move(centredPosition(screen->geometry(), outer));
}
