#pragma once
// Wizard page Create2.

#include "toolkit/shell/WizardPage.h"

class Create2 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create2 &instance();

protected:
  Create2();
};
