#pragma once
// Wizard page Create5.

#include "toolkit/shell/WizardPage.h"

class Create5 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create5 &instance();

protected:
  Create5();
};
