#include "common/SplashWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(SplashWindow, TheTwoProgramsNameAndLabelIt) {
  SplashWindow tovu(SplashWindow::Program::Tovu);
  SplashWindow toolkit(SplashWindow::Program::Toolkit);
  EXPECT_EQ(tovu.objectName(), QStringLiteral("SplashScreenWindow"));
  EXPECT_EQ(toolkit.objectName(), QStringLiteral("SplashScreen"));
  EXPECT_EQ(tovu.findChild<QLabel *>(QStringLiteral("ProductLbl"))->text(), QString());
  EXPECT_EQ(toolkit.findChild<QLabel *>(QStringLiteral("ProductLbl"))->text(), QStringLiteral("Administrative Toolkit"));
  EXPECT_EQ(tovu.findChild<QLabel *>(QStringLiteral("VersionLbl"))->text(), QStringLiteral("Version 1.2"));
  EXPECT_EQ(tovu.findChild<QLabel *>(QStringLiteral("ImportantLbl"))->text(), QStringLiteral("Important:"));
  EXPECT_EQ(tovu.findChild<QLabel *>(QStringLiteral("Logo"))->pixmap().deviceIndependentSize().toSize(),
            QSize(188, 185));
  EXPECT_TRUE(tovu.windowTitle().isEmpty());

  QTimer *timer = tovu.findChild<QTimer *>(QStringLiteral("Timer1"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 3000);
  EXPECT_TRUE(timer->isSingleShot());
  EXPECT_FALSE(timer->isActive()); // it starts when the window loads
}

TEST(SplashWindow, HandsOverToTheNextWindowOnce) {
  SplashWindow splash(SplashWindow::Program::Toolkit);
  QWidget next;
  int shows = 0;
  splash.setNext([&] {
    ++shows;
    next.show();
  });
  // A long interval first, so that a slow show cannot let it run out before
  // the check; then a short one, which restarts the running timer.
  splash.timer()->setInterval(60000);
  splash.show();
  EXPECT_TRUE(splash.timer()->isActive());
  splash.timer()->setInterval(20);
  QTRY_COMPARE_WITH_TIMEOUT(shows, 1, 2000);
  EXPECT_FALSE(splash.isVisible());
  EXPECT_TRUE(next.isVisible());
  EXPECT_FALSE(splash.timer()->isActive());

  // Neither time nor a second show of the splash brings the next window again.
  QTest::qWait(100);
  splash.show();
  QTest::qWait(100);
  EXPECT_EQ(shows, 1);
}

TEST(SplashWindow, ShowsTheWindowItIsGiven) {
  SplashWindow splash(SplashWindow::Program::Tovu);
  QWidget mainWindow;
  splash.setNextWindow(&mainWindow);
  splash.timer()->setInterval(10);
  splash.show();
  QTRY_VERIFY_WITH_TIMEOUT(mainWindow.isVisible(), 2000);
  EXPECT_FALSE(splash.isVisible());
}

TEST(SplashWindow, CentresItselfAndItsControls) {
  SplashWindow splash(SplashWindow::Program::Tovu);
  splash.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
  // 480 x 432 pixels on the offscreen platform's 800 x 800 screen.
  ASSERT_EQ(splash.screen()->geometry(), QRect(0, 0, 800, 800));
  EXPECT_EQ(splash.frameGeometry(), QRect(160, 184, 480, 432));

  // The texts are 440 pixels wide and the logo 188: each centred across the
  // window; the heading lines up with the notice below it.
  const struct {
    const char *name;
    int x;
  } controls[] = {{"Logo", 146},        {"ProductLbl", 20},   {"VersionLbl", 20}, {"CopyrightLbl", 20},
                  {"ImportantLbl", 20}, {"AcceptLbl", 20},    {"ProsecuteLbl", 20}, {"TrademarksLbl", 20}};
  for (const auto &c : controls) {
    auto *w = splash.findChild<QWidget *>(QLatin1String(c.name));
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->x(), c.x) << c.name;
  }
  splash.timer()->stop();
}
