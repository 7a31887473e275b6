#pragma once
// Wizard page Create17.

#include "toolkit/shell/WizardPage.h"

class Create17 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create17 &instance();

protected:
  Create17();
};
