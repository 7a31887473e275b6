/*
 * Runs the wizard's last page in create mode, where it saves a new Product and may export it, and
 * in edit mode, where it exports a stored one. A sample Product is typed into the wizard's pages,
 * read back from their controls and saved; the resulting store and settings file are then compared
 * with golden files or with a direct save of the same sample. The pages and the Toolkit's state
 * are shared objects that outlive a test, so a test fills or resets what it needs before it opens
 * the page. The page's dialogs are answered by a script, which also records what was shown.
 */
#include "toolkit/wizard/Create18.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/ImageButton.h"
#include "tests/main/backup/BackupFixtures.h"
#include "tests/support/Files.h"
#include "tests/support/HomeAs.h"
#include "tests/support/TempRegistry.h"
#include "tests/support/ToolkitWindows.h"
#include "tests/toolkit/save/Golden.h"
#include "tests/toolkit/save/SaveFixtures.h"
#include "toolkit/save/SaveNewProduct.h"
#include "toolkit/save/WizardProduct.h"
#include "toolkit/shell/Edit2.h"
#include "toolkit/shell/ToolkitMain.h"
#include "toolkit/wizard/Create10.h"
#include "toolkit/wizard/SectionsPage.h"
#include "toolkit/wizard/Create11.h"
#include "toolkit/wizard/Create12.h"
#include "toolkit/wizard/Create13.h"
#include "toolkit/wizard/Create14.h"
#include "toolkit/wizard/Create15.h"
#include "toolkit/wizard/Create16.h"
#include "toolkit/wizard/Create17.h"
#include "toolkit/wizard/Create19.h"
#include "toolkit/wizard/Create2.h"
#include "toolkit/wizard/Create3.h"
#include "toolkit/wizard/Create4.h"
#include "toolkit/wizard/Create5.h"
#include "toolkit/wizard/Create6.h"
#include "toolkit/wizard/Create7.h"
#include "toolkit/wizard/Create8.h"
#include "toolkit/wizard/Create9.h"

using namespace fixture;
using dialogs::Answer;

