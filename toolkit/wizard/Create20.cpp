#include "toolkit/wizard/Create20.h"

#include "common/SingleWindow.h"

Create20 &Create20::instance() { return singleWindow<Create20>(); }

Create20::Create20()
    : WizardPage(QStringLiteral("Create20"), QStringLiteral("Reorder Topics"),
                 {toolkit::Group::TopicOrder, /*opensGroup=*/true, /*endsGroup=*/true}) {}
