#include "toolkit/wizard/Create10.h"

#include "common/SingleWindow.h"
#include "toolkit/wizard/Create11.h"
#include "toolkit/wizard/Create8.h"
#include "toolkit/wizard/Create9.h"

Create10 &Create10::instance() { return singleWindow<Create10>(); }

Create10::Create10() : SectionsPage(QStringLiteral("Create10"), 1, 3, /*opensGroup=*/true) {}

WizardPage *Create10::nextPage() { return &Create11::instance(); }

// Create mode only: in edit mode Back returns to Edit2. With more than one
// topic the road came through the dependencies page.
WizardPage *Create10::previousPage() {
  if (Create8::instance().thisTopicCount > 1)
    return &Create9::instance();
  return &Create8::instance();
}
