/*
 * Adds one more sections page to the wizard, a single shared window that supplies its own
 * neighbours.
 */
#pragma once
// "User Defined Fields", sections 9 to 10.

#include "toolkit/wizard/SectionsPage.h"

class Create13 : public SectionsPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create13 &instance();

protected:
  Create13();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
};
