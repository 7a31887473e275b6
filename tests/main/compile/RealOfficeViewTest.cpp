// View Product against the real office on an X display: the saved manual is
// shown in an office window titled with its file name. Runs where a display
// is given (ctest runs it once more under xvfb-run); a screenshot of the
// display is kept beside the build (TOVU_VIEW_SHOT).
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <QCoreApplication>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <unistd.h>

#include "main/compile/DCEModule.h"
#include "main/compile/DCEWindow.h"
#include "main/compile/OfficeDriver.h"
#include "main/shell/MainWindow.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/registry/Import.h"
#include "platform/word/Word.h"
#include "tests/platform/word/ShownWindows.h"
#include "tests/support/TestOffice.h"
#include "tests/support/TempRegistry.h"

// Last: the X11 headers define macros that clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// The titles of every window on the display that is shown.
QStringList shownTitles(Display *d, Window w) {
  QStringList titles;
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
    XTextProperty p{};
    if (XGetWMName(d, w, &p) && p.value) {
      titles << QString::fromUtf8(reinterpret_cast<const char *>(p.value), int(p.nitems));
      XFree(p.value);
    }
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n; ++i)
      titles << shownTitles(d, children[i]);
    if (children)
      XFree(children);
  }
  return titles;
}

QImage screenshot(Display *d) {
  const Window root = DefaultRootWindow(d);
  XWindowAttributes a{};
  XGetWindowAttributes(d, root, &a);
  XImage *x = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!x)
    return {};
  QImage image(a.width, a.height, QImage::Format_RGB32);
  for (int y = 0; y < a.height; ++y)
    for (int px = 0; px < a.width; ++px)
      image.setPixel(px, y, XGetPixel(x, px, y) | 0xff000000);
  XDestroyImage(x);
  return image;
}

bool officeCanShowWindows() {
  return QFileInfo::exists(QStringLiteral(TOVU_OFFICE_PROGRAM_DIR "/libvclplug_genlo.so"));
}

// Skips a test that needs an office that can show windows on a display.
#define REQUIRE_OFFICE_ON_DISPLAY()                                                                      \
  do {                                                                                                   \
    if (word::OfficeOptions::findProgram().isEmpty())                                                    \
      GTEST_SKIP() << "LibreOffice (soffice) is not installed";                                          \
    if (qEnvironmentVariableIsEmpty("DISPLAY"))                                                          \
      GTEST_SKIP() << "no X display (ctest runs this test again under xvfb-run)";                        \
    if (!officeCanShowWindows())                                                                         \
      GTEST_SKIP() << "the installed office has no X11 interface (Debian: libreoffice-writer)";          \
  } while (false)

// A Build of the demo's first two topics on the display, its office
// invisible while it compiles, on a profile of its own; the display, the
// compile's office and the program's ending are given back at the end.
struct DemoBuildOnDisplay {
  Display *display = XOpenDisplay(nullptr);
  TempRegistry store;
  dialogs::Script script;
  QTemporaryDir profile, out;
  word::OfficeOptions options;
  std::unique_ptr<MainWindow> w;

  ~DemoBuildOnDisplay() {
    DCEModule::setDriverFactory(nullptr);
    MainWindow::setProgramEnder(nullptr);
    if (display)
      XCloseDisplay(display);
  }

  // Builds the manual `manual` (in `out`), its office's options named `name`.
  void build(const QString &name, const QString &manual) {
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(reg::importSettingsFile(QStringLiteral(TOVU_BIN_DIR "/../demo/demo.gvs")).ok);
    options = testOptions(name, profile.path());
    options.display = word::OfficeOptions::Display::Invisible;
    DCEModule::setDriverFactory([this] { return std::make_unique<OfficeDriver>(options); });
    MainWindow::setProgramEnder([] {});
    w = std::make_unique<MainWindow>();
    ASSERT_TRUE(w->Load());
    w->Check[0]->click();
    w->Check[1]->click();
    w->OutputDocument->setText(out.filePath(manual));
    DCEWindow &compiling = DCEWindow::instance();
    compiling.show();
    compiling.initDCEModule();
    ASSERT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
  }
};

