/*
 * Builds, loads and saves an options page whose captions, box names and value names all come from
 * one PartOptions entry. init() fills the controls from the Product's Options key, or blanks them
 * for a new Product, and remembers the path as stored. saveGroup() hands that remembered path back
 * with the current text, so init() must have run for the same Product before a save.
 */
#include "toolkit/wizard/PartOptionsPage.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "common/ImageButton.h"
#include "common/OptionValues.h"
#include "platform/dialogs/Dialogs.h"
#include "settings/SettingsTree.h"
#include "toolkit/wizard/EditSave.h"
#include "toolkit/wizard/PageControls.h"

// The entries are filled by position, so their order must follow the fields of PartOptions. A box
// and its stored value can have different names: the box ShowCourseBriefing is stored as
// ShowContentSummary.
const PartOptions kContentSummaryOptions = {
    "Create5", toolkit::Group::ContentSummary, "Content Summary Options", "Content Summary File:",
    "ShowCourseBriefing", "Display Content Summary Option", "ShowContentSummary",
    "DefaultCourseBrief", "Content Summary Selected By Default", "DefaultContentSummary",
    "AllowNoCourseBriefing", "Allow User To Disable The Content Summary", "AllowNoContentSummary",
    "CourseBriefPath", "ContentSummaryPath"};
// The closing true sets defaultTickedWhenAllowed; the other two entries leave it out and get
// false.
const PartOptions kTableOfContentsOptions = {
    "Create6", toolkit::Group::TableOfContents, "Table of Contents Options", "Table of Contents File:",
    "ShowTOC", "Display Table of Contents Option", "ShowTOC",
    "DefaultTOC", "Table of Contents Selected By Default", "DefaultTOC",
    "AllowNoTOC", "Allow User To Disable The Table of Contents", "AllowNoTOC",
    "TOCPath", "TOCPath", true};
const PartOptions kConclusionOptions = {
    "Create7", toolkit::Group::Conclusion, "Conclusion Options", "Conclusion File:",
    "ShowConclusion", "Display Conclusion Option", "ShowConclusion",
    "DefaultConclusion", "Conclusion Selected By Default", "DefaultConclusion",
    "AllowNoConclusion", "Allow User To Disable The Conclusion", "AllowNoConclusion",
    "ConclusionPath", "ConclusionPath"};

namespace {

QString latin(const char *s) { return QString::fromLatin1(s); }

} // namespace

// part_ is a reference, so the entry passed in must outlive the page, as the constants above do; a
// temporary would not.
PartOptionsPage::PartOptionsPage(const PartOptions &part)
    : WizardPage(latin(part.window), latin(part.title), {part.group, /*opensGroup=*/true, /*endsGroup=*/true}),
      part_(part) {
  CommonDialog1 = wordDocumentDialog(this, QStringLiteral("Browse For Course Briefing"));
  Label3 = page::label(Frame2, QStringLiteral("Label3"), latin(part.pathLabel), 1080, 600, 3000, 255);
  pathBox = page::textBox(Frame2, latin(part.pathBox), 1080, 870, 4935);
  Browse1Btn = page::button(this, Frame2, QStringLiteral("Browse1"), QStringLiteral("Browse"), 6240, 840);
  allowNoBox = page::checkBox(Frame2, latin(part.allowNoBox), latin(part.allowNoCaption), 1440, 1680, 5700);
  showBox = page::checkBox(Frame2, latin(part.showBox), latin(part.showCaption), 1440, 2280, 5700);
  defaultBox = page::checkBox(Frame2, latin(part.defaultBox), latin(part.defaultCaption), 1440, 2880, 5700);
  setTabOrder(pathBox, allowNoBox);
  setTabOrder(allowNoBox, showBox);
  setTabOrder(showBox, defaultBox);

  auto *browser = new PathBrowser(Browse1Btn, CommonDialog1, pathBox, this);
  Q_UNUSED(browser);
  // textEdited fires for typing and not for setText(), which lets init() load a path without
  // ticking the boxes. A browsed path also arrives through setText(), hence the second connection.
  connect(pathBox, &QLineEdit::textEdited, this, &PartOptionsPage::pathRule);
  connect(browser, &PathBrowser::chosen, this, &PartOptionsPage::pathRule);
}

// Emptying the path leaves the ticks as they are. A box the user has unticked is ticked again by
// the next edit that leaves some text.
void PartOptionsPage::pathRule() {
  if (pathBox->text().isEmpty())
    return;
  allowNoBox->setChecked(true);
  showBox->setChecked(true);
  defaultBox->setChecked(true);
}

void PartOptionsPage::init() {
  showMode();
  if (!edit()) {
    allowNoBox->setChecked(false);
    showBox->setChecked(false);
    defaultBox->setChecked(false);
    pathBox->clear();
    // Drops the path of a Product edited earlier, so that a later save cannot take it for this
    // one's stored form.
    storedPath_ = StoredSetting();
    return;
  }
  const QString options = toolkit::state().ProductRegKey + QLatin1Char('\\') + tree::kOptions;
  auto read = [&](const char *name) { return GetMachineSetting(tree::kApp, options, latin(name), QString()); };
  // Each box shows what the main program makes of the stored value.
  const bool allowNo = options::flagSet(read(part_.allowNoValue));
  allowNoBox->setChecked(allowNo);
  showBox->setChecked(options::flagSet(read(part_.showValue)));
  const int tick = options::tickValue(read(part_.defaultValue));
  // A negative tick stands for no usable stored default. For the table of contents it then ticks
  // the box if allowNo is true and leaves it unticked if not; for the other two parts the box
  // stays unticked. A stored 1 ticks it whatever allowNo says.
  defaultBox->setChecked(tick == 1 || (tick < 0 && allowNo && part_.defaultTickedWhenAllowed));
  storedPath_ = GetStoredMachineSetting(tree::kApp, options, latin(part_.pathValue));
  pathBox->setText(storedPath_.text);
}

bool PartOptionsPage::saveGroup() {
  const QString options = toolkit::state().ProductRegKey + QLatin1Char('\\') + tree::kOptions;
  // Only the path passes its stored form along; the three flags are written afresh as "1" or "0".
  return saveEditGroup(
      [&] {
        rewriteOption(options, latin(part_.allowNoValue), page::state(allowNoBox));
        rewriteOption(options, latin(part_.showValue), page::state(showBox));
        rewriteOption(options, latin(part_.defaultValue), page::state(defaultBox));
        rewriteOption(options, latin(part_.pathValue), pathBox->text(), storedPath_);
      },
      this);
}
