#pragma once
// Wizard page Create3.

#include "toolkit/shell/WizardPage.h"

class Create3 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create3 &instance();

protected:
  Create3();
};