namespace {

// The key below which the dumps are taken, so that a comparison of two dumps covers the whole tree
// and not just the values a test names.
const QString kTree = QStringLiteral("Software\\Tovu");

// Finds a control by its object name and type. A missing one fails the test without ending it and
// comes back as nullptr, so callers check the pointer and the run goes on to report further
// missing controls.
template <typename T> T *control(QWidget &page, const QString &name) {
  T *w = page.findChild<T *>(name);
  EXPECT_NE(w, nullptr) << page.objectName().toStdString() << "." << name.toStdString();
  return w;
}
// QLineEdit signals a text change made by code too, so what a page does in answer to a changed
// text also happens here.
void setText(QWidget &page, const QString &name, const QString &text) {
  if (auto *w = control<QLineEdit>(page, name))
    w->setText(text);
}
// Looks for the common base class of buttons, so it serves check boxes and radio buttons alike.
void setTicked(QWidget &page, const QString &name, bool on) {
  if (auto *w = control<QAbstractButton>(page, name))
    w->setChecked(on);
}
// The index counts the entries from 0, and one beyond the list leaves nothing chosen; the list
// must therefore hold its entries before this is called.
void setIndex(QWidget &page, const QString &name, int index) {
  if (auto *w = control<QComboBox>(page, name))
    w->setCurrentIndex(index);
}
// Fills in one of the pages for the content summary, the table of contents or the conclusion. They
// hold the same four settings under different control names, which the caller passes in.
void part(QWidget &page, const NewProductPart &p, const char *show, const char *byDefault, const char *allowNo,
          const char *path) {
  setText(page, QLatin1String(path), p.path); // a path typed ticks the page's boxes: set them after
  setTicked(page, QLatin1String(show), p.show);
  setTicked(page, QLatin1String(byDefault), p.selectedByDefault);
  setTicked(page, QLatin1String(allowNo), p.allowNo);
}


// Enters a Product on the wizard's pages as an administrator would leave
// them, each page first reset by its create-mode init.
void enterOnPages(const NewProduct &p) {
  // instance() hands out the same page each time, so without init() what an earlier test typed
  // could still stand in the fields.
  Create2 &setup = Create2::instance();
  setup.init();
  setText(setup, QStringLiteral("ProductName"), p.productName);
  setText(setup, QStringLiteral("ProductKey"), p.productKey);
  setText(setup, QStringLiteral("DefaultCourseName"), p.defaultCourseName);

  Create3 &covers = Create3::instance();
  covers.init();
  // Control names count from 1 and the arrays from 0: cover page 1 takes its path from
  // coverPage[0].
  for (int n = 1; n <= tree::kCoverPageCount; ++n) {
    setText(covers, tree::coverPage(n), p.coverPage[n - 1]);
    setText(covers, tree::coverPageName(n), p.coverPageName[n - 1]);
  }
  // Comes after the cover pages have their names, because the list of default cover pages has
  // entries only for named ones.
  Create4 &coverOptions = Create4::instance();
  coverOptions.init();
  setTicked(coverOptions, QStringLiteral("DefaultCover"), p.defaultCover);
  setTicked(coverOptions, QStringLiteral("AllowNoCoverPage"), p.allowNoCoverPage);
  setTicked(coverOptions, QStringLiteral("AllowUseAlternateCoverPage"), p.allowUseAlternateCoverPage);
  // Chooses by place in the list. That is the cover page's own number only while no earlier cover
  // page lacks a name; a test that leaves names out chooses the entry again afterwards.
  setIndex(coverOptions, QStringLiteral("DefaultCoverPage"), p.defaultCoverPage);

  // The pages are of different classes, so the list needs the casts to their common base to have
  // one element type.
  for (WizardPage *page : {static_cast<WizardPage *>(&Create5::instance()), static_cast<WizardPage *>(&Create6::instance()),
                           static_cast<WizardPage *>(&Create7::instance())})
    page->init();
  part(Create5::instance(), p.contentSummary, "ShowCourseBriefing", "DefaultCourseBrief", "AllowNoCourseBriefing",
       "CourseBriefPath");
  part(Create6::instance(), p.toc, "ShowTOC", "DefaultTOC", "AllowNoTOC", "TOCPath");
  part(Create7::instance(), p.conclusion, "ShowConclusion", "DefaultConclusion", "AllowNoConclusion",
       "ConclusionPath");

  Create8 &topics = Create8::instance();
  topics.init();
  // CreateTopic() takes no arguments: it works from the two fields, which must both be filled
  // before each call.
  for (const NewProductTopic &t : p.topics) {
    topics.TopicName->setText(t.name);
    topics.TopicPath->setText(t.path);
    topics.CreateTopic();
  }
  Create9 &dependencies = Create9::instance();
  dependencies.init();
  // Written straight into the page's array, not through its controls. Entry k belongs to the k-th
  // topic, in the order in which the topics were created above, and init() has to come first so
  // that it does not clear them.
  for (int k = 0; k < p.topics.size(); ++k)
    dependencies.Depends[k] = p.topics[k].depends;

  // These pages are reset together before any section is entered: a reset inside the loop below
  // would wipe earlier entries on a page that carries more than one section.
  for (WizardPage *page : {static_cast<WizardPage *>(&Create10::instance()),
                           static_cast<WizardPage *>(&Create11::instance()),
                           static_cast<WizardPage *>(&Create12::instance()),
                           static_cast<WizardPage *>(&Create13::instance())})
    page->init();
  // pageOf(n) finds the page that carries section n, and the control names are built from the same
  // number: section 1 uses UserDef1, UserDef1Path and UserDef1Pos.
  for (int n = 1; n <= tree::kUserDefinedCount; ++n) {
    const NewProductSection &s = p.sections[n - 1];
    setText(SectionsPage::pageOf(n), QStringLiteral("UserDef%1").arg(n), s.name);
    setText(SectionsPage::pageOf(n), QStringLiteral("UserDef%1Path").arg(n), s.path);
    setIndex(SectionsPage::pageOf(n), QStringLiteral("UserDef%1Pos").arg(n), s.position);
  }
  for (WizardPage *page : {static_cast<WizardPage *>(&Create14::instance()),
                           static_cast<WizardPage *>(&Create15::instance()),
                           static_cast<WizardPage *>(&Create16::instance())})
    page->init();
  // A section's three flags lie on three different pages, one kind of flag to a page, so each
  // round of the loop touches all three.
  for (int n = 1; n <= tree::kUserDefinedCount; ++n) {
    const NewProductSection &s = p.sections[n - 1];
    setTicked(Create14::instance(), tree::allowNoUserDefined(n), s.allowNo);
    setTicked(Create15::instance(), tree::defaultUserDef(n), s.selectedByDefault);
    setTicked(Create16::instance(), tree::showUserDefined(n), s.show);
  }

  Create19 &smartFields = Create19::instance();
  smartFields.init();
  for (const QString &token : p.smartFields) {
    // A Product holds its smart fields with two characters of marking at each end, while the page
    // takes the bare text: from a token of 10 characters this keeps the 6 that start at index 2.
    // Tokens need at least 4 characters.
    smartFields.SmartFieldText->setText(token.mid(2, token.size() - 4));
    smartFields.CreateSmartField();
  }
  smartFields.SmartFieldsDefault->setChecked(p.smartFieldsDefault);

  // Filled last in spite of its lower number, since this is the page whose Next button leads to
  // Create18.
  Create17 &documents = Create17::instance();
  documents.init();
  setText(documents, QStringLiteral("TemplatePath"), p.templatePath);
  setText(documents, QStringLiteral("DefaultOutputFile"), p.defaultOutputFile);
  setTicked(documents, QStringLiteral("ShowCourseName"), p.showCourseName);
  setTicked(documents, QStringLiteral("AllowChangeCourseName"), p.allowChangeCourseName);
}

// Gives the tree as UTF-8 text with a line feed after each line, so that two states of the store
// can be compared byte for byte. It reads whichever store is current at the time of the call.
QByteArray dumpText() {
  QByteArray out;
  for (const QString &line : dump(reg::Root::LocalMachine, kTree))
    out += line.toUtf8() + '\n';
  return out;
}

// The store and the dialog script come from the base class. The helpers here open the page in
// either mode and set up the state that edit mode works from.
class Create18Test : public ToolkitWindows {
protected:
  // The base class's store is already in place when SetUp() runs, so this value goes into the
  // test's own folder. A test that switches to another store has to write it again if it wants the
  // same start.
  void SetUp() override {
    ToolkitWindows::SetUp();
    saveMachine(QStringLiteral("Products"), QStringLiteral("Installed"), QStringLiteral("INST"));
  }

