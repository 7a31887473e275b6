#include "toolkit/wizard/Create7.h"

#include "common/SingleWindow.h"

Create7 &Create7::instance() { return singleWindow<Create7>(); }

Create7::Create7()
    : WizardPage(QStringLiteral("Create7"), QStringLiteral("Conclusion Options"),
                 {toolkit::Group::Conclusion, /*opensGroup=*/true, /*endsGroup=*/true}) {}
