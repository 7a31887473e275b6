/*
 * Sets up a Product's name, key and default title. init loads the page for the mode, checkNext
 * puts the entries to checkProductSetup, and saveGroup replaces the stored list entry and title.
 * The toolkit's state holds the old name until the save has succeeded, and both the check and the
 * save depend on that.
 */
#include "toolkit/wizard/Create2.h"

#include <QLineEdit>

#include "common/SingleWindow.h"
#include "platform/dialogs/Dialogs.h"
#include "settings/SettingsTree.h"
#include "toolkit/shell/Create1.h"
#include "toolkit/wizard/Create3.h"
#include "toolkit/wizard/EditSave.h"
#include "toolkit/wizard/PageControls.h"
#include "toolkit/wizard/ProductSetup.h"

Create2 &Create2::instance() { return singleWindow<Create2>(); }

Create2::Create2()
    : WizardPage(QStringLiteral("Create2"), QStringLiteral("Initial Product Setup"),
                 {toolkit::Group::ProductSettings, /*opensGroup=*/true, /*endsGroup=*/true}) {
  Label3 = page::label(Frame2, QStringLiteral("Label3"), QStringLiteral("Enter a name for this Product:"), 1080, 360, 5415, 255);
  ProductName = page::textBox(Frame2, QStringLiteral("ProductName"), 1080, 630, 5415);
  Label4 = page::label(Frame2, QStringLiteral("Label4"),
                       QStringLiteral("Enter a name to uniquely identify the Product settings:"), 1080, 1200, 5415, 255);
  ProductKey = page::textBox(Frame2, QStringLiteral("ProductKey"), 1080, 1470, 5415);
  Label5 = page::label(Frame2, QStringLiteral("Label5"), QStringLiteral("Enter a default Product title:"), 1080, 2040, 5415, 255);
  DefaultCourseName = page::textBox(Frame2, QStringLiteral("DefaultCourseName"), 1080, 2310, 5415);
  setTabOrder(ProductName, ProductKey);
  setTabOrder(ProductKey, DefaultCourseName);

  // Creating a Product, the key follows the name with every change.
  connect(ProductName, &QLineEdit::textChanged, this, [this](const QString &text) {
    // setText from code emits textChanged as well. When init fills in the name of an edited
    // Product, this test stops the name from overwriting the key set just before.
    if (!edit())
      ProductKey->setText(text);
  });
}

void Create2::init() {
  showMode();
  if (edit()) {
    const toolkit::ToolkitState &s = toolkit::state();
    ProductKey->setEnabled(false);
    ProductKey->setText(s.ProductKey);
    ProductName->setText(s.ProductName);
    // The whole stored setting is kept, not just its text, because saveGroup hands it to
    // SaveStoredMachineSetting along with the new title.
    storedCourseName_ = GetStoredMachineSetting(tree::kApp, s.ProductRegKey + QLatin1Char('\\') + tree::kOptions,
                                                QStringLiteral("DefaultCourseName"));
    DefaultCourseName->setText(storedCourseName_.text);
  } else {
    ProductKey->setEnabled(true);
    ProductKey->clear();
    ProductName->clear();
    DefaultCourseName->clear();
    // Clears what an earlier edit loaded, since the page is reused.
    storedCourseName_ = StoredSetting();
  }
}

WizardPage *Create2::nextPage() { return &Create3::instance(); }

WizardPage *Create2::previousPage() { return &Create1::instance(); }

bool Create2::checkNext() {
  ProductSetupInput in;
  in.edit = edit();
  in.productKey = ProductKey->text();
  in.productName = ProductName->text();
  in.isDeveloper = toolkit::state().isDeveloper;
  // The name from the state, not from the box: in edit mode the two differ once the user has typed
  // a new name.
  in.currentName = toolkit::state().ProductName;
  const ProductSetupRefusal r = checkProductSetup(in);
  if (!r.refused)
    return true;
  // Some refusals also empty the key. That happens before the message, so the box is already clear
  // while the message shows; returning false then refuses the step.
  if (r.clearKey)
    ProductKey->clear();
  dialogs::message(r.title, r.text, dialogs::Buttons::Ok, this);
  return false;
}

bool Create2::saveGroup() {
  const toolkit::ToolkitState &s = toolkit::state();
  // The developer flag decides which of the two product lists holds the entry.
  const QString list = s.isDeveloper ? tree::kToolkitProducts : tree::kProducts;
  const QString options = s.ProductRegKey + QLatin1Char('\\') + tree::kOptions;
  const QString name = ProductName->text();
  const bool saved = saveEditGroup(
      [&] {
        // List entries are filed by name with the key as value, so a rename from "A" to "B" must
        // delete "A" or the key would be listed twice. The deletes come before the writes: with an
        // unchanged name, the reverse order would remove the entry just written.
        DeleteMachineSetting(tree::kApp, list, s.ProductName);
        DeleteMachineSetting(tree::kApp, options, QStringLiteral("DefaultCourseName"));
        SaveMachineSetting(tree::kApp, list, name, s.ProductKey);
        SaveStoredMachineSetting(tree::kApp, options, QStringLiteral("DefaultCourseName"), DefaultCourseName->text(),
                                 storedCourseName_);
      },
      this);
  // s refers to the live state, and the delete above needs the old name from it, so the state is
  // renamed only afterwards. A failed save leaves the old name in place.
  if (saved)
    toolkit::state().renameProduct(name);
  return saved;
}
