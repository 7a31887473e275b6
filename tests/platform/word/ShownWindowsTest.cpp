// The watch that tells whether the office showed a window counts the windows
// of this program's own processes alone: on a desktop, a window manager's
// frames and the user's other windows are not the office's.
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include "tests/platform/word/ShownWindows.h"

using namespace wordtest;

namespace {

// ctest runs this beside a window manager and another program's window
// (tests/support/beside-other-windows), on a display of its own.
TEST(ShownWindows, AWindowOfOursIsSeenAndAnotherProgramsIsNot) {
  const QString other = qEnvironmentVariable("TOVU_OTHER_WINDOW");
  if (other.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY"))
    GTEST_SKIP() << "runs beside other windows (ctest runs it so, on a display of its own)";
  ASSERT_TRUE(shownWindowTitles(true).contains(other)) << "the other program's window is not on the display";
  EXPECT_FALSE(shownWindowTitles().contains(other));

  // A window of a program that this one starts counts as ours.
  const QString title = QStringLiteral("A window of the test's own");
  ShownWindowsWatch watch;
  QProcess ours;
  ours.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), title, QStringLiteral("shown by the test")});
  ASSERT_TRUE(ours.waitForStarted()) << "xmessage is not installed (scripts/setup installs it)";
  QElapsedTimer timer;
  timer.start();
  while (!watch.seen().contains(title) && timer.elapsed() < 30000)
    QThread::msleep(50);
  ours.kill();
  ours.waitForFinished();
  const QStringList seen = watch.stop();
  EXPECT_TRUE(seen.contains(title)) << seen.join(QLatin1String(" | ")).toStdString();
  EXPECT_FALSE(seen.contains(other)) << seen.join(QLatin1String(" | ")).toStdString();
}

} // namespace
