#pragma once
// The "Reorder Topics" page: the Product's topics six to a page, the chosen
// one moved a place earlier ("-") or later ("+"). Creating a Product, Next
// hands the order back to the topics page and goes on to the dependencies;
// editing one, Finish stores the topics in the new order with their
// dependency tables renumbered.

#include <array>

#include "common/TopicOrderControls.h"
#include "toolkit/shell/WizardPage.h"
#include "toolkit/wizard/ProductReg.h"

class ImageButton;
class QLabel;
class QRadioButton;

class Create20 : public WizardPage, public TopicOrderControls<6> {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static constexpr int kOrderPageSize = kRows;

  static Create20 &instance();
  void init() override; // initThis20

  int ordermodulecount = 0;

  // The list and its paging (the topic order model).
  TopicOrderList order;
  void InitTopicOrder();
  void ShowOrderPage(int page);
  void MoveTopic(int row, int direction);

  // The page's actions.
  void PreviousTopicPage();
  void NextTopicPage();
  void MoveTopicDown(); // one place earlier
  void MoveTopicUp();   // one place later

  // The rows, page arrows and page number come with the order's controls.
  ImageButton *MoveDownBtn = nullptr;
  ImageButton *MoveUpBtn = nullptr;

protected:
  Create20();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
  bool checkNext() override;
  bool saveGroup() override;
  bool runsInitOnLoad() const override { return !edit(); }

private:
  TopicTables tables_; // edit mode: the stored topics as loaded
};
