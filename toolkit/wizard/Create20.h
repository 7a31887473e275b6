#pragma once
// The "Reorder Topics" page: the Product's topics six to a page, the chosen
// one moved a place earlier ("-") or later ("+"). Creating a Product, Next
// hands the order back to the topics page and goes on to the dependencies;
// editing one, Finish stores the topics in the new order with their
// dependency tables renumbered.

#include <array>

#include "common/TopicOrder.h"
#include "toolkit/shell/WizardPage.h"
#include "toolkit/wizard/ProductReg.h"

class ImageButton;
class QLabel;
class QRadioButton;

class Create20 : public WizardPage, public TopicOrderView {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static constexpr int kOrderPageSize = 6;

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

  std::array<QRadioButton *, kOrderPageSize> OrderOption{};
  ImageButton *MoveDownBtn = nullptr;
  ImageButton *MoveUpBtn = nullptr;
  ImageButton *PageDownBtn = nullptr;
  ImageButton *PageUpBtn = nullptr;
  QLabel *PageNum = nullptr;

  // TopicOrderView
  int orderRows() const override { return kOrderPageSize; }
  void hideOrderRow(int row) override;
  void showOrderRow(int row, const QString &name) override;
  void setPreviousPageEnabled(bool enabled) override;
  void setNextPageEnabled(bool enabled) override;
  void setPageNumber(const QString &text) override;
  void selectOrderRow(int row) override;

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
