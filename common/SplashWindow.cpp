/*
 * Builds a borderless window from labels placed in twips and, after a delay, hands control to a
 * stored callback. The constructor only creates the timer and labels; the first show event calls
 * load, which starts the timer and sets the horizontal positions. setNextWindow and setNext fill
 * the same callback, so the later call wins, and it has to be set before the timer fires.
 */
#include "common/SplashWindow.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "common/CentreOnScreen.h"
#include "common/Pictures.h"
#include "common/Twips.h"

namespace {
// The window's client area and the column of its text, in twips.
constexpr int kWidth = 7200;
constexpr int kHeight = 6480;
// 6600 twips are 440 pixels in a window of 480, which leaves 20 on each side once load has centred
// a label.
constexpr int kTextWidth = 6600;
} // namespace

SplashWindow::SplashWindow(Program program, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(program == Program::Toolkit ? QStringLiteral("SplashScreen") : QStringLiteral("SplashScreenWindow"));
  setWindowTitle(QString());
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  setPalette(pal);
  setTwipsClientSize(this, kWidth, kHeight);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setSingleShot(true);
  timer_->setInterval(kIntervalMs);
  connect(timer_, &QTimer::timeout, this, &SplashWindow::timerFired);

  logo_ = new QLabel(this);
  logo_->setObjectName(QStringLiteral("Logo"));
  logo_->setPixmap(pictures::logo(QSize(188, 185), devicePixelRatioF()));
  // The size goes to twips and back without loss (188 to 2820 to 188), so the label fits the
  // picture exactly.
  setTwipsGeometry(logo_, 0, 240, pixelsToTwips(188), pixelsToTwips(185));

  const QString product = program == Program::Toolkit ? QStringLiteral("Administrative Toolkit") : QString();
  addLabel("ProductLbl", product, 3060, kTextWidth, 360, true, true, 12);
  addLabel("VersionLbl", QStringLiteral("Version 1.2"), 3480, kTextWidth, 255, true);
  addLabel("CopyrightLbl", QStringLiteral("Copyright \u00A9 2003\u20132024 Tovu. All rights reserved."), 3780,
           kTextWidth, 255, true);
  addLabel("ImportantLbl", QStringLiteral("Important:"), 4260, 1200, 255, false, true);
  addLabel("AcceptLbl",
           QStringLiteral("By using this program you accept the terms of use that came with it."), 4560,
           kTextWidth, 255, false);
  addLabel("ProsecuteLbl",
           QStringLiteral("This program is protected by copyright law. Copying or distributing it, or any part "
                          "of it, without permission is unlawful and may be prosecuted to the full extent of "
                          "the law."),
           4920, kTextWidth, 600, false);
  addLabel("TrademarksLbl",
           QStringLiteral("Word is a trademark of its owner. All other names and marks mentioned belong to "
                          "their respective owners."),
           5640, kTextWidth, 600, false);
}

// The left edge is 0 for now, since load sets it. The object name is what load finds the label by,
// so the two must agree.
QLabel *SplashWindow::addLabel(const char *name, const QString &text, int top, int width, int height, bool centred,
                               bool bold, int pointSize) {
  auto *label = new QLabel(text, this);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(pointSize);
  f.setBold(bold);
  label->setFont(f);
  setTwipsGeometry(label, 0, top, width, height);
  return label;
}

void SplashWindow::setNextWindow(QWidget *window) {
  // The guarded pointer turns null if the window is destroyed before the timer fires; then nothing
  // is shown.
  QPointer<QWidget> next(window);
  next_ = [next] {
    if (next) {
      next->show();
      next->setVisible(true);
    }
  };
}

void SplashWindow::setNext(std::function<void()> next) { next_ = std::move(next); }

void SplashWindow::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // A show event comes again after each hide and show, but the timer must start only once.
  if (!loaded_) {
    loaded_ = true;
    load();
  }
}

void SplashWindow::load() {
  timer_->start();
  CentreOnScreen(this);
  // Each control centred across the window, in this order; the heading lines
  // up with the notice below it.
  const int w = width();
  for (const char *name :
       {"Logo", "ProductLbl", "VersionLbl", "CopyrightLbl", "AcceptLbl", "ProsecuteLbl", "TrademarksLbl"}) {
    // In a window 480 pixels wide the logo, 188 wide, lands at 240 - 94 = 146. The vertical place
    // stays as built.
    if (auto *c = findChild<QWidget *>(QLatin1String(name)))
      c->move(w / 2 - c->width() / 2, c->y());
  }
  auto *important = findChild<QWidget *>(QStringLiteral("ImportantLbl"));
  auto *accept = findChild<QWidget *>(QStringLiteral("AcceptLbl"));
  // This must follow the loop, because it takes over the x that AcceptLbl got there. Both labels
  // have to exist.
  important->move(accept->x(), important->y());
}

void SplashWindow::timerFired() {
  timer_->stop();
  if (handedOver_)
    return;
  // Set before next_ runs, so that a further timeout returns early even while next_ is still at
  // work.
  handedOver_ = true;
  hide();
  if (next_)
    next_();
}
