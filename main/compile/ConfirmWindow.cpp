/*
 * Lays out the coming manual as text and then passes control either to the compile window or back
 * to the main window. The summary is read from the main window's controls, TopicData and the
 * SmartField list, with the user-defined sections slotted in between the fixed parts.
 * InitConfirmWindow has to run after the window is shown, because it may go straight on to
 * ConfirmAndCompile, which hides the window again.
 */
#include "main/compile/ConfirmWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>

#include "common/SingleWindow.h"
#include "common/CentreOnScreen.h"
#include "common/ImageButton.h"
#include "common/Twips.h"
#include "main/compile/DCEWindow.h"
#include "main/compile/ReturnToMainWindow.h"
#include "main/compile/SmartFieldModule.h"
#include "main/compile/TopicOrderWindow.h"
#include "main/shell/MainWindow.h"
#include "main/shell/TopicData.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

ConfirmWindow &ConfirmWindow::instance() { return singleWindow<ConfirmWindow>(); }

ConfirmWindow::ConfirmWindow(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ConfirmWindow"));
  setWindowTitle(QStringLiteral("Confirm Selections"));
  setFixedSize(twipsToPixels(QSize(6000, 5400)));

  Label1 = new QLabel(QStringLiteral("Current Product Layout:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(twipsRect(120, 120, 5760, 255));

  Text1 = new QPlainTextEdit(this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text1->setGeometry(twipsRect(120, 420, 5760, 4080));

  CancelBtn = new ImageButton(ImageButton::Variant::Plain, QStringLiteral("Cancel"), this);
  CancelBtn->setCaption(QStringLiteral("Cancel"));
  CancelBtn->setTwipsGeometry(3480, 4680, 1140, 480);
  ConfirmBtn = new ImageButton(ImageButton::Variant::Plain, QStringLiteral("Confirm"), this);
  ConfirmBtn->setCaption(QStringLiteral("Confirm"));
  ConfirmBtn->setTwipsGeometry(4740, 4680, 1140, 480);
  connect(CancelBtn, &ImageButton::activated, this, &ConfirmWindow::CancelConfirm);
  connect(ConfirmBtn, &ImageButton::activated, this, &ConfirmWindow::ConfirmAndCompile);

  resetOnMouseMove(this, [this] { BtnReset(); });
  resetOnMouseMove(Label1, [this] { BtnReset(); });
}

void ConfirmWindow::showEvent(QShowEvent *event) {
  // Only the first showing centres the window; later ones leave it where it is.
  if (!loaded_) {
    loaded_ = true;
    CentreOnScreen(this);
    if (HideOrder)
      TopicOrderWindow::instance().hide();
  }
  QWidget::showEvent(event);
}

void ConfirmWindow::BtnReset() { resetButtons({ConfirmBtn, CancelBtn}); }

QString ConfirmWindow::ConfirmUserDef(int thispos) {
  const MainWindow *main = MainWindow::instance();
  QString out;
  if (!main)
    return out;
  // Sections count from 1, as they do in InsertUserDefined. With sections 2 and 5 ticked and both
  // placed at 1, the call for 1 gives the text of 2, a blank line, the text of 5 and a blank line.
  for (int k = 1; k <= 10; ++k)
    if (main->UserDef[k]->isChecked() && RegistryModule::Options.UserDefinedPositions[k] == thispos)
      out += main->UserDef[k]->text() + kCrLf + kCrLf;
  return out;
}

// Follows the order in which the compile assembles the manual, with places 0 to 4 behind the
// cover, content summary, table of contents, topics and conclusion. A change of order there has to
// be made here too.
QString ConfirmWindow::ConfirmText() {
  using MainWindowViewModule::TopicData;
  const MainWindow *main = MainWindow::instance();
  if (!main)
    return {};
  QString text;
  if (main->CoverPage->isChecked())
    text += QStringLiteral("Cover Page: ") + main->CoverPageList->currentText() + kCrLf + kCrLf;
  text += ConfirmUserDef(0);
  if (main->CourseBrief->isChecked())
    text += QStringLiteral("Content Summary") + kCrLf + kCrLf;
  text += ConfirmUserDef(1);
  if (main->TOC->isChecked())
    text += QStringLiteral("Table of Contents") + kCrLf + kCrLf;
  text += ConfirmUserDef(2);
  text += QStringLiteral("Topics:") + kCrLf + kCrLf;
  // Both lengths bound the loop, so a tick list shorter than the topic list is never read past its
  // end.
  for (int i = 0; i < TopicData.size() && i < TopicData.ticked.size(); ++i)
    if (TopicData.ticked[i] == 1)
      text += QStringLiteral("  + ") + TopicData.names[i] + kCrLf;
  text += ConfirmUserDef(3);
  // Topic lines end in a single CR LF, so the one in front supplies the blank line before the
  // conclusion.
  if (main->Conclusion->isChecked())
    text += kCrLf + QStringLiteral("Conclusion") + kCrLf + kCrLf;
  text += ConfirmUserDef(4);
  if (main->SmartFieldChk->isChecked()) {
    text += QStringLiteral("-----") + kCrLf + QStringLiteral("SmartFields:") + kCrLf + kCrLf;
    // The SmartFields as read when the SmartField step started, each with
    // the text typed for it.
    for (const SmartFieldModule::SmartField &f : SmartFieldModule::Fields)
      text += f.token + QStringLiteral(" -> ") + f.text + kCrLf;
  }
  return text;
}

void ConfirmWindow::InitConfirmWindow() {
  Text1->clear();
  QString shown = ConfirmText();
  // Only the displayed copy gets bare line feeds; ConfirmText keeps CR LF for its callers.
  shown.replace(kCrLf, QStringLiteral("\n"));
  Text1->setPlainText(shown);
  const MainWindow *main = MainWindow::instance();
  // Without a main window the summary is empty and the window simply waits.
  if (main && !main->DisplayConf->isChecked())
    ConfirmAndCompile();
}

// Serves both the button and the skipped confirmation, so the two start the compile identically.
void ConfirmWindow::ConfirmAndCompile() {
  hide();
  DCEWindow &next = DCEWindow::instance();
  next.show();
  next.initDCEModule();
}

void ConfirmWindow::CancelConfirm() { ReturnToMainWindow(this); }

void ConfirmWindow::closeEvent(QCloseEvent *event) {
  // Closing from the title bar abandons the Build, as Cancel does.
  event->ignore();
  // A close that arrives while the window is hidden must not bring the main window back.
  if (isVisible())
    CancelConfirm();
}
