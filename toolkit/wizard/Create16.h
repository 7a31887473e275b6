#pragma once
// Wizard page Create16.

#include "toolkit/shell/WizardPage.h"

class Create16 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create16 &instance();

protected:
  Create16();
};
