#pragma once
// Wizard page Create9.

#include "toolkit/shell/WizardPage.h"

class Create9 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create9 &instance();

protected:
  Create9();
};
