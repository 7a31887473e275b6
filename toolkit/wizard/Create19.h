#pragma once
// Wizard page Create19.

#include "toolkit/shell/WizardPage.h"

class Create19 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create19 &instance();

protected:
  Create19();
};