  // The page as Create17's Next or Edit2's Export Settings opens it.
  Create18 &open(bool edit) {
    // The mode is set before the page is entered and initialised, because its captions and its way
    // out depend on it.
    Create18 &page = Create18::instance();
    page.setEdit(edit);
    WizardPage::enter(&page);
    page.init();
    return page;
  }

  // The sample Product, saved, as Edit1 hands it to the edit menu.
  toolkit::ToolkitState &editSample() {
    // This is the state the page itself uses, handed out by reference: a test can change the
    // Product's key while the page is open. The values must match the sample, which the test has
    // to save first.
    toolkit::ToolkitState &edited = toolkit::state();
    edited.ProductRegKey = QStringLiteral("Toolkit\\CAFE");
    edited.ProductKey = QStringLiteral("CAFE");
    edited.isDeveloper = true;
    edited.ProductName = QStringLiteral("Say \"Q\" \\ Co");
    return edited;
  }

  FixedLocale locale;
  // New for each test and removed with its contents afterwards, so a test can count on finding it
  // empty.
  QTemporaryDir dir;
};

} // namespace

// Saves the sample twice, once by way of the pages and once directly, each time into a store of
// its own. Both saves use the same creation date, so a difference between the dumps means that a
// value was lost or changed on its way through the controls.
TEST_F(Create18Test, TheWizardsPagesGiveEveryControlTheSaveReads) {
  enterOnPages(sampleProduct());
  QStringList missing;
  const NewProduct read = readWizardProduct(&missing);
  EXPECT_EQ(missing, QStringList());
  SaveResult saved = SaveNewProduct(read, kCreated);
  ASSERT_TRUE(saved.ok) << saved.error.toStdString();
  const QByteArray fromPages = dumpText();
  // From here on saves and dumps go to this second store, which is why the first dump had to be
  // taken before. The fixture's store comes back when this object goes.
  TempRegistry other;
  // The new store starts empty; without this value the two dumps would differ for a reason that
  // has nothing to do with the pages.
  saveMachine(QStringLiteral("Products"), QStringLiteral("Installed"), QStringLiteral("INST"));
  ASSERT_TRUE(SaveNewProduct(sampleProduct(), kCreated).ok);
  EXPECT_EQ(fromPages, dumpText());
}

