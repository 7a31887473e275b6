#include "toolkit/shell/Edit2.h"

#include "common/SingleWindow.h"

Edit2 &Edit2::instance() { return singleWindow<Edit2>(); }

Edit2::Edit2() : WizardPage(QStringLiteral("Edit2"), QString()) {}
