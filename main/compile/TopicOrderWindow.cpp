/*
 * Lets the user put the chosen topics in order before the Build goes on.
 * TopicOrderModule::InitTopicOrder() has to fill the list first; InitTopicOrderWindow() then
 * either skips the step or leaves the window waiting. Moves and page changes act on the module's
 * OrderData, and only Next copies the result into TopicData. Both Next and a skipped step leave
 * through goOn(), which picks the window that follows.
 */
#include "main/compile/TopicOrderWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>

#include "common/SingleWindow.h"
#include "common/Captions.h"
#include "common/CentreOnScreen.h"
#include "common/ImageButton.h"
#include "common/Twips.h"
#include "main/compile/ConfirmWindow.h"
#include "main/compile/ReturnToMainWindow.h"
#include "main/compile/SmartFieldWindow.h"
#include "main/compile/TopicOrderModule.h"
#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"

namespace {

// Makes a captioned button placed in twips; the parent widget owns it and deletes it.
ImageButton *plainButton(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width,
                         int height) {
  auto *b = new ImageButton(ImageButton::Variant::Plain, name, parent);
  b->setCaption(caption);
  b->setTwipsGeometry(left, top, width, height);
  return b;
}

} // namespace

TopicOrderWindow &TopicOrderWindow::instance() { return singleWindow<TopicOrderWindow>(); }

TopicOrderWindow::TopicOrderWindow(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TopicOrderWindow"));
  setWindowTitle(QStringLiteral("Topic Order"));
  setFixedSize(twipsToPixels(QSize(5400, 5400)));

  // Rows are 360 twips apart, from 240 for row 0 to 3480 for row 9. They stay hidden until an
  // order page is shown.
  for (int k = 0; k < int(OrderOption.size()); ++k) {
    auto *o = new QRadioButton(this);
    o->setObjectName(QStringLiteral("OrderOption(%1)").arg(k));
    o->setGeometry(twipsRect(240, 240 + k * 360, 3840, 300));
    o->hide();
    // However the person selects a row (click, arrow keys), it is recorded.
    connect(o, &QRadioButton::toggled, this, [this, k](bool on) {
      // toggled also fires for the row that loses the selection. Going from row 2 to row 5 gives
      // an "off" for 2 and an "on" for 5, and only 5 may be recorded.
      if (on)
        OrderOptionClick(k);
    });
    OrderOption[k] = o;
  }

  MoveDownBtn = plainButton(this, QStringLiteral("MoveDown"), QStringLiteral("-"), 4320, 1440, 720, 480);
  MoveUpBtn = plainButton(this, QStringLiteral("MoveUp"), QStringLiteral("+"), 4320, 2040, 720, 480);
  // Down and up refer to the position number, not the screen: "-" lowers it and so moves the topic
  // up the list, "+" raises it.
  connect(MoveDownBtn, &ImageButton::activated, this, &TopicOrderWindow::MoveTopicEarlier);
  connect(MoveUpBtn, &ImageButton::activated, this, &TopicOrderWindow::MoveTopicLater);

  PageDownBtn = new ImageButton(ImageButton::Variant::PageArrow, QStringLiteral("PageDown"), this, ImageButton::Caption::None);
  PageDownBtn->setArrow(pictures::Arrow::Left);
  PageDownBtn->setTwipsGeometry(720, 3960, 450, 390);
  PageUpBtn = new ImageButton(ImageButton::Variant::PageArrow, QStringLiteral("PageUp"), this, ImageButton::Caption::None);
  PageUpBtn->setArrow(pictures::Arrow::Right);
  PageUpBtn->setTwipsGeometry(2790, 3960, 450, 390);
  PageDownBtn->disable();
  PageUpBtn->disable();
  connect(PageDownBtn, &ImageButton::activated, this, &TopicOrderWindow::PreviousOrderPage);
  connect(PageUpBtn, &ImageButton::activated, this, &TopicOrderWindow::NextOrderPage);
  PageNum = new QLabel(this);
  PageNum->setObjectName(QStringLiteral("PageNum"));
  PageNum->setTextFormat(Qt::PlainText);
  PageNum->setAlignment(Qt::AlignCenter);
  PageNum->setGeometry(twipsRect(1170, 4380, 1620, 255));

  CancelBtn = plainButton(this, QStringLiteral("Cancel"), QStringLiteral("Cancel"), 2880, 4680, 1140, 480);
  NextBtn = plainButton(this, QStringLiteral("Next"), QStringLiteral("Next"), 4140, 4680, 1140, 480);
  connect(CancelBtn, &ImageButton::activated, this, &TopicOrderWindow::CancelTopicOrder);
  connect(NextBtn, &ImageButton::activated, this, &TopicOrderWindow::ApplyTopicOrder);

  resetOnMouseMove(this, [this] { BtnReset(); });
}

