/*
 * Closes the run of user-defined field pages and gathers what they hold. The texts come from
 * SectionsPage, the three flags of each section from the boxes of Create14, Create15 and this
 * page, and saveGroup writes them together.
 */
#include "toolkit/wizard/Create16.h"

#include "common/Captions.h"
#include "common/SingleWindow.h"
#include "toolkit/wizard/Create14.h"
#include "toolkit/wizard/Create15.h"
#include "toolkit/wizard/Create19.h"
#include "toolkit/wizard/EditSave.h"
#include "toolkit/wizard/SectionsPage.h"

Create16 &Create16::instance() { return singleWindow<Create16>(); }

Create16::Create16()
    : SectionFlagsPage(QStringLiteral("Create16"), QStringLiteral("Display User Defined Fields:"),
                       QStringLiteral("ShowUserDefined"), userdef::readShown, /*endsGroup=*/true) {}

userdef::Sections Create16::groupValues() {
  userdef::Sections s = SectionsPage::sections();
  for (int n = 1; n <= tree::kUserDefinedCount; ++n) {
    // Boxes count from 1 and sections from 0, so box(1) fills s[0].
    s[n - 1].allowNo = Create14::instance().box(n)->isChecked();
    s[n - 1].byDefault = Create15::instance().box(n)->isChecked();
    s[n - 1].shown = Create16::instance().box(n)->isChecked();
  }
  return s;
}

WizardPage *Create16::nextPage() { return &Create19::instance(); }

WizardPage *Create16::previousPage() { return &Create15::instance(); }

bool Create16::saveGroup() {
  const QString key = toolkit::state().ProductRegKey;
  const userdef::Sections values = groupValues();
  // The texts as loaded go to the write beside the current values.
  const userdef::LoadedTexts loaded = SectionsPage::loadedTexts();
  return saveEditGroup([&] { userdef::write(key, values, loaded); }, this);
}