TEST(RealOfficeView, ShowsTheSavedManualInAnOfficeWindow) {
  REQUIRE_OFFICE_ON_DISPLAY();
  DemoBuildOnDisplay b;
  ASSERT_NO_FATAL_FAILURE(b.build(QStringLiteral("view"), QStringLiteral("Viewed Manual.doc")));
  Display *display = b.display;
  const word::OfficeOptions &options = b.options;
  QTemporaryDir &out = b.out;
  DCEWindow &compiling = DCEWindow::instance();
  const QString manual = out.filePath(QStringLiteral("Viewed Manual.doc"));
  const QString title = QStringLiteral("Viewed Manual.doc");
  // Among the windows of this test's own processes (its office's): whatever
  // else the display shows is not the office's.
  const auto titled = [&] {
    for (const QString &t : wordtest::shownWindowTitles())
      if (t.contains(title))
        return true;
    return false;
  };
  EXPECT_FALSE(titled()) << "the office stays hidden while it compiles";

  compiling.ViewProduct();
  QElapsedTimer timer;
  timer.start();
  while (!titled() && timer.elapsed() < 30000)
    QThread::msleep(200);
  const bool shown = titled();
  QThread::msleep(1500); // let it paint before the picture
  const QString shot = qEnvironmentVariable("TOVU_VIEW_SHOT", QStringLiteral(TOVU_BIN_DIR "/../view-screenshot.png"));
  screenshot(display).save(shot);
  EXPECT_TRUE(shown) << "no office window titled " << title.toStdString() << " among: "
                     << shownTitles(display, DefaultRootWindow(display)).join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(QFile::exists(shot));
  // Shown is the saved file itself, opened by the office as its own (it
  // holds the file's lock), so that the office's Save writes to it.
  {
    const auto app = word::Application::attach(options);
    const auto docs = app->documents().all();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs.front()->fullName(), manual);
    EXPECT_FALSE(docs.front()->isModified());
    EXPECT_TRUE(QFile::exists(out.filePath(QStringLiteral(".~lock.Viewed Manual.doc#"))));
  }

  // The office now belongs to the user; the test ends it.
  try {
    word::Application::attach(options)->quit();
  } catch (const word::Error &) {
  }
}

// The shown window titled `title`, or 0.
Window shownWindow(Display *d, Window w, const QString &title) {
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) {
    XTextProperty p{};
    if (XGetWMName(d, w, &p) && p.value) {
      const bool titled = QString::fromUtf8(reinterpret_cast<const char *>(p.value), int(p.nitems)).contains(title);
      XFree(p.value);
      if (titled)
        return w;
    }
  }
  Window root = 0, parent = 0, *children = nullptr, found = 0;
  unsigned int n = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i)
      found = shownWindow(d, children[i], title);
    if (children)
      XFree(children);
  }
  return found;
}

