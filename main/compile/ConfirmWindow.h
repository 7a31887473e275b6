#pragma once
// The confirmation step of a Build ("Confirm Selections"): the layout of the
// manual about to be compiled, part by part, with the SmartFields and their
// texts. Confirm starts the compile; Cancel abandons the Build. With
// "Display Confirmation Before Compiling" unticked the compile starts at once.
//
// One instance for the whole run (instance()), shown and hidden.

#include <QString>
#include <QWidget>

class ImageButton;
class QLabel;
class QPlainTextEdit;

class ConfirmWindow : public QWidget {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  // The one instance, made on first use.
  static ConfirmWindow &instance();

  // Set by the topic order step when it skipped itself.
  bool HideOrder = false;

  // Entry point of the step, run right after the window was shown: builds
  // the summary, then waits, or goes straight on to compiling when
  // confirmation is switched off.
  void InitConfirmWindow();

  // The summary of the manual the main window's choices describe, lines
  // ended by CR LF.
  static QString ConfirmText();
  // The lines of the ticked user-defined sections placed at `thispos`, in
  // section-number order.
  static QString ConfirmUserDef(int thispos);

  // Actions.
  void ConfirmAndCompile(); // Confirm
  void CancelConfirm();     // Cancel
  void BtnReset();

  QLabel *Label1;
  QPlainTextEdit *Text1;
  ImageButton *ConfirmBtn, *CancelBtn;

protected:
  explicit ConfirmWindow(QWidget *parent = nullptr);
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  bool loaded_ = false;
};