void TopicOrderWindow::showEvent(QShowEvent *event) {
  // Centred on the first showing only; later Builds leave the window where it was.
  if (!loaded_) {
    loaded_ = true;
    CentreOnScreen(this);
  }
  QWidget::showEvent(event);
}

// Page arrows keep their disabled look; reset() leaves a disabled arrow alone.
void TopicOrderWindow::BtnReset() { resetButtons({CancelBtn, NextBtn, MoveUpBtn, MoveDownBtn, PageDownBtn, PageUpBtn}); }

// The index is the row on the visible page, 0 to 9, not the place in the whole list. The move
// methods pass it on as the row to move.
void TopicOrderWindow::OrderOptionClick(int index) { OrderChosenOption = index; }

// --- the step ---------------------------------------------------------------

void TopicOrderWindow::InitTopicOrderWindow() {
  const MainWindow *main = MainWindow::instance();
  // A missing main window counts as the order screen being switched off, so the step is skipped.
  const bool showOrder = main && main->DispModuleOrder->isChecked();
  // With one topic or none there is nothing to arrange. A skipped step does not write to
  // TopicData, which keeps its own order and its unticked topics.
  if (!showOrder || TopicOrderModule::OrderData.OrderCount < 2)
    goOn(true);
}

// Hides this window, then shows the next one and runs its entry point. That call may itself run
// further steps, so it comes last on either branch.
void TopicOrderWindow::goOn(bool skipped) {
  hide();
  const MainWindow *main = MainWindow::instance();
  // The SmartField step comes in between only when its box is ticked; its own Next then leads to
  // the confirmation.
  if (main && main->SmartFieldChk->isChecked()) {
    SmartFieldWindow &next = SmartFieldWindow::instance();
    next.show();
    next.InitSmartFieldWindow();
    return;
  }
  ConfirmWindow &next = ConfirmWindow::instance();
  // Set only when this step skipped itself, not when the user pressed Next.
  if (skipped)
    next.HideOrder = true;
  next.show();
  next.InitConfirmWindow();
}

void TopicOrderWindow::ApplyTopicOrder() {
  using MainWindowViewModule::TopicData;
  const TopicOrderList &order = TopicOrderModule::OrderData;
  // The three lists are replaced together because they share one index. Afterwards TopicData holds
  // only the chosen topics, in the new order and all ticked: an OrderCount of 3 gives ticks 1, 1,
  // 1.
  TopicData.names = order.OrderNames;
  TopicData.ticked = QList<int>(order.OrderCount, 1);
  TopicData.paths = order.OrderPaths;
  goOn(false);
}

// OrderData is not copied back here, so the moves made on this window never reach TopicData.
void TopicOrderWindow::CancelTopicOrder() { ReturnToMainWindow(this); }

void TopicOrderWindow::PreviousOrderPage() {
  // Page 1 is the lowest; pressing the arrow there draws the same page again.
  if (OrderCurrentView != 1)
    --OrderCurrentView;
  TopicOrderModule::ShowOrderPage(OrderCurrentView);
}

void TopicOrderWindow::NextOrderPage() {
  // Stops at the last page in the same way, using the page count held in OrderData.
  if (OrderCurrentView != TopicOrderModule::OrderData.OrderPages)
    ++OrderCurrentView;
  TopicOrderModule::ShowOrderPage(OrderCurrentView);
}

// Direction 0 moves the selected row one place earlier and 1 moves it one place later.
void TopicOrderWindow::MoveTopicEarlier() { TopicOrderModule::MoveTopic(OrderChosenOption, 0); }

void TopicOrderWindow::MoveTopicLater() { TopicOrderModule::MoveTopic(OrderChosenOption, 1); }

void TopicOrderWindow::closeEvent(QCloseEvent *event) {
  // Closing from the title bar abandons the Build, as Cancel does.
  event->ignore();
  // The event is ignored, so it is Cancel that hides the window. The test keeps a close request to
  // a hidden window from reloading the main window.
  if (isVisible())
    CancelTopicOrder();
}
