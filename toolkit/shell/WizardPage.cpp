/*
 * Gives the wizard pages their common frame and moves the user between them. The three buttons
 * call NextPage(), PreviousPage() and ExitPage(), which read the group's edit flag and the page's
 * role to choose between a neighbouring page, Edit2 and the main menu. Each move hides the current
 * page before showing the target, and only Next calls the target's init() itself. The flag lives
 * in toolkit::state(), so pages of one group see the same mode.
 */
#include "toolkit/shell/WizardPage.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPalette>

#include "common/CentreOnScreen.h"
#include "common/ImageButton.h"
#include "common/Pictures.h"
#include "common/Twips.h"
#include "toolkit/shell/Edit2.h"
#include "toolkit/shell/ToolkitMain.h"
#include "toolkit/wizard/PageControls.h"

const QString WizardPage::kCaption = QStringLiteral("Tovu 3.0 Administrative Toolkit");
const QString WizardPage::kCreateTitle = QStringLiteral("Create A Product Wizard");
const QString WizardPage::kEditTitle = QStringLiteral("Edit A Product");

namespace {

const QColor kPageColour(236, 233, 216);

QLabel *plainLabel(QWidget *parent, const QString &name, const QString &text) {
  auto *label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

// Only the left edge differs between the buttons. Back at 3675 is 1125 wide and so touches Next at
// 4800, while Exit at 6060 stands 135 twips clear of Next's end at 5925.
ImageButton *pageButton(QWidget *page, const QString &name, const QString &caption, int left) {
  auto *button = new ImageButton(ImageButton::Variant::Guarded, name, page);
  button->setCaption(caption);
  button->setTwipsGeometry(left, 4845, 1125, 345);
  button->setCaptionTwipsGeometry(left + 60, 4920, 1020, 195);
  return button;
}

} // namespace

QFont WizardPage::windowFont() {
  QFont f;
  f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                 QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  f.setPointSizeF(8.25);
  return f;
}

WizardPage::WizardPage(const QString &name, const QString &label2, Role role, TitlePicture picture, QWidget *parent)
    : QWidget(parent), role_(role) {
  setObjectName(name);
  setWindowTitle(kCaption);
  setFont(windowFont());
  setTwipsClientSize(this, 7320, 5355);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kPageColour);
  setPalette(pal);
  setAutoFillBackground(true);

  Frame1 = new QFrame(this);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  setTwipsGeometry(Frame1, 0, 0, 7335, 855);
  QPalette white = Frame1->palette();
  white.setColor(QPalette::Window, Qt::white);
  Frame1->setPalette(white);
  Frame1->setAutoFillBackground(true);

  Label1 = plainLabel(Frame1, QStringLiteral("Label1"), kCreateTitle);
  setTwipsGeometry(Label1, 240, 120, 2775, 255);
  page::bold(Label1);
  Label2 = plainLabel(Frame1, QStringLiteral("Label2"), label2);
  setTwipsGeometry(Label2, 600, 360, 3375, 255);
  TitleImg = new QLabel(Frame1);
  TitleImg->setObjectName(picture == TitlePicture::Image1 ? QStringLiteral("Image1") : QStringLiteral("TitleImg"));
  setTwipsGeometry(TitleImg, 6360, 15, 810, 795);
  TitleImg->setPixmap(pictures::titleImage(TitleImg->size(), devicePixelRatioF()));

  Frame2 = new QFrame(this);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  // The frame starts 240 twips left of the window, so a control at left 240 in it sits on the
  // window's edge. It also overlaps the bottom 75 twips of the title band, which ends at 855.
  setTwipsGeometry(Frame2, -240, 780, 7815, 3915);

  BackBtn = pageButton(this, QStringLiteral("Back"), QStringLiteral("< Back"), 3675);
  NextBtn = pageButton(this, QStringLiteral("Next"), QStringLiteral("Next >"), 4800);
  ExitBtn = pageButton(this, QStringLiteral("Exit"), QStringLiteral("Exit"), 6060);
  for (ImageButton *b : {BackBtn, NextBtn, ExitBtn})
    b->setResetRoutine([this] { ResetButtons(); });
  // The lambdas call virtual methods at click time, so a page that overrides one, such as
  // NextPage(), needs no connection of its own.
  connect(BackBtn, &ImageButton::activated, this, [this] { PreviousPage(); });
  connect(NextBtn, &ImageButton::activated, this, [this] { NextPage(); });
  connect(ExitBtn, &ImageButton::activated, this, [this] { ExitPage(); });

  // Moves over the background and over Frame2 reset the buttons; the title
  // band does not.
  resetOnMouseMove(this, [this] { ResetButtons(); });
  resetOnMouseMove(Frame2, [this] { ResetButtons(); });
}

void WizardPage::ResetButtons() {
  // Back, Next and Exit first, then the page's own image buttons.
  resetButtons({BackBtn, NextBtn, ExitBtn});
  // The search goes through all depths, so buttons a page places in Frame2 are found without being
  // registered.
  for (ImageButton *b : findChildren<ImageButton *>())
    if (b != BackBtn && b != NextBtn && b != ExitBtn)
      b->reset();
}

void WizardPage::showMode(NextCaption next) {
  Label1->setText(edit() ? kEditTitle : kCreateTitle);
  // Group::None is tested because a default role has endsGroup true; without the test, pages
  // outside the groups would have their own Next caption overwritten.
  if (next == NextCaption::ByMode && role_.endsGroup && role_.group != toolkit::Group::None)
    NextBtn->setCaption(edit() ? QStringLiteral("Finish") : QStringLiteral("Next >"));
}

void WizardPage::leave() {
  setVisible(false);
  hide();
}

void WizardPage::enter(QWidget *window) {
  if (!window)
    return;
  window->show();
  window->setVisible(true);
}

void WizardPage::returnToEditMenu() {
  leave();
  enter(&Edit2::instance());
  // The flag falls last, so whatever Edit2 runs on being shown still finds the group in edit mode.
  setEdit(false);
}

void WizardPage::returnToMainMenu() {
  leave();
  enter(&ToolkitMain::instance());
}

void WizardPage::NextPage() {
  if (!checkNext())
    return;
  if (edit() && role_.endsGroup) {
    if (!saveGroup())
      return;
    returnToEditMenu();
    return;
  }
  WizardPage *next = nextPage();
  // The target is tested before leave(); otherwise a page without a successor would vanish with no
  // window in its place.
  if (!next)
    return;
  leave();
  enter(next);
  // At a page's first showing, enter() has by default already run init() through showEvent(), so
  // init() must bear being run twice in a row.
  next->init();
}

void WizardPage::PreviousPage() {
  // In edit mode, Back on Create4 goes to Create3, which opens the group; Back on Create3 goes to
  // Edit2.
  if (edit() && role_.opensGroup) {
    returnToEditMenu();
    return;
  }
  WizardPage *previous = previousPage();
  if (!previous)
    return;
  leave();
  enter(previous);
}

void WizardPage::ExitPage() {
  if (edit())
    returnToEditMenu();
  else
    returnToMainMenu();
}

void WizardPage::showEvent(QShowEvent *event) {
  if (!loaded_) {
    // Set before init() runs, so that a further show event during it does not start it again.
    loaded_ = true;
    CentreOnScreen(this);
    if (runsInitOnLoad())
      init();
  }
  QWidget::showEvent(event);
}

void WizardPage::closeEvent(QCloseEvent *event) {
  // The title bar's close does what Exit does, so a window always shows.
  event->ignore();
  // A close that reaches a page already hidden must not bring up another window.
  if (isVisible())
    ExitPage();
}
