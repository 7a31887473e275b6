#pragma once
// "User Defined Fields Options": "Display User Defined Fields:"
// (ShowUserDefined1 to 10). Its Next, captioned "Next >" in both modes, saves
// the user-defined fields group in edit mode.

#include "toolkit/wizard/SectionFlagsPage.h"
#include "toolkit/wizard/UserDefinedSections.h"

class Create16 : public SectionFlagsPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create16 &instance();

  // All ten sections as the group's seven pages hold them.
  static userdef::Sections groupValues();

protected:
  Create16();
  WizardPage *nextPage() override;
  WizardPage *previousPage() override;
  bool saveGroup() override;
};
