#include "toolkit/wizard/Create3.h"

#include "common/SingleWindow.h"

Create3 &Create3::instance() { return singleWindow<Create3>(); }

Create3::Create3()
    : WizardPage(QStringLiteral("Create3"), QStringLiteral("Cover Page Options"),
                 {toolkit::Group::CoverPages, /*opensGroup=*/true, /*endsGroup=*/false}) {}