// After View, once this Tovu no longer uses the office, the user closes the
// viewed manual in the office's window (File, Close): the office, showing
// nothing, ends, and does not stay with its start window.
TEST(RealOfficeView, ClosingTheViewedManualEndsTheOffice) {
  REQUIRE_OFFICE_ON_DISPLAY();
  DemoBuildOnDisplay b;
  ASSERT_NO_FATAL_FAILURE(b.build(QStringLiteral("closed"), QStringLiteral("Closed Manual.doc")));
  Display *display = b.display;
  DCEWindow &compiling = DCEWindow::instance();
  auto *driver = dynamic_cast<OfficeDriver *>(DCEModule::WordApp.get());
  ASSERT_TRUE(driver && driver->application());
  const pid_t office = static_cast<pid_t>(driver->application()->processId());
  ASSERT_GT(office, 0);
  const auto endOffice = qScopeGuard([office] { ::kill(-office, SIGKILL); });
  compiling.ViewProduct();
  Window shown = 0;
  QElapsedTimer t;
  t.start();
  while (!(shown = shownWindow(display, DefaultRootWindow(display), QStringLiteral("Closed Manual.doc"))) &&
         t.elapsed() < 30000)
    QThread::msleep(200);
  ASSERT_NE(shown, 0u) << "the manual was not shown";
  // This Tovu no longer uses the office; the user closes the manual a
  // little later (the office lets go of a connection closed a moment ago
  // only when it gets to it).
  DCEModule::WordApp.reset();
  QThread::sleep(2);

  // File, Close (Ctrl+F4), as keys pressed in that window.
  XRaiseWindow(display, shown);
  XSetInputFocus(display, shown, RevertToParent, CurrentTime);
  XSync(display, False);
  QThread::msleep(500);
  XKeyEvent key{};
  key.display = display;
  key.window = shown;
  key.root = DefaultRootWindow(display);
  key.time = CurrentTime;
  key.same_screen = True;
  key.keycode = XKeysymToKeycode(display, XK_F4);
  key.state = ControlMask;
  for (const int type : {KeyPress, KeyRelease}) {
    key.type = type;
    XSendEvent(display, shown, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent *>(&key));
  }
  XFlush(display);
  t.restart();
  while (::kill(office, 0) == 0 && t.elapsed() < 30000) {
    QCoreApplication::processEvents();
    QThread::msleep(100);
  }
  QFile stat(QStringLiteral("/proc/%1/stat").arg(office));
  const QByteArray state = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
  EXPECT_NE(::kill(office, 0), 0) << "the office stayed after its last document was closed (" << state.toStdString()
                                  << "); shown: "
                                   << shownTitles(display, DefaultRootWindow(display)).join(QStringLiteral(" | ")).toStdString();
}

// Tovu's office runs invisible on a display; there, centring the cover's
// section ended the office in about one cover in thirty. Many covers in a
// row, as the compile makes them: the office, started again after a crash,
// may crash once in all of them (it still does, very rarely, and a Build
// then starts it again), never more.
TEST(RealOfficeView, CentringManyCoversKeepsTheOfficeRunning) {
  REQUIRE_OFFICE_ON_DISPLAY();
  const QString docs = QStringLiteral(TOVU_BIN_DIR "/../demo/docs/");
  QTemporaryDir profile;
  word::OfficeOptions options = testOptions(QStringLiteral("covers"), profile.path());
  options.display = word::OfficeOptions::Display::Invisible;
  auto office = word::Application::attachOrStart(options);
  const QStringList covers = {QStringLiteral("cover-classic.doc"), QStringLiteral("cover-modern.doc"),
                              QStringLiteral("cover-plain.doc")};
  QStringList crashes;
  for (int i = 0; i < 120 && crashes.size() < 2; ++i) {
    try {
      auto doc = office->documents().add(docs + QStringLiteral("Template.dot"));
      word::Selection &sel = doc->selection();
      for (const QString &part : {QStringLiteral("parts/") + covers[i % 3], QStringLiteral("topics/01-welcome.doc")}) {
        sel.insertFile(docs + part);
        sel.collapse();
        sel.goTo(QStringLiteral("End"));
        sel.insertBreak(part.startsWith(QStringLiteral("parts")) ? word::BreakType::SectionOddPage
                                                                : word::BreakType::SectionNextPage);
      }
      sel.goTo(QStringLiteral("Cover1"));
      sel.setVerticalAlignment(word::VerticalAlignment::Center);
      sel.insertAfter(QStringLiteral("Brewmaster 3000"));
      doc->close();
    } catch (const word::OfficeGone &e) {
      crashes << QStringLiteral("cover %1: %2").arg(i).arg(e.message());
      office = word::Application::attachOrStart(options);
    } catch (const word::Error &e) {
      ADD_FAILURE() << "cover " << i << ": " << e.message().toStdString();
      break;
    }
  }
  EXPECT_LE(crashes.size(), 1) << crashes.join(QLatin1Char('\n')).toStdString();
  const QuitAtTheEnd quitAtTheEnd{office.get()};
}

} // namespace
