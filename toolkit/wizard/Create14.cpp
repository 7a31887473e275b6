#include "toolkit/wizard/Create14.h"

#include "common/SingleWindow.h"

Create14 &Create14::instance() { return singleWindow<Create14>(); }

Create14::Create14()
    : WizardPage(QStringLiteral("Create14"), QStringLiteral("User Defined Fields Options"),
                 {toolkit::Group::UserDefinedFields, /*opensGroup=*/false, /*endsGroup=*/false}) {}
