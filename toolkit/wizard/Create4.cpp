/*
 * Offers the cover pages named on Create3 as the possible default and saves both pages as one edit
 * group. init() reads Create3's boxes directly, so Create3 must be filled first. It sets the flags
 * from the registry in edit mode or from starting values otherwise, then rebuilds the drop-down.
 * On saving, the drop-down's entry data, not its row, becomes the stored number, through
 * defaultCoverPageText().
 */
#include "toolkit/wizard/Create4.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "common/ImageButton.h"
#include "common/OptionValues.h"
#include "common/SingleWindow.h"
#include "settings/SettingsTree.h"
#include "toolkit/wizard/Create3.h"
#include "toolkit/wizard/Create5.h"
#include "toolkit/wizard/EditSave.h"
#include "toolkit/wizard/PageControls.h"

Create4 &Create4::instance() { return singleWindow<Create4>(); }

Create4::Create4()
    : WizardPage(QStringLiteral("Create4"), QStringLiteral("Cover Page Options"),
                 {toolkit::Group::CoverPages, /*opensGroup=*/false, /*endsGroup=*/true}) {
  Label3 = page::label(Frame2, QStringLiteral("Label3"), QStringLiteral("Default Cover Page:"), 1080, 720, 1620, 255);
  DefaultCoverPage = page::dropDown(Frame2, QStringLiteral("DefaultCoverPage"), 2760, 720, 3975);
  AllowUseAlternateCoverPage =
      page::checkBox(Frame2, QStringLiteral("AllowUseAlternateCoverPage"),
                     QStringLiteral("Allow User To Use An Alternate Cover Page To The Default"), 1440, 1680, 5700);
  AllowNoCoverPage = page::checkBox(Frame2, QStringLiteral("AllowNoCoverPage"),
                                    QStringLiteral("Allow User To Disable The Cover Page"), 1440, 2400, 5700);
  DefaultCover = page::checkBox(Frame2, QStringLiteral("DefaultCover"), QStringLiteral("Cover Page Selected By Default"),
                                1440, 3120, 5700);
  setTabOrder(DefaultCoverPage, AllowUseAlternateCoverPage);
  setTabOrder(AllowUseAlternateCoverPage, AllowNoCoverPage);
  setTabOrder(AllowNoCoverPage, DefaultCover);
}

void Create4::init() {
  showMode();
  const Create3 &covers = Create3::instance();
  int selectedCover = 0;
  if (edit()) {
    const QString options = toolkit::state().ProductRegKey + QLatin1Char('\\') + tree::kOptions;
    // A missing value comes back as an empty string, and the helpers below decide what that means
    // for each flag.
    auto read = [&](const char *name) { return GetMachineSetting(tree::kApp, options, QString::fromLatin1(name), QString()); };
    // As the main program reads them: a missing or unreadable flag lets the
    // user choose; a default that is not "1" is no default.
    AllowNoCoverPage->setChecked(options::flagSet(read("AllowNoCoverPage")));
    AllowUseAlternateCoverPage->setChecked(options::flagSet(read("AllowUseAlternateCoverPage")));
    DefaultCover->setChecked(options::tickValue(read("DefaultCover")) == 1);
    // The raw text is kept beside the parsed position so that a default matching no entry can be
    // written back unchanged.
    storedCoverPage_ = read("DefaultCoverPage");
    selectedCover = options::position(storedCoverPage_);
  } else {
    storedCoverPage_.clear();
    // A new Product starts with the alternate choice ticked only if a second cover page has been
    // named.
    AllowUseAlternateCoverPage->setChecked(!covers.CoverPage2Name->text().isEmpty());
    AllowNoCoverPage->setChecked(true);
    DefaultCover->setChecked(true);
  }
  DefaultCoverPage->clear();
  // Unnamed cover pages are left out, so row and number can differ. With pages 1 and 3 named, the
  // rows 0 and 1 carry the data 0 and 2.
  for (int n = 1; n <= tree::kCoverPageCount; ++n)
    if (!covers.nameBox(n)->text().isEmpty())
      DefaultCoverPage->addItem(covers.nameBox(n)->text(), n - 1);
  // The search goes by data: a stored "2" finds row 1 in the case above. Without a match, edit
  // mode passes -1 and leaves nothing selected, while a new Product falls back to the first row.
  const int entry = DefaultCoverPage->findData(selectedCover);
  DefaultCoverPage->setCurrentIndex(entry >= 0 || edit() ? entry : 0);
}

QString Create4::defaultCoverPageText() const {
  const QVariant cover = DefaultCoverPage->currentData();
  // currentData() is invalid when no row is selected. Once the user picks a row, its number
  // replaces the stored text.
  if (!cover.isValid() && edit() && !storedCoverPage_.isEmpty())
    return storedCoverPage_;
  return QString::number(cover.isValid() ? cover.toInt() : 0);
}

WizardPage *Create4::nextPage() { return &Create5::instance(); }

WizardPage *Create4::previousPage() { return &Create3::instance(); }

bool Create4::saveGroup() {
  const Create3 &covers = Create3::instance();
  const QString options = toolkit::state().ProductRegKey + QLatin1Char('\\') + tree::kOptions;
  // This must match the order of Create3::stored(), because the loop below pairs boxes[k] with
  // stored()[k]; a swapped entry would pair a value with another value's stored form.
  const QList<QLineEdit *> boxes = {covers.CoverPage1,     covers.CoverPage2,     covers.CoverPage3,
                                    covers.CoverPage1Name, covers.CoverPage2Name, covers.CoverPage3Name};
  const bool saved = saveEditGroup(
      [&] {
        for (int k = 0; k < boxes.size(); ++k)
          rewriteOption(options, boxes[k]->objectName(), boxes[k]->text(), covers.stored()[k]);
        rewriteOption(options, QStringLiteral("AllowNoCoverPage"), page::state(AllowNoCoverPage));
        rewriteOption(options, QStringLiteral("AllowUseAlternateCoverPage"), page::state(AllowUseAlternateCoverPage));
        rewriteOption(options, QStringLiteral("DefaultCover"), page::state(DefaultCover));
        rewriteOption(options, QStringLiteral("DefaultCoverPage"), defaultCoverPageText());
      },
      this);
  // The caption changes only after a successful save; if saving fails, the button keeps the
  // caption it had.
  if (saved)
    NextBtn->setCaption(QStringLiteral("Next >")); // the page returns to the edit menu
  return saved;
}