// The stored default cover page is the chosen cover page's own number, not
// its place in the list: a cover page without a name has no entry there.
TEST_F(Create18Test, TheDefaultCoverPageIsStoredAsTheChosenCoverPagesNumber) {
  struct Case {
    const char *what;
    std::array<QString, tree::kCoverPageCount> names;
    int entry; // the entry chosen in the list
    QString stored;
  };
  // In the second case the list holds just One and Three. Entry 1 is therefore Three, the third
  // cover page, and the stored number, counted from 0 over all three pages, is 2 and not 1.
  const Case cases[] = {
      {"all three named, the third chosen", {"One", "Two", "Three"}, 2, "2"},
      {"the second unnamed, the third chosen", {"One", "", "Three"}, 1, "2"},
      {"the first unnamed, the second chosen", {"", "Two", "Three"}, 0, "1"},
      {"only the third named", {"", "", "Three"}, 0, "2"},
      {"the first chosen", {"One", "", "Three"}, 0, "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The cases save the same Product, so each gets an empty store in which its name and key are
    // not yet taken.
    TempRegistry fresh;
    NewProduct p = sampleProduct();
    p.coverPageName = c.names;
    enterOnPages(p);
    // Has to follow enterOnPages(), which makes the sample's own choice in this list.
    setIndex(Create4::instance(), QStringLiteral("DefaultCoverPage"), c.entry);
    SaveResult saved = SaveNewProduct(readWizardProduct(), kCreated);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("Toolkit\\CAFE\\Options"), QStringLiteral("DefaultCoverPage"), {})
                  .toStdString(),
              c.stored.toStdString());
  }
}

// Finish with a file: no question, the Product in the store exactly as
// specified (the golden dump), the file, then the main menu.
TEST_F(Create18Test, FinishSavesThenExportsThenShowsTheMainMenu) {
  enterOnPages(sampleProduct());
  Create18 &page = open(false);
  EXPECT_EQ(page.Label1->text(), QStringLiteral("Create A Product Wizard"));
  EXPECT_EQ(page.Label2->text(), QStringLiteral("Finish"));
  EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("NextBtnLbl"))->text(), QStringLiteral("Finish"));
  const QString file = dir.filePath(QStringLiteral("new.gvs"));
  page.SettingsPath->setText(file);
  page.NextPage();

  EXPECT_TRUE(script.shown().isEmpty());
  EXPECT_FALSE(page.isVisible());
  EXPECT_TRUE(ToolkitMain::instance().isVisible());
  // The page stamps the Product with the time of the run. The date is read back and replaced by
  // the one in the golden files, in the store's dump and in the written file alike.
  const QString created = GetMachineSetting(kTovu, QStringLiteral("Toolkit\\CAFE"), QStringLiteral("CreationDate"), {});
  QByteArray stored = dumpText();
  stored.replace(("CreationDate=1:" + created).toUtf8(), "CreationDate=1:17/12/2026 10:00:05");
  expectGolden("saved.dump", stored);
  QByteArray written = readFile(file);
  // The file puts quotes around the name and the value, so the pattern differs from the one for
  // the dump. It stops before the closing quote, which stays in place.
  written.replace(("\"CreationDate\"=\"" + created).toUtf8(), "\"CreationDate\"=\"17/12/2026 10:00:05");
  expectGolden("new-product.gvs", written);
}

