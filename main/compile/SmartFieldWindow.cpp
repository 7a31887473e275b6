/*
 * Shows the Product's SmartFields a page at a time in a fixed set of rows and collects the text
 * typed for each. InitSmartFieldWindow() reads the list and shows page 1, after which the rows are
 * refilled for each page. The boxes hold only the current page, so the page arrows and Next save
 * them into SmartFieldModule before moving on. Cancel and the title bar leave without that save
 * and return to the main window.
 */
#include "main/compile/SmartFieldWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "common/SingleWindow.h"
#include "common/CentreOnScreen.h"
#include "common/ImageButton.h"
#include "common/PagedList.h"
#include "common/Twips.h"
#include "main/compile/ConfirmWindow.h"
#include "main/compile/ReturnToMainWindow.h"
#include "main/compile/SmartFieldModule.h"
#include "main/shell/MainWindow.h"

SmartFieldWindow &SmartFieldWindow::instance() { return singleWindow<SmartFieldWindow>(); }

SmartFieldWindow::SmartFieldWindow(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SmartFieldWindow"));
  setWindowTitle(QStringLiteral("SmartFields"));
  setFixedSize(twipsToPixels(QSize(6600, 5760)));

  // Rows are 360 twips apart: the box of row 0 starts at 240 and that of row 9 at 3480, ending at
  // 3795, just above the line at 3960. They stay hidden until ShowSmartFieldPage() has something
  // to put in them.
  for (int k = 0; k < int(SmartFieldLbl.size()); ++k) {
    auto *l = new QLabel(this);
    l->setObjectName(QStringLiteral("SmartFieldLbl(%1)").arg(k));
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(twipsRect(240, 270 + k * 360, 2700, 285));
    l->hide();
    SmartFieldLbl[k] = l;
    resetOnMouseMove(l, [this] { BtnReset(); });
    auto *t = new QLineEdit(this);
    t->setObjectName(QStringLiteral("ReplacementTxt(%1)").arg(k));
    t->setGeometry(twipsRect(3060, 240 + k * 360, 3300, 315));
    t->setEnabled(false);
    t->hide();
    ReplacementTxt[k] = t;
  }

  Line1 = new QFrame(this);
  Line1->setObjectName(QStringLiteral("Line1"));
  Line1->setFrameShape(QFrame::HLine);
  Line1->setGeometry(twipsRect(240, 3960, 6120, 30));

  PageDownBtn = new ImageButton(ImageButton::Variant::PageArrow, QStringLiteral("PageDown"), this, ImageButton::Caption::None);
  PageDownBtn->setArrow(pictures::Arrow::Left);
  PageDownBtn->setTwipsGeometry(240, 4140, 450, 390);
  PageNum = new QLabel(this);
  PageNum->setObjectName(QStringLiteral("PageNum"));
  PageNum->setTextFormat(Qt::PlainText);
  PageNum->setAlignment(Qt::AlignCenter);
  PageNum->setGeometry(twipsRect(690, 4200, 1080, 255));
  PageUpBtn = new ImageButton(ImageButton::Variant::PageArrow, QStringLiteral("PageUp"), this, ImageButton::Caption::None);
  PageUpBtn->setArrow(pictures::Arrow::Right);
  PageUpBtn->setTwipsGeometry(1770, 4140, 450, 390);
  // Both arrows start disabled; ShowSmartFieldPage() decides which of them has a page to go to.
  PageDownBtn->disable();
  PageUpBtn->disable();
  connect(PageDownBtn, &ImageButton::activated, this, &SmartFieldWindow::PreviousSmartFieldPage);
  connect(PageUpBtn, &ImageButton::activated, this, &SmartFieldWindow::NextSmartFieldPage);

  CancelBtn = new ImageButton(ImageButton::Variant::Plain, QStringLiteral("Cancel"), this);
  CancelBtn->setCaption(QStringLiteral("Cancel"));
  CancelBtn->setTwipsGeometry(3960, 5040, 1140, 480);
  NextBtn = new ImageButton(ImageButton::Variant::Plain, QStringLiteral("Next"), this);
  NextBtn->setCaption(QStringLiteral("Next"));
  NextBtn->setTwipsGeometry(5220, 5040, 1140, 480);
  connect(CancelBtn, &ImageButton::activated, this, &SmartFieldWindow::CancelSmartFields);
  connect(NextBtn, &ImageButton::activated, this, &SmartFieldWindow::AcceptSmartFields);

  resetOnMouseMove(this, [this] { BtnReset(); });
}

void SmartFieldWindow::showEvent(QShowEvent *event) {
  // Centred on the first showing only, so in a later Build the window is not moved from where the
  // user left it.
  if (!loaded_) {
    loaded_ = true;
    CentreOnScreen(this);
  }
  QWidget::showEvent(event);
}

// Page arrows keep their disabled look; reset() leaves a disabled arrow alone.
void SmartFieldWindow::BtnReset() { resetButtons({NextBtn, CancelBtn, PageDownBtn, PageUpBtn}); }

