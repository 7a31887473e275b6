#include "toolkit/wizard/Create16.h"

#include "common/SingleWindow.h"

Create16 &Create16::instance() { return singleWindow<Create16>(); }

Create16::Create16()
    : WizardPage(QStringLiteral("Create16"), QStringLiteral("User Defined Fields Options"),
                 {toolkit::Group::UserDefinedFields, /*opensGroup=*/false, /*endsGroup=*/true}) {}