// Finishes twice on the same page: Cancel must leave both the page and the store as they were, and
// Ok must save the Product without writing a file.
TEST_F(Create18Test, AnEmptyFileNameAsksFirst) {
  enterOnPages(sampleProduct());
  const QByteArray before = dumpText();
  Create18 &page = open(false);
  script.answer(Answer::Cancel);
  page.NextPage();
  ASSERT_EQ(script.shown().size(), 1);
  const dialogs::Shown question = script.shown().first();
  EXPECT_EQ(question.title, QStringLiteral("Invalid Settings File"));
  EXPECT_EQ(question.buttons, dialogs::Buttons::OkCancel);
  EXPECT_TRUE(question.text.endsWith(QStringLiteral("another system.\nDo you wish to continue?")));
  EXPECT_TRUE(page.isVisible());
  EXPECT_EQ(dumpText(), before);

  script.answer(Answer::Ok);
  page.NextPage();
  EXPECT_FALSE(page.isVisible());
  EXPECT_TRUE(ToolkitMain::instance().isVisible());
  // A stored creation date shows that the save took place.
  EXPECT_FALSE(GetMachineSetting(kTovu, QStringLiteral("Toolkit\\CAFE"), QStringLiteral("CreationDate"), {}).isEmpty());
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// A refused save says why and keeps the page; an export that fails after the
// save says the Product was saved and goes on to the main menu.
TEST_F(Create18Test, FailuresAreSaidAndNeverShownAsSuccess) {
  // The products list maps a name to its key. The sample's name is given to another key here, so
  // saving the sample under CAFE has to be refused.
  saveMachine(QStringLiteral("Toolkit\\Products"), QStringLiteral("Say \"Q\" \\ Co"), QStringLiteral("OTHER"));
  enterOnPages(sampleProduct());
  // Taken after the clashing entry was made, so that equality later shows the refused save left
  // nothing behind.
  const QByteArray before = dumpText();
  Create18 &page = open(false);
  page.SettingsPath->setText(dir.filePath(QStringLiteral("never.gvs")));
  page.NextPage();
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown().first().title, QStringLiteral("Invalid Product Name"));
  EXPECT_TRUE(page.isVisible());
  EXPECT_EQ(dumpText(), before);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("never.gvs"))));

  // The record of dialogs grows until it is cleared; the check for exactly one dialog below would
  // otherwise count the refusal too.
  dialogs::clearShown();
  // The page stays open while the name changes on another page, so this also checks that finishing
  // reads the pages afresh. The key can stay CAFE because the refused save stored nothing under
  // it.
  Create2::instance().findChild<QLineEdit *>(QStringLiteral("ProductName"))->setText(QStringLiteral("Fresh"));
  Create2::instance().findChild<QLineEdit *>(QStringLiteral("ProductKey"))->setText(QStringLiteral("CAFE"));
  // The save comes before the export, so a file in a folder that does not exist makes the export
  // fail with the Product already stored.
  page.SettingsPath->setText(dir.filePath(QStringLiteral("no/such/folder/x.gvs")));
  page.NextPage();
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown().first().title, QStringLiteral("Export Failed"));
  EXPECT_TRUE(script.shown().first().text.contains(QStringLiteral("was saved, but its settings file was not written")));
  EXPECT_TRUE(ToolkitMain::instance().isVisible());
  EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("Toolkit\\Products"), QStringLiteral("Fresh"), {}),
            QStringLiteral("CAFE"));
}

// Takes the page through three tries in a row: no file chosen, a Product that cannot be found, and
// a successful export.
TEST_F(Create18Test, EditModeExportsTheStoredProductAndReturnsToTheEditMenu) {
  ASSERT_TRUE(SaveNewProduct(sampleProduct(), kCreated).ok);
  toolkit::ToolkitState &edited = editSample();
  const QString file = dir.filePath(QStringLiteral("stored.gvs"));

  Create18 &page = open(true);
  EXPECT_EQ(page.Label1->text(), QStringLiteral("Edit A Product"));
  EXPECT_EQ(page.Label2->text(), QStringLiteral("Export Settings"));
  EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("NextBtnLbl"))->text(), QStringLiteral("Finish"));

  // No file: the save dialog asks for one; Cancel keeps the page.
  page.NextPage();
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown().first().kind, dialogs::Kind::SaveFile);
  EXPECT_TRUE(page.isVisible());
  EXPECT_TRUE(page.edit());

  // A Product that is gone: the message, and the page stays.
  edited.ProductKey = QStringLiteral("GONE");
  script.chooseFile(file);
  page.NextPage();
  // The dialogs of the earlier steps are still on record, so the newest one is checked.
  EXPECT_EQ(script.shown().last().title, QStringLiteral("Export Failed"));
  EXPECT_TRUE(page.isVisible());
  EXPECT_FALSE(QFile::exists(file));

  // The page looks up the key when it finishes, not when it is opened. No second file choice is
  // scripted, so the name chosen before the failed try must still be in use.
  edited.ProductKey = QStringLiteral("CAFE");
  page.NextPage();
  EXPECT_FALSE(page.isVisible());
  EXPECT_TRUE(Edit2::instance().isVisible());
  EXPECT_FALSE(page.edit());
  // Needs no replacing of dates: the sample was saved with the fixed creation date, and the export
  // writes what is stored.
  expectGolden("stored-toolkit.gvs", readFile(file));
}

