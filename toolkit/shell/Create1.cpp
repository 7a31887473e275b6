/*
 * Puts up the wizard's opening text and names the page that follows it. The constructor hands its
 * name and title to WizardPage and fills Frame2 with three labels; no setting is read or stored.
 * Moving forward is shared with the base class: nextPage answers which page comes next, and
 * WizardPage does the moving.
 */
#include "toolkit/shell/Create1.h"

#include <QLabel>

#include "common/SingleWindow.h"
#include "toolkit/wizard/Create2.h"
#include "toolkit/wizard/PageControls.h"

Create1 &Create1::instance() { return singleWindow<Create1>(); }

Create1::Create1() : WizardPage(QStringLiteral("Create1"), QStringLiteral("Welcome Screen")) {
  // Label3 is the bold heading at 840; the two paragraphs under it share the position 1080 and the
  // width 5535, which sets them in by 240.
  Label3 = page::wrappedLabel(Frame2, QStringLiteral("Label3"),
                              QStringLiteral("Welcome To The Create A Product Wizard"), 840, 360, 4215, 255);
  page::bold(Label3);
  Label4 = page::wrappedLabel(Frame2, QStringLiteral("Label4"),
                              QStringLiteral("This Wizard will take you through the process of creating a Product "
                                             "for Tovu step-by-step. At each stage you will be presented with a "
                                             "range of configurable options for you to set in order to aid the "
                                             "users of Tovu."),
                              1080, 840, 5535, 855);
  Label5 = page::wrappedLabel(Frame2, QStringLiteral("Label5"),
                              QStringLiteral("In order to make this process as easy for you as possible, it is "
                                             "suggested that before running this Wizard, you ensure that you have "
                                             "already written the individual Topics you wish to include in the "
                                             "Product and that they are in a location that is reachable from this "
                                             "computer, as well as from any that may be compiling this Product in "
                                             "Tovu."),
                              1080, 1680, 5535, 1215);
}

// Create2 is asked for when the next page is wanted, not while this page is being built.
WizardPage *Create1::nextPage() { return &Create2::instance(); }
