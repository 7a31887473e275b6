/*
 * Lays out one check box per user-defined section and fills the boxes from two sources. Captions
 * and visibility come from the text now in the section pages' boxes, so init() must run again
 * after those change. The ticks come from the stored_ function that the derived page supplies.
 */
#include "toolkit/wizard/SectionFlagsPage.h"

#include <QCheckBox>
#include <QLineEdit>

#include "common/Captions.h"
#include "common/Twips.h"
#include "settings/SettingsTree.h"
#include "toolkit/wizard/Create14.h"
#include "toolkit/wizard/Create15.h"
#include "toolkit/wizard/Create16.h"
#include "toolkit/wizard/PageControls.h"
#include "toolkit/wizard/SectionsPage.h"

SectionFlagsPage::SectionFlagsPage(const QString &name, const QString &prompt, const QString &boxName,
                                   StoredFlag stored, bool endsGroup)
    : WizardPage(name, QStringLiteral("User Defined Fields Options"),
                 {toolkit::Group::UserDefinedFields, /*opensGroup=*/false, endsGroup}),
      stored_(stored) {
  page::label(Frame2, QStringLiteral("Label3"), prompt, 1080, 360, 3375, 255);
  // Two columns of five: sections 1 to 5 on the left, 6 to 10 on the right.
  for (int n = 1; n <= tree::kUserDefinedCount; ++n) {
    // Section 7 gives column 1 and row 1, so its box stands at left 4320 and top 840 + 600 = 1440.
    const int column = (n - 1) / 5, row = (n - 1) % 5;
    auto *b = new PlainCheckBox(Frame2);
    b->setObjectName(boxName + QString::number(n));
    setTwipsGeometry(b, column == 0 ? 1200 : 4320, 840 + 600 * row, 2895, 375);
    // Boxes stay hidden until init() finds a path for their section.
    b->hide();
    boxes_.append(b);
  }
}

void SectionFlagsPage::init() {
  showMode(NextCaption::Keep);
  const QString key = toolkit::state().ProductRegKey;
  for (int n = 1; n <= tree::kUserDefinedCount; ++n) {
    PlainCheckBox *b = box(n);
    b->setCaption(SectionsPage::nameBox(n)->text());
    b->setVisible(!SectionsPage::pathBox(n)->text().isEmpty());
    // In create mode stored_ is not called, so the box is unticked without reading the store.
    // Hidden boxes are set as well.
    b->setChecked(edit() && stored_(key, n));
  }
}

void SectionFlagsPage::resetAll() {
  for (SectionFlagsPage *p : {static_cast<SectionFlagsPage *>(&Create14::instance()),
                              static_cast<SectionFlagsPage *>(&Create15::instance()),
                              static_cast<SectionFlagsPage *>(&Create16::instance())})
    p->init();
}
