/*
 * Builds twelve buttons from one table and turns each press into opening a wizard page in edit
 * mode. Ten of the actions go through open, while Product Settings and Dependencies run a sequence
 * of their own. In all of them setEdit comes before init, so the page is already marked as editing
 * when it sets itself up. The Product's name and key come from the toolkit state, which Edit1
 * fills before any button can be pressed.
 */
#include "toolkit/shell/Edit2.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "common/ImageButton.h"
#include "common/SingleWindow.h"
#include "common/Twips.h"
#include "toolkit/shell/Edit1.h"
#include "toolkit/wizard/Create10.h"
#include "toolkit/wizard/Create17.h"
#include "toolkit/wizard/Create18.h"
#include "toolkit/wizard/Create19.h"
#include "toolkit/wizard/Create2.h"
#include "toolkit/wizard/Create20.h"
#include "toolkit/wizard/Create3.h"
#include "toolkit/wizard/Create5.h"
#include "toolkit/wizard/Create6.h"
#include "toolkit/wizard/Create7.h"
#include "toolkit/wizard/Create8.h"
#include "toolkit/wizard/Create9.h"

Edit2 &Edit2::instance() { return singleWindow<Edit2>(); }

Edit2::Edit2() : WizardPage(QStringLiteral("Edit2"), QStringLiteral("Product Name")) {
  Label1->setText(kEditTitle);
  NextBtn->setCaption(QStringLiteral("Finish"));
  // The panel reaches past both side edges of the window.
  setTwipsGeometry(Frame2, -240, 780, 7935, 3915);

  // Each row ties together the member that keeps the button, its object name, its caption and the
  // method it calls; pointers to members let one loop create and connect them all. A new row also
  // needs the loop's limit of 12 and the two columns of six to be adapted.
  const struct {
    ImageButton *Edit2::*button;
    const char *name;
    const char *caption;
    void (Edit2::*action)();
  } buttons[] = {
      {&Edit2::ProductSettingsBtn, "ProductSettings", "Product Settings", &Edit2::OpenProductSettings},
      {&Edit2::CoverPagesBtn, "CoverPages", "Cover Pages", &Edit2::OpenCoverPages},
      {&Edit2::ContentSummaryBtn, "ContentSummary", "Content Summary", &Edit2::OpenContentSummary},
      {&Edit2::TableOfContentsBtn, "TableOfContents", "Table of Contents", &Edit2::OpenTableOfContents},
      {&Edit2::ConclusionBtn, "Conclusion", "Conclusion", &Edit2::OpenConclusion},
      {&Edit2::TopicOrderBtn, "TopicOrder", "Topic Order", &Edit2::OpenTopicOrder},
      {&Edit2::TopicsBtn, "Topics", "Topics", &Edit2::OpenTopics},
      {&Edit2::DependenciesBtn, "Dependencies", "Dependencies", &Edit2::OpenDependencies},
      {&Edit2::UserDefinedFieldsBtn, "UserDefinedFields", "User Defined Fields", &Edit2::OpenUserDefinedFields},
      {&Edit2::SmartFieldsBtn, "SmartFields", "SmartFields", &Edit2::OpenSmartFields},
      {&Edit2::MiscellaneousSettingsBtn, "MiscellaneousSettings", "Document Control", &Edit2::OpenDocumentControl},
      {&Edit2::ExportSettingsBtn, "ExportSettings", "Export Settings", &Edit2::OpenExportSettings},
  };
  const int tops[] = {360, 960, 1560, 2160, 2760, 3360};
  // The first six rows fill the left column at 840, the others the right one at 4560, and i % 6
  // picks the height. Dependencies, at i = 7, lands in the right column at tops[1] = 960.
  for (int i = 0; i < 12; ++i) {
    auto *b = new ImageButton(ImageButton::Variant::Guarded, QString::fromLatin1(buttons[i].name), Frame2);
    b->setCaption(QString::fromLatin1(buttons[i].caption));
    b->setTwipsGeometry(i < 6 ? 840 : 4560, tops[i % 6], 2610, 345);
    b->setResetRoutine([this] { ResetButtons(); });
    connect(b, &ImageButton::activated, this, buttons[i].action);
    this->*buttons[i].button = b;
  }
}

WizardPage *Edit2::previousPage() { return &Edit1::instance(); }

void Edit2::showEvent(QShowEvent *event) {
  // A Product renamed on its settings page shows its new name.
  const QString &name = toolkit::state().ProductName;
  // An empty name, as before any Product has been recorded, leaves the label as it is.
  if (!name.isEmpty() && Label2->text() != name)
    Label2->setText(name);
  WizardPage::showEvent(event);
}

// The edit flag is set first and init runs last, so init works on a page that has been entered and
// is already in edit mode.
void Edit2::open(WizardPage &page) {
  page.setEdit(true);
  leave();
  enter(&page);
  page.init();
}

// Goes its own way instead of calling open, because the key box has to be filled and locked
// between entering the page and running its init.
void Edit2::OpenProductSettings() {
  Create2 &page = Create2::instance();
  page.setEdit(true);
  leave();
  enter(&page);
  page.NextBtn->setCaption(QStringLiteral("Finish"));
  // The key box shows the Product's key, as Edit1 recorded it; it cannot be
  // changed.
  if (auto *key = page.findChild<QLineEdit *>(QStringLiteral("ProductKey"))) {
    key->setEnabled(false);
    key->setText(toolkit::state().ProductKey);
  }
  page.init();
}

void Edit2::OpenCoverPages() { open(Create3::instance()); }
void Edit2::OpenContentSummary() { open(Create5::instance()); }
void Edit2::OpenTableOfContents() { open(Create6::instance()); }
void Edit2::OpenConclusion() { open(Create7::instance()); }
void Edit2::OpenTopicOrder() { open(Create20::instance()); }
void Edit2::OpenTopics() { open(Create8::instance()); }

void Edit2::OpenDependencies() {
  // This page's init runs before it is made visible.
  Create9 &page = Create9::instance();
  page.setEdit(true);
  leave();
  page.show();
  page.init();
  page.setVisible(true);
}

void Edit2::OpenUserDefinedFields() { open(Create10::instance()); }
void Edit2::OpenSmartFields() { open(Create19::instance()); }
void Edit2::OpenDocumentControl() { open(Create17::instance()); }
void Edit2::OpenExportSettings() { open(Create18::instance()); }
