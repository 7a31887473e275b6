#pragma once
// The confirmation of a deletion. Finish (DeleteSelectedProduct) removes the
// Product chosen on Delete1 and returns to the main menu; when the deletion
// cannot complete, nothing is removed, the page says why and stays.

#include "toolkit/shell/WizardPage.h"

class Delete2 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Delete2 &instance();
  void DeleteSelectedProduct();
  void NextPage() override { DeleteSelectedProduct(); }

  QLabel *Label3 = nullptr;
  QLabel *DeleteProductTxt = nullptr;
  QLabel *Label5 = nullptr;

protected:
  Delete2();
  WizardPage *previousPage() override;
};
