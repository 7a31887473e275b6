#pragma once
// Wizard page Create4.

#include "toolkit/shell/WizardPage.h"

class Create4 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create4 &instance();

protected:
  Create4();
};
