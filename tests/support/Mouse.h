#pragma once
// Mouse input through the window system's path, so that presses, implicit
// grabs, double clicks and moves reach the widgets as a person's would.
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "common/ImageButton.h"

struct Mouse {
  static QWindow *handle(QWidget *w) { return w->window()->windowHandle(); }
  static QPoint at(QWidget *w, QPoint local) { return w->mapTo(w->window(), local); }
  static void press(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(handle(w), b, {}, at(w, p));
  }
  static void release(QWidget *w, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(handle(w), b, {}, at(w, p));
  }
  static void move(QWidget *w, QPoint p) { QTest::mouseMove(handle(w), at(w, p)); }
  static void doubleClick(QWidget *w, QPoint p) { QTest::mouseDClick(handle(w), Qt::LeftButton, {}, at(w, p)); }

  // A press and release on an image button's pictures, clear of its caption.
  static void click(ImageButton *b, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint p = b->pictureRect().topLeft() + QPoint(3, 1);
    press(b, p, button);
    release(b, p, button);
  }
  // A move onto an image button's normal picture.
  static void hover(ImageButton *b) { move(b, b->pictureRect().topLeft() + QPoint(3, 1)); }
};
