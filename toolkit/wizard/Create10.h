#pragma once
// "User Defined Fields", sections 1 to 3.
// Its page holds the edit flag of the whole group, Create10 to Create16.

#include "toolkit/wizard/SectionsPage.h"

class Create10 : public SectionsPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create10 &instance();

protected:
  Create10();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
};
