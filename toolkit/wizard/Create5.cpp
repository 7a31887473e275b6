#include "toolkit/wizard/Create5.h"

#include "common/SingleWindow.h"

Create5 &Create5::instance() { return singleWindow<Create5>(); }

Create5::Create5()
    : WizardPage(QStringLiteral("Create5"), QStringLiteral("Content Summary Options"),
                 {toolkit::Group::ContentSummary, /*opensGroup=*/true, /*endsGroup=*/true}) {}
