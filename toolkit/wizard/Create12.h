#pragma once
// Wizard page Create12.

#include "toolkit/shell/WizardPage.h"

class Create12 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create12 &instance();

protected:
  Create12();
};
