// Renders every image-button variant in each of its looks into one picture
// under the build folder (screenshots/image-buttons.png), for a person to look
// at, and checks that the looks differ from one another.

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "common/ImageButton.h"
#include "common/Pictures.h"
#include "common/SplashWindow.h"
#include "common/Twips.h"

namespace {

// Builds the path from the compile-time TOVU_BIN_DIR. mkpath makes missing parents too and is
// content with a folder that already exists; a folder that could not be made shows up as a failed
// save in the tests.
QString screenshotFolder() {
  const QString dir = QStringLiteral(TOVU_BIN_DIR "/../screenshots");
  QDir().mkpath(dir);
  return QDir(dir).absolutePath();
}

} // namespace

TEST(ButtonGallery, RendersEveryVariantInEveryLook) {
  QWidget window;
  window.setObjectName(QStringLiteral("ButtonGallery"));
  window.setAutoFillBackground(true);
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, QColor(0xEC, 0xE9, 0xD8));
  window.setPalette(pal);
  // The grid has to fit in this area: the last column ends at 2040 + 3 * 1890 + 1725 = 9435 of
  // 9600, and the last row at 480 + 4 * 660 + 345 = 3465 of 3960.
  setTwipsClientSize(&window, 9600, 3960);

  const char *looks[] = {"normal", "hover", "pressed", "disabled"};
  // A column number is also a picture index further down, so the order of the looks has to match
  // the order of a button's pictures.
  for (int col = 0; col < 4; ++col) {
    auto *head = new QLabel(QString::fromLatin1(looks[col]), &window);
    setTwipsGeometry(head, 2040 + col * 1890, 120, 1725, 255);
    head->setAlignment(Qt::AlignCenter);
  }

  struct Line {
    ImageButton::Variant variant;
    const char *title, *name, *caption;
    ImageButton::Caption captionMode;
  } lines[] = {
      {ImageButton::Variant::Plain, "plain", "Import", "Import Product", ImageButton::Caption::Label},
      {ImageButton::Variant::Plain, "plain, no label", "Build", "", ImageButton::Caption::None},
      {ImageButton::Variant::Guarded, "guarded", "Next", "Next >", ImageButton::Caption::Label},
      {ImageButton::Variant::PageArrow, "page arrows", "PageUp", "", ImageButton::Caption::None},
      {ImageButton::Variant::OptionBound, "option-bound", "Browse", "Browse", ImageButton::Caption::Label},
  };
  QList<QList<ImageButton *>> grid;
  // The 5 has to match the number of rows in lines.
  for (int row = 0; row < 5; ++row) {
    const Line &l = lines[row];
    auto *title = new QLabel(QString::fromLatin1(l.title), &window);
    setTwipsGeometry(title, 120, 480 + row * 660, 1800, 345);
    QList<ImageButton *> buttons;
    for (int col = 0; col < 4; ++col) {
      auto *b = new ImageButton(l.variant, QString::fromLatin1(l.name) + QString::number(col), &window, l.captionMode);
      if (l.variant == ImageButton::Variant::PageArrow) {
        b->setArrow(col % 2 == 0 ? pictures::Arrow::Left : pictures::Arrow::Right);
        // The 600 centres the narrower arrow in its column: (1725 - 525) / 2.
        b->setTwipsGeometry(2040 + col * 1890 + 600, 480 + row * 660, 525, 345);
      } else {
        b->setTwipsGeometry(2040 + col * 1890, 480 + row * 660, 1725, 345);
      }
      if (l.captionMode == ImageButton::Caption::None && l.variant != ImageButton::Variant::PageArrow)
        b->setFaceText(QStringLiteral("Build"));
      b->setCaption(QString::fromLatin1(l.caption));
      // Leaves just the picture of this column visible. A three-picture button in column 3 matches
      // no index and would show nothing, hence the hide() below, which also holds when the window
      // is shown later.
      for (int i = 0; i < b->pictureCount(); ++i)
        b->setPictureVisible(i, i == col);
      if (col == 3 && b->pictureCount() == 3) {
        b->hide(); // three-picture buttons have no disabled look
      }
      buttons << b;
    }
    grid << buttons;
  }

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QImage shot = window.grab().toImage();
  const QString file = screenshotFolder() + QStringLiteral("/image-buttons.png");
  ASSERT_TRUE(shot.save(file)) << file.toStdString();

  // Each look of a button renders differently from the others.
  for (const auto &buttons : grid) {
    // Hidden buttons are left out. Only the last column can be hidden, so an index into faces
    // still fits the same index in buttons for the failure message.
    QList<QImage> faces;
    for (ImageButton *b : buttons)
      if (b->isVisible())
        faces << b->grab(b->pictureRect()).toImage();
    for (int a = 0; a < faces.size(); ++a)
      for (int c = a + 1; c < faces.size(); ++c)
        EXPECT_NE(faces[a], faces[c]) << buttons[a]->objectName().toStdString() << " looks " << a << " and " << c;
  }
}

TEST(ButtonGallery, RendersTheSplashWindow) {
  SplashWindow splash(SplashWindow::Program::Toolkit);
  splash.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
  // With the timer stopped, no timeout reaches the splash during the rest of the test.
  splash.timer()->stop();
  const QImage shot = splash.grab().toImage();
  EXPECT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/splash.png")));
  // The logo is drawn: its area is not blank.
  const QRect logo = splash.findChild<QWidget *>(QStringLiteral("Logo"))->geometry();
  // geometry() counts logical pixels and the image device pixels, so both corner and size are
  // scaled: at ratio 2 a corner at (10, 20) is looked up at (20, 40).
  const QImage area = shot.copy(QRect(logo.topLeft() * shot.devicePixelRatio(), logo.size() * shot.devicePixelRatio()));
  int inked = 0;
  // Looks at every third pixel both ways, about one in nine, so more than 100 hits stand for
  // roughly 900 pixels that are not white.
  for (int y = 0; y < area.height(); y += 3)
    for (int x = 0; x < area.width(); x += 3)
      inked += area.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_GT(inked, 100);
}
