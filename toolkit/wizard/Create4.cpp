#include "toolkit/wizard/Create4.h"

#include "common/SingleWindow.h"

Create4 &Create4::instance() { return singleWindow<Create4>(); }

Create4::Create4()
    : WizardPage(QStringLiteral("Create4"), QStringLiteral("Cover Page Options"),
                 {toolkit::Group::CoverPages, /*opensGroup=*/false, /*endsGroup=*/true}) {}
