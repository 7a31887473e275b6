#pragma once
// Wizard page Create7.

#include "toolkit/shell/WizardPage.h"

class Create7 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create7 &instance();

protected:
  Create7();
};
