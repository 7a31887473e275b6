/*
 * Edits the document control values of a Product. init fills the controls, either from the stored
 * values or from defaults, values() reads them back, and saveGroup writes them together with what
 * init loaded. The two paths can be typed or picked through the Browse buttons.
 */
#include "toolkit/wizard/Create17.h"

#include <QCheckBox>
#include <QLineEdit>

#include "common/ImageButton.h"
#include "common/SingleWindow.h"
#include "platform/dialogs/Dialogs.h"
#include "toolkit/wizard/Create18.h"
#include "toolkit/wizard/Create19.h"
#include "toolkit/wizard/EditSave.h"
#include "toolkit/wizard/PageControls.h"

Create17 &Create17::instance() { return singleWindow<Create17>(); }

Create17::Create17()
    : WizardPage(QStringLiteral("Create17"), QStringLiteral("Document Control"),
                 {toolkit::Group::DocumentControl, /*opensGroup=*/true, /*endsGroup=*/true}) {
  page::label(Frame2, QStringLiteral("Label3"), QStringLiteral("Product Template:"), 1080, 360, 2175, 255);
  TemplatePath = page::textBox(Frame2, QStringLiteral("TemplatePath"), 1440, 645, 3975);
  Browse1Btn = page::button(this, Frame2, QStringLiteral("Browse1"), QStringLiteral("Browse"), 5640, 615);
  page::label(Frame2, QStringLiteral("Label4"), QStringLiteral("Default Output File:"), 1080, 1200, 2175, 255);
  DefaultOutputFile = page::textBox(Frame2, QStringLiteral("DefaultOutputFile"), 1440, 1485, 3975);
  Browse2Btn = page::button(this, Frame2, QStringLiteral("Browse2"), QStringLiteral("Browse"), 5640, 1455);
  AllowChangeCourseName = page::checkBox(Frame2, QStringLiteral("AllowChangeCourseName"),
                                         QStringLiteral("Allow User To Change The Product Title"), 1440, 2160, 4335);
  ShowCourseName = page::checkBox(Frame2, QStringLiteral("ShowCourseName"),
                                  QStringLiteral("Display Product Title On Screen"), 1440, 2640, 4335);
  setTabOrder(TemplatePath, DefaultOutputFile);
  setTabOrder(DefaultOutputFile, AllowChangeCourseName);
  setTabOrder(AllowChangeCourseName, ShowCourseName);

  TemplateDialog = new dialogs::FileDialog(this);
  TemplateDialog->setTitle(QStringLiteral("Browse For Product Template"));
  TemplateDialog->setFilter(QStringLiteral("Word Templates (*.dot)|*.dot"));
  TemplateDialog->setDefaultExtension(QStringLiteral(".dot"));
  OutputDialog = wordDocumentDialog(this, QStringLiteral("Select Default Output Document"));
  // Each browser ties one button and one dialog to one text box. The output document is picked
  // with Mode::Save, while the template uses the browser's default mode.
  new PathBrowser(Browse1Btn, TemplateDialog, TemplatePath, this);
  new PathBrowser(Browse2Btn, OutputDialog, DefaultOutputFile, this, dialogs::Mode::Save);
}

void Create17::init() {
  showMode();
  doccontrol::Values v;
  // The page is one shared window, so what it loaded for an earlier Product is dropped first. In
  // create mode v then stays at its defaults and loaded_ stays empty.
  loaded_ = {};
  if (edit())
    v = doccontrol::read(toolkit::state().ProductRegKey, &loaded_);
  TemplatePath->setText(v.templatePath);
  DefaultOutputFile->setText(v.outputFile);
  AllowChangeCourseName->setChecked(v.allowChangeCourseName);
  ShowCourseName->setChecked(v.showCourseName);
}

// The order of the four values matters, as they are matched by position: template, output file,
// may change the title, show the title.
doccontrol::Values Create17::values() const {
  return {TemplatePath->text(), DefaultOutputFile->text(), AllowChangeCourseName->isChecked(),
          ShowCourseName->isChecked()};
}

WizardPage *Create17::nextPage() { return &Create18::instance(); }

// Create mode only: in edit mode Back returns to Edit2.
WizardPage *Create17::previousPage() { return &Create19::instance(); }

bool Create17::saveGroup() {
  const QString key = toolkit::state().ProductRegKey;
  const doccontrol::Values v = values();
  // loaded_ comes from the last init, so init must have run for this same Product before the save.
  return saveEditGroup([&] { doccontrol::write(key, v, loaded_); }, this);
}
