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
  splash.timer()->setInterval(20);
  splash.show();
  EXPECT_TRUE(splash.timer()->isActive());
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
  const QRect screen = splash.screen()->geometry();
  EXPECT_LE(std::abs(splash.frameGeometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(splash.frameGeometry().center().y() - screen.center().y()), 1);

  for (const char *name :
       {"Logo", "ProductLbl", "VersionLbl", "CopyrightLbl", "AcceptLbl", "ProsecuteLbl", "TrademarksLbl"}) {
    auto *c = splash.findChild<QWidget *>(QLatin1String(name));
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->x(), splash.width() / 2 - c->width() / 2) << name;
  }
  EXPECT_EQ(splash.findChild<QWidget *>(QStringLiteral("ImportantLbl"))->x(),
            splash.findChild<QWidget *>(QStringLiteral("AcceptLbl"))->x());
  splash.timer()->stop();
}
