#pragma once
// Wizard page Create14.

#include "toolkit/shell/WizardPage.h"

class Create14 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create14 &instance();

protected:
  Create14();
};