// A name of blanks is no name: create mode asks its question, edit mode its
// file dialog. A relative name is taken in the user's home folder, never in
// the working folder.
TEST_F(Create18Test, BlankNamesAreNoNameAndRelativeNamesLieInTheHomeFolder) {
  ASSERT_TRUE(SaveNewProduct(sampleProduct(), kCreated).ok);
  toolkit::ToolkitState &edited = editSample();
  // Makes the test's folder the home folder until the test ends, so that files with relative names
  // can be looked for there.
  HomeAs home(dir.path().toLocal8Bit().constData());
  // Any file written in the working folder would land here.
  QTemporaryDir working;
  const QString before = QDir::currentPath();
  QDir::setCurrent(working.path());

  Create18 &page = open(true);
  page.SettingsPath->setText(QStringLiteral("   "));
  script.cancelFile();
  page.NextPage();
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown().first().kind, dialogs::Kind::SaveFile);
  EXPECT_TRUE(page.isVisible());

  dialogs::clearShown();
  page.SettingsPath->setText(QStringLiteral("rel.gvs"));
  page.NextPage();
  EXPECT_TRUE(script.shown().isEmpty());
  EXPECT_TRUE(Edit2::instance().isVisible());
  // readFile() gives nothing for a file that is missing, so this check also proves that the file
  // was written in the home folder.
  EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("rel.gvs"))).startsWith("REGEDIT4\r\n"));

  enterOnPages(sampleProduct());
  // The sample itself is already stored, so the Product to create needs a name and a key of its
  // own.
  Create2::instance().findChild<QLineEdit *>(QStringLiteral("ProductName"))->setText(QStringLiteral("Fresh"));
  Create2::instance().findChild<QLineEdit *>(QStringLiteral("ProductKey"))->setText(QStringLiteral("FRESH"));
  Create18 &create = open(false);
  create.SettingsPath->setText(QStringLiteral(" \t "));
  script.answer(Answer::Cancel);
  create.NextPage();
  ASSERT_EQ(script.shown().size(), 1);
  EXPECT_EQ(script.shown().first().title, QStringLiteral("Invalid Settings File"));
  EXPECT_TRUE(GetMachineSetting(kTovu, QStringLiteral("Toolkit\\Products"), QStringLiteral("Fresh"), {}).isEmpty());

  dialogs::clearShown();
  // There is no folder "sub" in the home folder, so the name has to be reduced to new.gvs before
  // the file is opened; followed step by step, the path would fail at "sub".
  create.SettingsPath->setText(QStringLiteral("sub/../new.gvs"));
  create.NextPage();
  EXPECT_TRUE(script.shown().isEmpty());
  EXPECT_TRUE(ToolkitMain::instance().isVisible());
  EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("new.gvs"))).contains("\"Fresh\"=\"FRESH\""));
  QDir::setCurrent(before);
  // Looks for hidden entries as well, so that a temporary file left behind would be noticed too.
  EXPECT_TRUE(QDir(working.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// Browse is a save dialog with the page's settings; Cancel changes nothing.
TEST_F(Create18Test, BrowseSetsTheFileAndCancelKeepsIt) {
  Create18 &page = open(false);
  page.SettingsPath->setText(QStringLiteral("typed.gvs"));
  script.cancelFile();
  page.BrowseSettingsFile();
  EXPECT_EQ(page.SettingsPath->text(), QStringLiteral("typed.gvs"));
  const dialogs::Shown browse = script.shown().first();
  EXPECT_EQ(browse.kind, dialogs::Kind::SaveFile);
  EXPECT_EQ(browse.title, QStringLiteral("Browse For Export File"));
  EXPECT_EQ(browse.filter, QStringLiteral("Gorvamet Settings (*.gvs)|*.gvs"));
  EXPECT_EQ(browse.defaultExtension, QStringLiteral(".gvs"));

  // Chosen without an extension on purpose: "chosen" has to arrive in the field as "chosen.gvs".
  script.chooseFile(dir.filePath(QStringLiteral("chosen")));
  page.BrowseSettingsFile();
  EXPECT_EQ(page.SettingsPath->text(), dir.filePath(QStringLiteral("chosen.gvs")));

  // Back goes to the document control page when creating.
  page.PreviousPage();
  EXPECT_TRUE(Create17::instance().isVisible());
}
