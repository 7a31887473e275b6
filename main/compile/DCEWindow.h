#pragma once
// The compiling window ("Compiling Product"): runs the compile of one Build
// while it shows the status, the document being inserted and the progress,
// then offers View Product, Return To Tovu and Exit.
//
// One instance for the whole run (instance()), shown and hidden.

#include <QWidget>

class ImageButton;
class QLabel;
class QProgressBar;

class DCEWindow : public QWidget {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  // The one instance, made on first use.
  static DCEWindow &instance();

  // Entry point of the last Build step, called right after the window was
  // shown: compiles the manual, then shows the three buttons.
  void initDCEModule();

  // The number of chosen topics of the compile under way or last run.
  int selectedCount = 0;

  // Actions of the three buttons.
  void ViewProduct();
  void CloseAndReturn();
  void ExitProgram();

  // True while the compile runs.
  bool compiling() const { return compiling_; }

  QLabel *Label1, *Label2, *Label3;
  QProgressBar *ProgressBar1;
  ImageButton *ViewBtn, *ReturnBtn, *ExitBtn;

protected:
  explicit DCEWindow(QWidget *parent = nullptr);
  void closeEvent(QCloseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void showButtons(bool shown);
  bool compiling_ = false;
  bool loaded_ = false;
};
