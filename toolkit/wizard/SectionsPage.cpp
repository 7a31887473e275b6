/*
 * Shows path, name and position boxes for a run of user-defined sections and keeps the values as
 * they were loaded. The sections are spread over four page instances, and the static functions
 * find the page by section number, so callers need not know the split. sections() gathers the
 * current entries of all four pages and loadedTexts() the loaded ones; the two belong together
 * only if each page's init() ran for the same Product.
 */
#include "toolkit/wizard/SectionsPage.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "common/ImageButton.h"
#include "platform/dialogs/Dialogs.h"
#include "settings/SettingsTree.h"
#include "toolkit/wizard/Create10.h"
#include "toolkit/wizard/Create11.h"
#include "toolkit/wizard/Create12.h"
#include "toolkit/wizard/Create13.h"
#include "toolkit/wizard/PageControls.h"

SectionsPage::SectionsPage(const QString &name, int first, int last, bool opensGroup)
    : WizardPage(name, QStringLiteral("User Defined Fields"),
                 {toolkit::Group::UserDefinedFields, opensGroup, /*endsGroup=*/false}),
      first_(first), last_(last) {
  page::label(Frame2, QStringLiteral("Label3"),
              QStringLiteral("These User Defined Fields will appear on the Tovu Options screen."), 1080, 360, 6375, 255);
  CommonDialog1 = wordDocumentDialog(this, QStringLiteral("Browse For User Defined Documents"));

  for (int n = first_; n <= last_; ++n) {
    const int index = n - first_;
    // With first_ at 4, section 5 has index 1 and starts at 840 + 960 = 1800.
    const int top = 840 + 960 * index;
    const QString number = QString::number(n);
    QLabel *heading = page::label(Frame2, QStringLiteral("Field%1Lbl").arg(n), QStringLiteral("Field ") + number, 1080,
                                  top, 1215, 255);
    page::bold(heading);
    page::label(Frame2, QStringLiteral("Path%1Lbl").arg(n), QStringLiteral("Path:"), 2040, top + 285 + 30, 480, 255);
    page::label(Frame2, QStringLiteral("Name%1Lbl").arg(n), QStringLiteral("Name:"), 1920, top + 645 + 30, 600, 255);

    Block b;
    b.path = page::textBox(Frame2, QStringLiteral("UserDef%1Path").arg(n), 2520, top + 285, 2295);
    // Browse buttons are numbered within the page, unlike the other controls, which carry the
    // section number: with first_ at 4, section 4 gets Browse1.
    b.browse = page::button(this, Frame2, QStringLiteral("Browse%1").arg(index + 1), QStringLiteral("Browse"), 5160,
                            top + 240);
    b.name = page::textBox(Frame2, QStringLiteral("UserDef%1").arg(n), 2520, top + 645, 2295);
    // Wide enough for "After Content Summary" in the platform's font.
    b.position = page::dropDown(Frame2, QStringLiteral("UserDef%1Pos").arg(n), 4920, top + 645, 2295);
    b.position->addItems(tree::positionCaptions());
    // The blocks share one dialog, but each has its own browser for its own path box. The page is
    // the parent and deletes the browsers.
    new PathBrowser(b.browse, CommonDialog1, b.path, this);
    blocks_.append(b);
  }
  // Section by section: path, name, position.
  QWidget *previous = nullptr;
  // previous carries over from block to block, so the position of one section leads to the path of
  // the next. The Browse buttons are not part of this chain.
  for (const Block &b : blocks_)
    for (QWidget *w : {static_cast<QWidget *>(b.path), static_cast<QWidget *>(b.name), static_cast<QWidget *>(b.position)}) {
      if (previous)
        setTabOrder(previous, w);
      previous = w;
    }
}

void SectionsPage::init() {
  // Clearing the list also drops its selection, which the loop below sets again in both modes.
  for (Block &b : blocks_) {
    b.position->clear();
    b.position->addItems(tree::positionCaptions());
  }
  showMode(NextCaption::Keep);
  // Emptied in create mode too, so that loadedTexts() does not return values from a Product edited
  // earlier.
  loaded_.clear();
  for (int n = first_; n <= last_; ++n) {
    Block &b = block(n);
    if (edit()) {
      const QString key = toolkit::state().ProductRegKey;
      const StoredSetting name = userdef::readName(key, n);
      const StoredSetting path = userdef::readPath(key, n);
      // The entries are keyed by value name, which contains no page, so loadedTexts() can merge
      // the maps of the four pages into one.
      loaded_.insert(tree::userDefinedName(n), name);
      loaded_.insert(tree::userDefinedPath(n), path);
      // The stored form is kept beside the index shown, because readPosition() yields just a list
      // index.
      loaded_.insert(tree::userDefinedPos(n), GetStoredMachineSetting(tree::kApp, key + QLatin1Char('\\') + tree::kOptions,
                                                                      tree::userDefinedPos(n)));
      b.name->setText(name.text);
      b.path->setText(path.text);
      b.position->setCurrentIndex(userdef::readPosition(key, n));
    } else {
      b.name->clear();
      b.path->clear();
      b.position->setCurrentIndex(tree::AfterCover);
    }
  }
}

// Sections 1 to 3, 4 to 5, 6 to 8 and the rest each have their page. The split must agree with the
// first_ and last_ of those pages, since block(n) is then asked of the page chosen here. The
// number is not range-checked; callers pass 1 to kUserDefinedCount.
SectionsPage &SectionsPage::pageOf(int n) {
  if (n <= 3)
    return Create10::instance();
  if (n <= 5)
    return Create11::instance();
  if (n <= 8)
    return Create12::instance();
  return Create13::instance();
}

QLineEdit *SectionsPage::nameBox(int n) { return pageOf(n).block(n).name; }
QLineEdit *SectionsPage::pathBox(int n) { return pageOf(n).block(n).path; }
QComboBox *SectionsPage::positionBox(int n) { return pageOf(n).block(n).position; }

userdef::Sections SectionsPage::sections() {
  userdef::Sections out;
  for (int n = 1; n <= tree::kUserDefinedCount; ++n) {
    // Sections count from 1 and the array from 0, so section 1 lies in out[0].
    userdef::Section &s = out[n - 1];
    s.name = nameBox(n)->text();
    s.path = pathBox(n)->text();
    // The list index is itself the position value, so the order of positionCaptions() must match
    // the position constants such as tree::AfterCover.
    s.position = positionBox(n)->currentIndex();
  }
  return out;
}

userdef::LoadedTexts SectionsPage::loadedTexts() {
  userdef::LoadedTexts out;
  for (SectionsPage *p : {static_cast<SectionsPage *>(&Create10::instance()), static_cast<SectionsPage *>(&Create11::instance()),
                          static_cast<SectionsPage *>(&Create12::instance()), static_cast<SectionsPage *>(&Create13::instance())})
    out.insert(p->loaded_);
  return out;
}
