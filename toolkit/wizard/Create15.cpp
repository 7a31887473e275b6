/*
 * Passes the base page its caption, the box name DefaultUserDef and the reader
 * userdef::readByDefault. It doesn't end its group either; Create16 collects its boxes for the
 * save.
 */
#include "toolkit/wizard/Create15.h"

#include "common/SingleWindow.h"
#include "toolkit/wizard/Create14.h"
#include "toolkit/wizard/Create16.h"

Create15 &Create15::instance() { return singleWindow<Create15>(); }

Create15::Create15()
    : SectionFlagsPage(QStringLiteral("Create15"), QStringLiteral("Selected By Default:"),
                       QStringLiteral("DefaultUserDef"), userdef::readByDefault, /*endsGroup=*/false) {}

WizardPage *Create15::nextPage() { return &Create16::instance(); }

WizardPage *Create15::previousPage() { return &Create14::instance(); }
