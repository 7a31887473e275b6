#include "toolkit/wizard/Create13.h"

#include "common/SingleWindow.h"
#include "toolkit/wizard/Create12.h"
#include "toolkit/wizard/Create14.h"
#include "toolkit/wizard/Create19.h"
#include "toolkit/wizard/SectionFlagsPage.h"

Create13 &Create13::instance() { return singleWindow<Create13>(); }

Create13::Create13() : SectionsPage(QStringLiteral("Create13"), 9, 10, /*opensGroup=*/false) {}

// The flag pages follow when a section has a document, and always in edit
// mode, where the group ends with their save. A new Product without sections
// skips them; their boxes are reset so that it never stores ticks left from
// an earlier run of the wizard.
WizardPage *Create13::nextPage() {
  if (edit() || userdef::anyInUse(sections()))
    return &Create14::instance();
  SectionFlagsPage::resetAll();
  return &Create19::instance();
}

WizardPage *Create13::previousPage() { return &Create12::instance(); }
