#pragma once
// Wizard page Create10.

#include "toolkit/shell/WizardPage.h"

class Create10 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create10 &instance();

protected:
  Create10();
};
