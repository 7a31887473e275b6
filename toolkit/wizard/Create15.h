#pragma once
// Wizard page Create15.

#include "toolkit/shell/WizardPage.h"

class Create15 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create15 &instance();

protected:
  Create15();
};
