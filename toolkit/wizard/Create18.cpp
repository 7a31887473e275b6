#include "toolkit/wizard/Create18.h"

#include "common/SingleWindow.h"

Create18 &Create18::instance() { return singleWindow<Create18>(); }

Create18::Create18()
    : WizardPage(QStringLiteral("Create18"), QStringLiteral("Finish"),
                 {toolkit::Group::ExportSettings, /*opensGroup=*/true, /*endsGroup=*/true}) {}
