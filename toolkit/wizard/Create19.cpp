#include "toolkit/wizard/Create19.h"

#include "common/SingleWindow.h"

Create19 &Create19::instance() { return singleWindow<Create19>(); }

Create19::Create19()
    : WizardPage(QStringLiteral("Create19"), QStringLiteral("SmartFields"),
                 {toolkit::Group::SmartFields, /*opensGroup=*/true, /*endsGroup=*/true}) {}
