/*
 * Declares a page reached through instance(), which supplies only its neighbours and leaves the
 * rest to SectionsPage.
 */
#pragma once
// "User Defined Fields", sections 6 to 8.

#include "toolkit/wizard/SectionsPage.h"

class Create12 : public SectionsPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create12 &instance();

protected:
  Create12();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
};
