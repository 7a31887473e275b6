#include "main/compile/DCEWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>

#include "common/SingleWindow.h"
#include "common/CentreOnScreen.h"
#include "common/ImageButton.h"
#include "common/Twips.h"
#include "main/compile/DCEModule.h"
#include "main/compile/ReturnToMainWindow.h"
#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"
#include "platform/dialogs/Dialogs.h"

namespace {

// Runs a step of the office; a failure (the office gone, the manual already
// closed) is passed over.
template <typename F> void quietly(F &&f) {
  try {
    f();
  } catch (...) {
  }
}

} // namespace

DCEWindow &DCEWindow::instance() { return singleWindow<DCEWindow>(); }

DCEWindow::DCEWindow(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DCEWindow"));
  setWindowTitle(QStringLiteral("Compiling Product"));
  setFixedSize(twipsToPixels(QSize(6480, 2520)));
  setMouseTracking(true);

  Label3 = new QLabel(QStringLiteral("Status:"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setGeometry(twipsRect(240, 240, 900, 285));
  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setTextFormat(Qt::PlainText);
  Label1->setGeometry(twipsRect(1200, 240, 5040, 285));
  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setTextFormat(Qt::PlainText);
  Label2->setGeometry(twipsRect(240, 600, 6000, 285));
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setGeometry(twipsRect(240, 1080, 6000, 360));

  auto makeButton = [this](const QString &name, const QString &caption, int left) {
    auto *b = new ImageButton(ImageButton::Variant::Plain, name, this);
    b->setCaption(caption);
    b->setTwipsGeometry(left, 1680, 1920, 480);
    return b;
  };
  ViewBtn = makeButton(QStringLiteral("View"), QStringLiteral("View Product"), 240);
  ReturnBtn = makeButton(QStringLiteral("Return"), QStringLiteral("Return To Tovu"), 2280);
  ExitBtn = makeButton(QStringLiteral("Exit"), QStringLiteral("Exit"), 4320);
  connect(ViewBtn, &ImageButton::activated, this, &DCEWindow::ViewProduct);
  connect(ReturnBtn, &ImageButton::activated, this, &DCEWindow::CloseAndReturn);
  connect(ExitBtn, &ImageButton::activated, this, &DCEWindow::ExitProgram);
  showButtons(false);
}

void DCEWindow::showEvent(QShowEvent *event) {
  if (!loaded_) {
    loaded_ = true;
    CentreOnScreen(this);
    ProgressBar1->setValue(0);
  }
  QWidget::showEvent(event);
}

void DCEWindow::showButtons(bool shown) {
  for (ImageButton *b : {ViewBtn, ReturnBtn, ExitBtn}) {
    b->reset();
    b->setVisible(shown);
    b->captionLabel()->setVisible(shown);
  }
}

void DCEWindow::initDCEModule() {
  using MainWindowViewModule::TopicData;
  // The buttons come only once the compile has returned.
  showButtons(false);
  ProgressBar1->show();
  Label2->setText(QString());
  Label1->setText(QStringLiteral("Working..."));
  QCoreApplication::processEvents(); // the window paints before the office starts
  selectedCount = int(TopicData.ticked.count(1));
  QStringList files;
  for (int k = 0; k < TopicData.size() && k < TopicData.ticked.size(); ++k)
    if (TopicData.ticked[k] == 1)
      files << TopicData.paths.value(k);

  compiling_ = true;
  DCEModule::Compile(files, MainWindow::instance()->OutputDocument->text());
  compiling_ = false;

  ProgressBar1->hide();
  showButtons(true);

  if (const QString text = DCEModule::LastOutcome.message(); !text.isEmpty())
    dialogs::message(windowTitle(), text, dialogs::Buttons::Ok, this);
}

// View leaves the manual shown in the office: the saved file, else the
// Build's manual so that the user can save it elsewhere. When there is none
// to show, it says why, and an office left with nothing in it is ended.
void DCEWindow::ViewProduct() {
  QString note;
  if (DCEModule::WordApp) {
    try {
      note = DCEModule::WordApp->view();
    } catch (const std::exception &e) {
      note = QStringLiteral("There is no manual to show: %1.").arg(QString::fromUtf8(e.what()));
      quietly([] { DCEModule::WordApp->quitIfIdle(); });
    }
  } else {
    note = QStringLiteral("There is no manual to show: the word processor could not be started.");
  }
  DCEModule::WordApp.reset(); // the office keeps running with the manual
  ProgressBar1->show();
  showButtons(false);
  if (!note.isEmpty())
    dialogs::message(windowTitle(), note, dialogs::Buttons::Ok, this);
  ReturnToMainWindow(this);
}

// Return and Exit close this Build's manual, and end the office when
// nothing is left in it: no manual the user is viewing, no work of another
// Tovu. Other documents are not touched, and the office is never left
// running with nothing to show.
static void closeTheManual() {
  if (!DCEModule::WordApp)
    return;
  quietly([] { DCEModule::WordApp->closeManual(); });
  quietly([] { DCEModule::WordApp->quitIfIdle(); });
}

void DCEWindow::CloseAndReturn() {
  closeTheManual();
  DCEModule::WordApp.reset();
  ProgressBar1->show();
  showButtons(false);
  ReturnToMainWindow(this);
}

void DCEWindow::ExitProgram() {
  closeTheManual();
  DCEModule::WordApp.reset();
  MainWindow::EndProgram();
}

void DCEWindow::closeEvent(QCloseEvent *event) {
  // Closing from the title bar: nothing while the compile runs, Return To
  // Tovu afterwards.
  event->ignore();
  if (!compiling_)
    CloseAndReturn();
}

void DCEWindow::mouseMoveEvent(QMouseEvent *event) {
  // Back to the normal look; buttons that are hidden stay hidden, so none
  // can appear during a compile.
  for (ImageButton *b : {ViewBtn, ReturnBtn, ExitBtn})
    if (b->isVisible())
      b->reset();
  QWidget::mouseMoveEvent(event);
}
