/*
 * Checks the picked Product before the edit menu opens and records it in the toolkit state for
 * later use. NextPage tests the row, then the form of the key, then whether its settings exist.
 * ProductKey, ProductName and isDeveloper are written after the last test, so a refused choice
 * leaves them as they were.
 */
#include "toolkit/shell/Edit1.h"

#include <QLabel>

#include "common/ProductKey.h"
#include "common/SingleWindow.h"
#include "platform/dialogs/Dialogs.h"
#include "settings/SettingsTree.h"
#include "settings/Settings.h"
#include "toolkit/shell/Edit2.h"

Edit1 &Edit1::instance() { return singleWindow<Edit1>(); }

Edit1::Edit1()
    : ProductChoicePage(QStringLiteral("Edit1"), kEditTitle, QStringLiteral("Please Select A Product To Edit:"),
                        TitlePicture::TitleImg) {}

// Until NextPage accepts a choice no key path is recorded, so the path of a Product edited earlier
// does not linger while the list is open.
void Edit1::beforeRead() { toolkit::state().ProductRegKey.clear(); }

void Edit1::NextPage() {
  toolkit::ToolkitState &s = toolkit::state();
  const int position = selectedPosition();
  if (!s.lists.isValidPosition(position))
    return;
  const QString name = selectedName();
  const QString key = s.lists.productKey(position);
  // The key's form is tested before a settings path is built from it.
  if (const ProductKeyProblem problem = checkProductKey(key); problem != ProductKeyProblem::None) {
    dialogs::message(QStringLiteral("Invalid Product"),
                     QStringLiteral("The Product \"%1\" cannot be edited: its settings are listed under the product "
                                    "key \"%2\". %3 You can delete the Product's entry with Delete An Existing Product.")
                         .arg(name, key, describeProductKeyProblem(problem)),
                     dialogs::Buttons::Ok, this);
    init();
    return;
  }
  // A Product whose settings key is gone is no Product to edit: every page's
  // Finish would make a partial key of it.
  const bool isDeveloper = s.lists.isToolkit(position);
  if (!MachineKeyExists(tree::kApp, tree::productKeyPath(key, isDeveloper))) {
    dialogs::message(QStringLiteral("Invalid Product"),
                     QStringLiteral("The Product \"%1\" cannot be edited: its settings, listed under the product key "
                                    "\"%2\", do not exist. You can delete the Product's entry with Delete An Existing "
                                    "Product.")
                         .arg(name, key),
                     dialogs::Buttons::Ok, this);
    init();
    return;
  }
  leave();
  Edit2 &menu = Edit2::instance();
  enter(&menu);
  // Set after enter, because showing the menu runs its showEvent, which copies the state's
  // ProductName into this label, and the state still holds the earlier Product until the lines
  // below.
  menu.Label2->setText(name);
  s.isDeveloper = isDeveloper;
  s.ProductKey = key;
  s.ProductName = name;
  s.ProductRegKey = tree::productKeyPath(key, s.isDeveloper);
}
