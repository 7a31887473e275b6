#include "tests/platform/word/ShownWindows.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// Last: the X11 headers define macros that clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace wordtest {

namespace {

// The windows shown under `w` (`w` itself too, unless it is the root).
void collectShown(Display *d, Window w, QStringList &titles) {
  XWindowAttributes a{};
  if (w != DefaultRootWindow(d) && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable &&
      a.c_class == InputOutput) {
    XTextProperty p{};
    QString title = QStringLiteral("(untitled)");
    if (XGetWMName(d, w, &p) && p.value) {
      title = QString::fromUtf8(reinterpret_cast<const char *>(p.value), int(p.nitems));
      XFree(p.value);
    }
    if (!titles.contains(title))
      titles << title;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n; ++i)
      collectShown(d, children[i], titles);
    if (children)
      XFree(children);
  }
}

} // namespace

struct ShownWindowsWatch::Impl {
  std::atomic<bool> done{false};
  std::mutex lock;
  QStringList titles;
  std::thread watcher;
};

ShownWindowsWatch::ShownWindowsWatch() : d_(new Impl) {
  d_->watcher = std::thread([impl = d_.get()] {
    Display *display = XOpenDisplay(nullptr);
    if (!display)
      return;
    while (!impl->done) {
      QStringList seen;
      collectShown(display, DefaultRootWindow(display), seen);
      {
        const std::lock_guard<std::mutex> hold(impl->lock);
        for (const QString &t : seen)
          if (!impl->titles.contains(t))
            impl->titles << t;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(display);
  });
}

ShownWindowsWatch::~ShownWindowsWatch() { stop(); }

QStringList ShownWindowsWatch::stop() {
  d_->done = true;
  if (d_->watcher.joinable())
    d_->watcher.join();
  const std::lock_guard<std::mutex> hold(d_->lock);
  return d_->titles;
}

} // namespace wordtest
