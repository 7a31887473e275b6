/*
 * Finishes the wizard in one of two ways, chosen by edit(). For an edited Product it only exports
 * what is stored; for a new one it reads the pages, saves the Product and then exports it if a
 * file was named. Both paths take the file from SettingsPath through settingsFileFromName, and
 * both leave the page only at their end, so an early return keeps the user here.
 */
#include "toolkit/wizard/Create18.h"

#include <QLabel>
#include <QLineEdit>

#include "common/ImageButton.h"
#include "common/SingleWindow.h"
#include "common/Twips.h"
#include "toolkit/save/ExportNewProduct.h"
#include "toolkit/save/ExportStoredProduct.h"
#include "toolkit/save/SaveNewProduct.h"
#include "toolkit/save/WizardProduct.h"
#include "toolkit/wizard/Create17.h"
#include "toolkit/wizard/PageControls.h"

Create18 &Create18::instance() { return singleWindow<Create18>(); }

namespace {

const QString kExportFailed = QStringLiteral("Export Failed");

} // namespace

Create18::Create18()
    : WizardPage(QStringLiteral("Create18"), QStringLiteral("Finish"),
                 {toolkit::Group::ExportSettings, /*opensGroup=*/true,
                  /*endsGroup=*/true}) {
  // Set once, here: init passes NextCaption::Keep to showMode so that this caption stays in both
  // modes.
  NextBtn->setCaption(QStringLiteral("Finish"));

  // Two lines of the windows' font need a pixel more than the design's 375.
  Label3 = page::wrappedLabel(Frame2, QStringLiteral("Label3"), QString(), 1080, 360, 4455, 390);
  Label4 =
      page::wrappedLabel(Frame2, QStringLiteral("Label4"), QStringLiteral("Export Settings"), 1080, 1440, 1815, 255);
  SettingsPath = new QLineEdit(Frame2);
  SettingsPath->setObjectName(QStringLiteral("SettingsPath"));
  setTwipsGeometry(SettingsPath, 1440, 1740, 4335, 285);
  // Focus given to the page goes to the path box.
  setFocusProxy(SettingsPath);

  Browse1Btn = new ImageButton(ImageButton::Variant::Guarded, QStringLiteral("Browse1"), Frame2);
  Browse1Btn->setCaption(QStringLiteral("Browse"));
  Browse1Btn->setTwipsGeometry(6000, 1680, 1125, 345);
  Browse1Btn->setCaptionTwipsGeometry(6000, 1750, 1140, 195);
  Browse1Btn->setResetRoutine([this] { ResetButtons(); });
  connect(Browse1Btn, &ImageButton::activated, this, [this] { BrowseSettingsFile(); });

  CommonDialog1.setObjectName(QStringLiteral("CommonDialog1"));
  CommonDialog1.setTitle(QStringLiteral("Browse For Export File"));
  CommonDialog1.setFilter(QStringLiteral("Gorvamet Settings (*.gvs)|*.gvs"));
  CommonDialog1.setDefaultExtension(QStringLiteral(".gvs"));
}

void Create18::init() {
  showMode(NextCaption::Keep);
  if (edit()) {
    Label2->setText(QStringLiteral("Export Settings"));
    Label3->setText(QStringLiteral("Please select a filename to export the "
                                   "settings for this Product to."));
  } else {
    Label2->setText(QStringLiteral("Finish"));
    Label3->setText(QStringLiteral("This Product is now complete. Please click "
                                   "finish to save these settings and "
                                   "select a filename below to export them."));
  }
  // The window is shared between Products, so a file named for an earlier one must not carry over
  // to the next export.
  SettingsPath->clear();
}

WizardPage *Create18::previousPage() { return &Create17::instance(); }

void Create18::BrowseSettingsFile() {
  // A cancelled dialog gives no value, and the path already in the box is then left as it was.
  if (const std::optional<QString> file = CommonDialog1.showSave(this))
    SettingsPath->setText(*file);
}

void Create18::SaveAndExportProduct() {
  if (edit())
    exportStored();
  else
    saveAndExportNew();
}

void Create18::exportStored() {
  // The file name is what settingsFileFromName makes of the text, so the test for "no file" is on
  // its result and not on the raw text.
  QString file = settingsFileFromName(SettingsPath->text());
  if (file.isEmpty()) {
    // Without a file there is nothing to do: ask for one.
    BrowseSettingsFile();
    // The dialog's choice reaches this method only through SettingsPath, so the box is read again.
    // If it is still empty, the dialog was cancelled and the page stays with nothing written.
    file = settingsFileFromName(SettingsPath->text());
    if (file.isEmpty())
      return;
  }
  const toolkit::ToolkitState &edited = toolkit::state();
  const WriteResult r = ExportStoredProduct(file, {edited.ProductKey, edited.isDeveloper, edited.ProductName});
  if (!r.ok) {
    dialogs::message(kExportFailed, r.error, dialogs::Buttons::Ok, this);
    return;
  }
  returnToEditMenu();
}

void Create18::saveAndExportNew() {
  const QString file = settingsFileFromName(SettingsPath->text());
  // The question is put only when the file is empty, because && stops at the first false test. Any
  // answer but Ok returns before anything is saved.
  if (file.isEmpty() && dialogs::message(QStringLiteral("Invalid Settings File"),
                                         QStringLiteral("You have not entered a file to output the Product "
                                                        "Settings To. If you continue "
                                                        "without an output file, you will not be able to "
                                                        "export this Product to another "
                                                        "system.\nDo you wish to continue?"),
                                         dialogs::Buttons::OkCancel, this) != dialogs::Answer::Ok)
    return;

  QStringList missing;
  // Reading the pages also lists what they lack. The list must be checked before the save, or an
  // incomplete Product would be stored.
  const NewProduct product = readWizardProduct(&missing);
  if (!missing.isEmpty()) {
    dialogs::message(QStringLiteral("Product Not Saved"),
                     QStringLiteral("The wizard's pages lack %1, so the Product was not saved.")
                         .arg(missing.join(QStringLiteral(", "))),
                     dialogs::Buttons::Ok, this);
    return;
  }
  const SaveResult saved = SaveNewProduct(product);
  if (!saved.ok) {
    dialogs::message(saved.title, saved.error, dialogs::Buttons::Ok, this);
    return;
  }
  // The export has to follow the save, since it needs the creation time that the save returns.
  // Without a file this step is left out and the Product is only stored.
  if (!file.isEmpty()) {
    const WriteResult r = ExportNewProduct(file, product, saved.creationTime);
    // Both texts go into one arg call, which fills %1 and %2 in a single pass. Two chained calls
    // would also replace a "%2" that happened to be part of the product name.
    if (!r.ok)
      dialogs::message(kExportFailed,
                       QStringLiteral("The Product \"%1\" was saved, but its settings file was not "
                                      "written. %2 You can "
                                      "export the Product later with Export Settings in the edit menu.")
                           .arg(product.productName, r.error),
                       dialogs::Buttons::Ok, this);
  }
  // Reached after a failed export too: the Product is already stored by then, and staying on the
  // page would let a second Finish save it again.
  returnToMainMenu();
}
