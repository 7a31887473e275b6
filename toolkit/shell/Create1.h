#pragma once
// The wizard's welcome page. It has no init and no mode: Next enters the
// product setup page and calls its init; Back and Exit both return to the
// main menu.

#include "toolkit/shell/WizardPage.h"

class Create1 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create1 &instance();

  QLabel *Label3 = nullptr;
  QLabel *Label4 = nullptr;
  QLabel *Label5 = nullptr;

  void PreviousPage() override { ExitPage(); }

protected:
  Create1();
  WizardPage *nextPage() override;
};
