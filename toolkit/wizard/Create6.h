#pragma once
// Wizard page Create6.

#include "toolkit/shell/WizardPage.h"

class Create6 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create6 &instance();

protected:
  Create6();
};
