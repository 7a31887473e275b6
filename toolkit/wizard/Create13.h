#pragma once
// Wizard page Create13.

#include "toolkit/shell/WizardPage.h"

class Create13 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create13 &instance();

protected:
  Create13();
};
