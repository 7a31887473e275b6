#pragma once
// The topic order step of a Build ("Topic Order"): the chosen topics ten
// rows a page; the selected topic moves one place earlier ("-") or later
// ("+"); Next writes the order into TopicData and goes on; Cancel abandons
// the Build.
//
// One instance for the whole run (instance()), shown and hidden.

#include <QWidget>
#include <array>

#include "common/TopicOrderControls.h"

class ImageButton;
class QLabel;
class QRadioButton;

class TopicOrderWindow : public QWidget, public TopicOrderControls<10> {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  // The one instance, made on first use.
  static TopicOrderWindow &instance();

  // Public variables (OrderCurrentView and OrderChosenOption come with the
  // view): the dependency step skipped itself in this Build; the counter of
  // InitTopicOrder.
  bool HideDepends = false;
  int ordermodulecount = 0;

  // Entry point of the step, run after InitTopicOrder: skips the step when
  // "Display Order Screen" is unticked or fewer than two topics are chosen,
  // else leaves the window waiting.
  void InitTopicOrderWindow();

  // Actions.
  void ApplyTopicOrder();   // Next
  void CancelTopicOrder();  // Cancel
  void PreviousOrderPage(); // page arrows
  void NextOrderPage();
  void MoveTopicEarlier();  // "-"
  void MoveTopicLater();    // "+"
  // A row was clicked or selected from code.
  void OrderOptionClick(int index);
  void BtnReset();

  // The rows, page arrows and page number come with the order's controls.
  ImageButton *MoveDownBtn, *MoveUpBtn, *CancelBtn, *NextBtn;

protected:
  explicit TopicOrderWindow(QWidget *parent = nullptr);
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  // Hands over to the SmartField step, or to the confirmation.
  void goOn(bool skipped);
  bool loaded_ = false;
};
