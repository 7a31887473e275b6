/*
 * Passes the base page its caption, the box name AllowNoUserDefined and the reader
 * userdef::readAllowNo. This page doesn't end its group; Create16 reads its boxes when the group
 * is saved.
 */
#include "toolkit/wizard/Create14.h"

#include "common/SingleWindow.h"
#include "toolkit/wizard/Create13.h"
#include "toolkit/wizard/Create15.h"

Create14 &Create14::instance() { return singleWindow<Create14>(); }

Create14::Create14()
    : SectionFlagsPage(QStringLiteral("Create14"), QStringLiteral("Allow User To Disable:"),
                       QStringLiteral("AllowNoUserDefined"), userdef::readAllowNo, /*endsGroup=*/false) {}

WizardPage *Create14::nextPage() { return &Create15::instance(); }

WizardPage *Create14::previousPage() { return &Create13::instance(); }
