/*
 * Asks for confirmation and then has the chosen Product deleted. The page keeps no record of the
 * choice: its label shows the name, but DeleteSelectedProduct takes the row from Delete1's combo
 * box when Finish is pressed and looks it up in the shared product lists. The combo box and those
 * lists must therefore still match row for row at that moment. The removal itself is left to
 * deleteProduct, which hands back a reason if it fails.
 */
#include "toolkit/shell/Delete2.h"

#include <QLabel>

#include "common/ImageButton.h"
#include "common/SingleWindow.h"
#include "common/Twips.h"
#include "platform/dialogs/Dialogs.h"
#include "toolkit/shell/Delete1.h"
#include "toolkit/shell/ProductDeletion.h"
#include "toolkit/wizard/PageControls.h"

Delete2 &Delete2::instance() { return singleWindow<Delete2>(); }

Delete2::Delete2()
    : WizardPage(QStringLiteral("Delete2"), QStringLiteral("Confirm Product Deletion"), PageRole(),
                 TitlePicture::Image1) {
  Label1->setText(QStringLiteral("Delete An Existing Product"));
  NextBtn->setCaption(QStringLiteral("Finish"));
  Label3 = page::wrappedLabel(Frame2, QStringLiteral("Label3"), QStringLiteral("Are you sure you want to delete:"),
                              1080, 600, 2415, 255);
  // "Product" is a placeholder; Delete1::NextPage replaces it with the chosen name after entering
  // this page.
  DeleteProductTxt =
      page::wrappedLabel(Frame2, QStringLiteral("DeleteProductTxt"), QStringLiteral("Product"), 2040, 960, 3255, 375);
  page::bold(DeleteProductTxt);
  Label5 = page::wrappedLabel(Frame2, QStringLiteral("Label5"),
                              QStringLiteral("All Product settings will be removed and the Product "
                                             "will no longer be available "
                                             "in Tovu. However, the individual topics comprising the "
                                             "Product will not be "
                                             "removed - if you wish to remove these as well, you must "
                                             "delete them from the "
                                             "relevent locations."),
                              1080, 1800, 5655, 1095);
}

WizardPage *Delete2::previousPage() { return &Delete1::instance(); }

void Delete2::DeleteSelectedProduct() {
  const Delete1 &choice = Delete1::instance();
  const ProductLists &lists = toolkit::state().lists;
  const int position = choice.selectedPosition();
  // A combo box without a selection gives -1; a position that is not in the lists ends here, with
  // nothing deleted and the page still open.
  if (!lists.isValidPosition(position))
    return;
  // Name, key and list all come from the same position. The flag is needed besides the key,
  // because it decides both which list loses the entry and where the settings are stored.
  const ProductDeletion product{lists.displayName(position), lists.productKey(position), lists.isToolkit(position)};
  const DeletionResult result = deleteProduct(product);
  if (!result.ok) {
    dialogs::message(QStringLiteral("Product Not Deleted"),
                     QStringLiteral("The Product \"%1\" could not be deleted: "
                                    "%2. Its settings and its entry in the "
                                    "product list are unchanged.")
                         .arg(product.displayName, result.reason),
                     dialogs::Buttons::Ok, this);
    return;
  }
  returnToMainMenu();
}
