/*
 * Checks that twips and pixels convert at 15 to 1 and that a window is centred on its screen,
 * first over tables of worked numbers and last on a real widget.
 */
#include "common/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/CentreOnScreen.h"

TEST(Twips, FifteenTwipsAPixel) {
  const struct {
    // Rounding goes to the nearest pixel on both sides of zero: 7 / 15 gives 0, 8 / 15 gives 1 and
    // -8 / 15 gives -1.
    int twips, pixels;
  } cases[] = {{0, 0}, {15, 1}, {7, 0}, {8, 1}, {1725, 115}, {345, 23}, {7320, 488}, {-8, -1}, {-7, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(twipsToPixels(c.twips), c.pixels) << c.twips;
  EXPECT_EQ(pixelsToTwips(115), 1725);
  EXPECT_EQ(pixelsToTwips(QSize(488, 357)), QSize(7320, 5355));
}

TEST(Twips, RectanglesThatTouchInTwipsTouchInPixels) {
  // Two controls side by side at twips that do not fall on whole pixels.
  const QRect a = twipsRect(100, 100, 1000, 300);
  const QRect b = twipsRect(1100, 100, 1000, 300);
  // Rounding the width alone would end a at 7 + 67 = 74, one pixel inside b, which starts at 73.
  EXPECT_EQ(a.x() + a.width(), b.x());
  EXPECT_EQ(twipsRect(120, 360, 1725, 345), QRect(8, 24, 115, 23));
}

TEST(CentreOnScreen, HalvesBeforeTheSubtractionAndNegativeWhenTooLarge) {
  // Halving the difference instead would put the 401 wide window at 399 / 2 = 199, not 200.
  const struct {
    QRect screen;
    QSize window;
    QPoint at;
  } cases[] = {
      {QRect(0, 0, 800, 600), QSize(400, 300), QPoint(200, 150)},
      {QRect(0, 0, 800, 600), QSize(401, 301), QPoint(200, 150)}, // 400 - 200, 300 - 150
      {QRect(0, 0, 801, 601), QSize(400, 300), QPoint(200, 150)},
      {QRect(0, 0, 800, 600), QSize(1000, 900), QPoint(-100, -150)},
      {QRect(1920, 0, 1280, 1024), QSize(480, 357), QPoint(1920 + 400, 334)},
  };
  for (const auto &c : cases)
    EXPECT_EQ(centredPosition(c.screen, c.window), c.at) << c.window.width() << "x" << c.window.height();
}

TEST(CentreOnScreen, PlacesAWindowInTheMiddleOfItsScreen) {
  // The offscreen test platform has one 800 x 800 screen and no frames.
  ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
  QWidget w;
  setTwipsClientSize(&w, 7320, 5355); // 488 x 357 pixels
  CentreOnScreen(&w);
  EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(156, 222)); // 400 - 244, 400 - 178
}
