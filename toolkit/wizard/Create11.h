/*
 * Declares a page that singleWindow() creates, as a friend, because the constructor is protected.
 */
#pragma once
// "User Defined Fields", sections 4 to 5.

#include "toolkit/wizard/SectionsPage.h"

class Create11 : public SectionsPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create11 &instance();

protected:
  Create11();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
};
