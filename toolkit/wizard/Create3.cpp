/*
 * Builds three identical groups of path and name boxes, loads them from the Product's options key
 * in edit mode, and checks them before the wizard moves on. The constructor names each text box
 * after its registry value, and init() uses that object name as the key to read. What was read
 * stays in stored_, which Create4 passes along when it saves both pages. The boxes can be reached
 * by index through paths_ and names_ or by their public names; both lead to the same widgets.
 */
#include "toolkit/wizard/Create3.h"

#include <QDir>
#include <QFont>
#include <QLabel>
#include <QLineEdit>

#include "common/ImageButton.h"
#include "common/SingleWindow.h"
#include "platform/dialogs/Dialogs.h"
#include "settings/SettingsTree.h"
#include "toolkit/wizard/Create2.h"
#include "toolkit/wizard/Create4.h"
#include "toolkit/wizard/PageControls.h"

Create3 &Create3::instance() { return singleWindow<Create3>(); }

Create3::Create3()
    : WizardPage(QStringLiteral("Create3"), QStringLiteral("Cover Page Options"),
                 {toolkit::Group::CoverPages, /*opensGroup=*/true, /*endsGroup=*/false}) {
  // The file dialog starts at the root of the file system.
  CommonDialog1 = wordDocumentDialog(this, QStringLiteral("Browse For Cover Page"), QDir::rootPath());

  struct Group {
    const char *heading, *headingLabel, *pathLabel, *nameLabel;
    int top;
  };
  const Group groups[3] = {{"Cover Page 1", "Label3", "Label6", "Label7", 320},
                           {"Cover Page 2", "Label4", "Label5", "Label8", 1520},
                           {"Cover Page 3", "Label9", "Label10", "Label11", 2720}};
  // The tops lie 1200 apart and each control is placed relative to its group's top, so group 2
  // puts its path box at 1520 + 280 = 1800.
  for (int k = 0; k < 3; ++k) {
    const Group &g = groups[k];
    page::bold(page::label(Frame2, QString::fromLatin1(g.headingLabel), QString::fromLatin1(g.heading), 1200, g.top,
                           3000, 255));
    page::label(Frame2, QString::fromLatin1(g.pathLabel), QStringLiteral("Path:"), 1560, g.top + 300, 900, 255);
    // k = 0 gives "CoverPage1". Changing this pattern would change which registry value init()
    // reads and Create4 writes.
    paths_[k] = page::textBox(Frame2, QStringLiteral("CoverPage%1").arg(k + 1), 2520, g.top + 280, 3495);
    page::label(Frame2, QString::fromLatin1(g.nameLabel), QStringLiteral("Name:"), 1560, g.top + 660, 900, 255);
    names_[k] = page::textBox(Frame2, QStringLiteral("CoverPage%1Name").arg(k + 1), 2520, g.top + 640, 3495);
    ImageButton *browse =
        page::button(this, Frame2, QStringLiteral("Browse%1").arg(k + 1), QStringLiteral("Browse"), 6240, g.top + 250);
    new PathBrowser(browse, CommonDialog1, paths_[k], this);
  }
  CoverPage1 = paths_[0];
  CoverPage2 = paths_[1];
  CoverPage3 = paths_[2];
  CoverPage1Name = names_[0];
  CoverPage2Name = names_[1];
  CoverPage3Name = names_[2];
  // The lookup has to follow the loop, since findChild() finds only children that already exist
  // and gives null for an unknown name.
  Browse1Btn = findChild<ImageButton *>(QStringLiteral("Browse1Btn"));
  Browse2Btn = findChild<ImageButton *>(QStringLiteral("Browse2Btn"));
  Browse3Btn = findChild<ImageButton *>(QStringLiteral("Browse3Btn"));
  setTabOrder(CoverPage1, CoverPage1Name);
  setTabOrder(CoverPage1Name, CoverPage2);
  setTabOrder(CoverPage2, CoverPage2Name);
  setTabOrder(CoverPage2Name, CoverPage3);
  setTabOrder(CoverPage3, CoverPage3Name);
}

void Create3::init() {
  showMode(NextCaption::Keep);
  const QList<QLineEdit *> boxes = {CoverPage1, CoverPage2, CoverPage3, CoverPage1Name, CoverPage2Name, CoverPage3Name};
  const QString options = toolkit::state().ProductRegKey + QLatin1Char('\\') + tree::kOptions;
  // The order of boxes fixes the meaning of stored_: index 1 is CoverPage2 and index 4 is
  // CoverPage2Name. Create4::saveGroup() lists the boxes in the same order and must stay in step.
  for (int k = 0; k < boxes.size(); ++k) {
    stored_[k] = edit() ? GetStoredMachineSetting(tree::kApp, options, boxes[k]->objectName()) : StoredSetting();
    boxes[k]->setText(stored_[k].text);
  }
}

WizardPage *Create3::nextPage() { return &Create4::instance(); }

WizardPage *Create3::previousPage() { return &Create2::instance(); }

bool Create3::checkNext() {
  auto refuse = [this](const char *title, const char *text) {
    dialogs::message(QString::fromLatin1(title), QString::fromLatin1(text), dialogs::Buttons::Ok, this);
    return false;
  };
  // Each pair is compared once: 1 with 2, 1 with 3, 2 with 3. Blank names are skipped, so unused
  // groups do not count as duplicates, and names that differ only in case count as different.
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b)
      if (!names_[a]->text().isEmpty() && names_[a]->text() == names_[b]->text())
        return refuse("Invalid Cover Page Name",
                      "Two or more of your cover pages have the same name. Please make each name unique.");
  for (int k = 0; k < 3; ++k)
    if (!paths_[k]->text().isEmpty() && names_[k]->text().isEmpty())
      return refuse("Missing Cover Page Name", "You have not entered a name for one of your cover pages.");
  // Only the first path is compulsory. As the loop above has already demanded a name for each
  // filled path, passing here means that cover page 1 has both, which gives Create4 at least one
  // entry to list.
  if (CoverPage1->text().isEmpty())
    return refuse("Missing Cover Page", "Please enter at least one cover page for your Product");
  return true;
}
