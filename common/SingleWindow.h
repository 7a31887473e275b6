#pragma once
// The one instance of a window: made on first use, shown and hidden for the
// rest of the run, and destroyed just before the application object is.
//
//   DCEWindow &DCEWindow::instance() { return singleWindow<DCEWindow>(); }

#include <QCoreApplication>

template <typename W> W &singleWindow() {
  static W *window = nullptr;
  if (!window) {
    window = new W;
    qAddPostRoutine([] {
      delete window;
      window = nullptr;
    });
  }
  return *window;
}
