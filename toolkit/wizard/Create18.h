#pragma once
// The wizard's last page, "Finish", and the edit menu's "Export Settings".
//
// Creating a Product, Finish saves the new Product from every page of the
// wizard, exports it when a file is named, and returns to the main menu. For
// an edited Product it exports the stored Product and returns to Edit2. An
// empty file name asks first: creating, "Invalid Settings File" (OK saves
// without a file); editing, where there is nothing to do without a file, the
// save dialog asks for one.
//
// A save that fails says why and the page stays. An export that fails says
// why; after a save that succeeded, the message says that the Product was
// saved and the wizard goes on to the main menu (the Product can be exported
// from the edit menu later); for an edited Product the page stays.

#include "platform/dialogs/Dialogs.h"
#include "toolkit/shell/WizardPage.h"

class QLineEdit;

class Create18 : public WizardPage {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  static Create18 &instance();

  // initThis18.
  void init() override;
  // Finish.
  void NextPage() override { SaveAndExportProduct(); }
  void SaveAndExportProduct();
  void BrowseSettingsFile();

  QLabel *Label3 = nullptr;
  QLabel *Label4 = nullptr;
  QLineEdit *SettingsPath = nullptr;
  ImageButton *Browse1Btn = nullptr;
  dialogs::FileDialog CommonDialog1;

protected:
  Create18();
  WizardPage *previousPage() override;

private:
  void exportStored();
  void saveAndExportNew();
};