// Without a main window the path is empty, which ReadFields() takes as an empty list, so the page
// has no rows. Texts still held in Replacements reappear in their boxes.
void SmartFieldWindow::InitSmartFieldWindow() {
  const MainWindow *main = MainWindow::instance();
  SmartFieldModule::ReadFields(main ? RegistryModule::Lists.productKeyPath(main->CurProduct) : QString());
  SmartFieldPage = 1;
  ShowSmartFieldPage(1);
}

void SmartFieldWindow::ShowSmartFieldPage(int page) {
  using namespace SmartFieldModule;
  // The count is taken from Fields again, so paging cannot run past the pairs that are read below.
  SmartFieldCount = int(Fields.size());
  const PageView v = pageView(SmartFieldCount, page, SmartFieldPageSize);
  // A page outside the list shows the nearest page, so what is shown is what
  // is saved.
  SmartFieldPage = v.page > 0 ? v.page : 1;
  SmartFieldPages = v.pageCount;

  // Every row is cleared away first, then those in use are shown. Otherwise a short last page
  // would keep rows of the page before: with 23 SmartFields, page 3 uses rows 0 to 2 and leaves 3
  // to 9 hidden.
  for (int k = 0; k < SmartFieldPageSize; ++k) {
    ReplacementTxt[k]->setEnabled(false);
    ReplacementTxt[k]->hide();
    SmartFieldLbl[k]->hide();
  }
  for (int k = 0; k < SmartFieldPageSize && v.rowShown(k); ++k) {
    // j counts from 1, as Replacements does, while Fields counts from 0. It has to match the j
    // worked out in SaveSmartFieldPage(), or a text would be saved under another token.
    const int j = v.itemIndex(k) + 1;
    SmartFieldLbl[k]->setText(Fields[j - 1].token);
    SmartFieldLbl[k]->show();
    // value() gives an empty text for an index outside the list, where operator[] would be
    // invalid.
    ReplacementTxt[k]->setText(Replacements.value(j));
    ReplacementTxt[k]->setEnabled(true);
    ReplacementTxt[k]->show();
  }

  // Both arrows are enabled first and then disabled where there is no page to go to, so the
  // outcome does not depend on the page shown before.
  PageDownBtn->enable(ImageButton::EnableForm::HideHoverAndPressed);
  PageUpBtn->enable(ImageButton::EnableForm::HideHoverAndPressed);
  if (!v.nextEnabled)
    PageUpBtn->disable();
  if (!v.previousEnabled)
    PageDownBtn->disable();
  PageNum->setText(v.label);
}

void SmartFieldWindow::SaveSmartFieldPage() {
  using namespace SmartFieldModule;
  for (int k = 0; k < SmartFieldPageSize; ++k) {
    // Row 2 of page 3 gives (3 - 1) * 10 + 2 + 1 = 23, the 23rd SmartField.
    const int j = (SmartFieldPage - 1) * SmartFieldPageSize + k + 1;
    // Skips rows past the end of the list. With 23 SmartFields, rows 3 to 9 of page 3 give 24 to
    // 30; their hidden boxes may still hold text from an earlier page, which must not be stored.
    if (j < 1 || j > SmartFieldCount || j > Fields.size() || j >= Replacements.size())
      continue;
    Replacements[j] = ReplacementTxt[k]->text();
    Fields[j - 1].text = Replacements[j];
  }
}

void SmartFieldWindow::PreviousSmartFieldPage() {
  // Saved before the page number changes, because SaveSmartFieldPage() works out the positions
  // from SmartFieldPage. The other order would store these texts under the SmartFields of the
  // neighbouring page.
  SaveSmartFieldPage();
  if (SmartFieldPage != 1)
    --SmartFieldPage;
  ShowSmartFieldPage(SmartFieldPage);
}

void SmartFieldWindow::NextSmartFieldPage() {
  SaveSmartFieldPage();
  // On the last page the number stays as it is and the same page is drawn again from the texts
  // just saved.
  if (SmartFieldPage != SmartFieldPages)
    ++SmartFieldPage;
  ShowSmartFieldPage(SmartFieldPage);
}

void SmartFieldWindow::AcceptSmartFields() {
  // The page on screen has not been saved yet if no arrow was used since typing, so this must come
  // before the confirmation reads the pairs.
  SaveSmartFieldPage();
  hide();
  ConfirmWindow &next = ConfirmWindow::instance();
  // Shown before its entry point runs, the order used for each step of the Build.
  next.show();
  next.InitConfirmWindow();
}

void SmartFieldWindow::CancelSmartFields() { ReturnToMainWindow(this); }

void SmartFieldWindow::closeEvent(QCloseEvent *event) {
  // Closing from the title bar abandons the Build, as Cancel does.
  event->ignore();
  // The ignored event leaves the window open, and Cancel then hides it. A close request that
  // reaches a window already hidden does not reload the main window a second time.
  if (isVisible())
    CancelSmartFields();
}
