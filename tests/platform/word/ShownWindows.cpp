#include "tests/platform/word/ShownWindows.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <sys/types.h>
#include <unistd.h>

// Last: the X11 headers define macros that clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

namespace wordtest {

namespace {

// The parent of process `pid`, or 0 when it is gone.
pid_t parentOf(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly))
    return 0;
  // "pid (name) state ppid ...": the name may hold blanks and parentheses.
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  if (close < 0)
    return 0;
  const QList<QByteArray> fields = line.mid(close + 2).split(' ');
  return fields.size() > 1 ? pid_t(fields[1].toLongLong()) : 0;
}

// Whether `pid` is this program or one it started, however deep.
bool isOurs(pid_t pid) {
  const pid_t self = ::getpid();
  for (int depth = 0; pid > 1 && depth < 64; ++depth) {
    if (pid == self)
      return true;
    pid = parentOf(pid);
  }
  return false;
}

// The process of the program that made window `w`: the X server's own word
// where it can say it (the X-Resource extension), else what the window says
// of itself (_NET_WM_PID); 0 when neither tells.
pid_t ownerOf(Display *d, Window w, bool askServer) {
  if (askServer) {
    XResClientIdSpec spec{w, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue *ids = nullptr;
    pid_t pid = 0;
    if (XResQueryClientIds(d, 1, &spec, &count, &ids) == Success) {
      for (long i = 0; i < count && pid <= 0; ++i)
        pid = XResGetClientPid(&ids[i]);
      XResClientIdsDestroy(count, ids);
    }
    if (pid > 0)
      return pid;
  }
  const Atom wmPid = XInternAtom(d, "_NET_WM_PID", True);
  if (wmPid == None)
    return 0;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char *data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(d, w, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
      data) {
    if (format == 32 && items == 1)
      pid = pid_t(*reinterpret_cast<unsigned long *>(data));
    XFree(data);
  }
  return pid;
}

bool serverNamesOwners(Display *d) {
  int event = 0, error = 0, major = 0, minor = 0;
  return XResQueryExtension(d, &event, &error) && XResQueryVersion(d, &major, &minor) &&
         (major > 1 || (major == 1 && minor >= 2));
}

struct Looker {
  Display *display;
  bool everyone;
  bool askServer;

  // The windows shown under `w` (`w` itself too, unless it is the root).
  void collectShown(Window w, QStringList &titles) const {
    XWindowAttributes a{};
    if (w != DefaultRootWindow(display) && XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable &&
        a.c_class == InputOutput && (everyone || isOurs(ownerOf(display, w, askServer)))) {
      XTextProperty p{};
      QString title = QStringLiteral("(untitled)");
      if (XGetWMName(display, w, &p) && p.value) {
        title = QString::fromUtf8(reinterpret_cast<const char *>(p.value), int(p.nitems));
        XFree(p.value);
      }
      if (!titles.contains(title))
        titles << title;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &n)) {
      for (unsigned int i = 0; i < n; ++i)
        collectShown(children[i], titles);
      if (children)
        XFree(children);
    }
  }
};

// A window that goes while it is looked at is no fault of the test's.
int ignoreErrors(Display *, XErrorEvent *) { return 0; }

} // namespace

QStringList shownWindowTitles(bool everyone) {
  Display *display = XOpenDisplay(nullptr);
  if (!display)
    return {};
  XSetErrorHandler(ignoreErrors);
  QStringList titles;
  Looker{display, everyone, serverNamesOwners(display)}.collectShown(DefaultRootWindow(display), titles);
  XCloseDisplay(display);
  return titles;
}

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
    XSetErrorHandler(ignoreErrors);
    const Looker looker{display, false, serverNamesOwners(display)};
    while (!impl->done) {
      QStringList seen;
      looker.collectShown(DefaultRootWindow(display), seen);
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

QStringList ShownWindowsWatch::seen() const {
  const std::lock_guard<std::mutex> hold(d_->lock);
  return d_->titles;
}

QStringList ShownWindowsWatch::stop() {
  d_->done = true;
  if (d_->watcher.joinable())
    d_->watcher.join();
  const std::lock_guard<std::mutex> hold(d_->lock);
  return d_->titles;
}

} // namespace wordtest
