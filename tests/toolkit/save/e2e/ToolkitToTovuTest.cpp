// A Product made in the Toolkit's wizard, page by page as an administrator
// makes it, is listed and built by Tovu with the real office; its settings
// file, loaded with tovu-regedit into an empty store, builds the same manual.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/ImageButton.h"
#include "main/compile/DCEModule.h"
#include "main/compile/DCEWindow.h"
#include "main/compile/OfficeDriver.h"
#include "main/compile/SmartFieldModule.h"
#include "main/shell/MainWindow.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/word/Word.h"
#include "settings/Settings.h"
#include "tests/support/Mouse.h"
#include "tests/support/TestOffice.h"
#include "tests/support/TempRegistry.h"
#include "toolkit/shell/Create1.h"
#include "toolkit/shell/ToolkitMain.h"
#include "toolkit/wizard/Create18.h"
#include "toolkit/wizard/Create19.h"
#include "toolkit/wizard/Create8.h"
#include "toolkit/wizard/Create9.h"

namespace {

// The demo documents are found relative to the build's binary directory: up one level, then
// demo/docs.
const QString kDocs = QStringLiteral(TOVU_BIN_DIR "/../demo/docs");

// Returns the first visible WizardPage among the top-level windows, so it relies on the wizard
// showing one page at a time.
QWidget *shownPage() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && qobject_cast<WizardPage *>(w))
      return w;
  return nullptr;
}

// The page now shown, which must be `name`.
QWidget &on(const char *name) {
  QWidget *page = shownPage();
  EXPECT_NE(page, nullptr);
  if (page) {
    EXPECT_EQ(page->objectName().toStdString(), name);
  }
  // A reference has to be returned even if no page is shown, so some top-level widget is used. The
  // test is already marked as failed by then, and the lookups by name on that widget report what
  // they miss.
  return page ? *page : *QApplication::topLevelWidgets().first();
}

// Sends key presses as a user would, so the text is added to whatever the box already holds. The
// topic loop below types into the same two boxes three times and therefore needs them empty again
// after each click on CreateBtn.
void type(QWidget &page, const char *box, const QString &text) {
  auto *w = page.findChild<QLineEdit *>(QLatin1String(box));
  ASSERT_NE(w, nullptr) << box;
  w->setFocus();
  QTest::keyClicks(w, text);
}

void click(QWidget &page, const char *button) {
  auto *b = page.findChild<ImageButton *>(QLatin1String(button));
  ASSERT_NE(b, nullptr) << button;
  Mouse::click(b);
}

// click() toggles the box, so it ends up ticked only if it was not ticked before.
void tick(QWidget &page, const char *box) {
  auto *b = page.findChild<QCheckBox *>(QLatin1String(box));
  ASSERT_NE(b, nullptr) << box;
  b->click();
}

// The whole wizard: three topics, the third needing the first, one cover
// page, a section after the topics and one SmartField, exported to `file`.
void makeProductInTheToolkit(const QString &file) {
  WizardPage::enter(&Create1::instance());
  // Each call of on() also checks that the previous Next led to the expected page, so the sequence
  // of calls in this function pins the page order. It does not follow the numbers: Create20 comes
  // between Create8 and Create9, and Create19 before Create17.
  click(on("Create1"), "NextBtn");

  QWidget &setup = on("Create2");
  type(setup, "ProductName", QStringLiteral("Espresso \"Quick\" Card"));
  type(setup, "DefaultCourseName", QStringLiteral("Espresso Basics"));
  click(setup, "NextBtn");

  QWidget &covers = on("Create3");
  type(covers, "CoverPage1", kDocs + QStringLiteral("/parts/cover-plain.doc"));
  type(covers, "CoverPage1Name", QStringLiteral("Plain"));
  click(covers, "NextBtn");
  for (const char *page : {"Create4", "Create5", "Create6", "Create7"})
    click(on(page), "NextBtn");

  QWidget &topics = on("Create8");
  // The topic name is made from the file name: "02-safety-instructions" loses its first three
  // characters and its hyphens and is typed as "safety instructions".
  for (const char *t : {"01-welcome", "02-safety-instructions", "07-brewing-an-espresso"}) {
    type(topics, "TopicName", QString::fromLatin1(t).mid(3).replace(QLatin1Char('-'), QLatin1Char(' ')));
    type(topics, "TopicPath", kDocs + QStringLiteral("/topics/") + QLatin1String(t) + QStringLiteral(".doc"));
    click(topics, "CreateBtn");
  }
  click(topics, "NextBtn");
  click(on("Create20"), "NextBtn");

  Create9 &dependencies = static_cast<Create9 &>(on("Create9"));
  dependencies.Topics->setCurrentIndex(2);
  // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex(), so the
  // signal is sent by hand. Index 2 is the third topic.
  emit dependencies.Topics->activated(2);
  QListWidgetItem *first = dependencies.DependsList->item(0);
  ASSERT_NE(first, nullptr);
  // An item view receives its mouse events through its viewport, so the click goes there, at the
  // centre of the first topic's row. This makes the third topic depend on the first.
  QTest::mouseClick(dependencies.DependsList->viewport(), Qt::LeftButton, {},
                    dependencies.DependsList->visualItemRect(first).center());
  click(dependencies, "NextBtn");

  QWidget &sections = on("Create10");
  type(sections, "UserDef1", QStringLiteral("Quick Reference Card"));
  type(sections, "UserDef1Path", kDocs + QStringLiteral("/parts/quick-reference-card.doc"));
  sections.findChild<QComboBox *>(QStringLiteral("UserDef1Pos"))->setCurrentIndex(3); // After Topics
  click(sections, "NextBtn");
  for (const char *page : {"Create11", "Create12", "Create13", "Create14"})
    click(on(page), "NextBtn");
  QWidget &byDefault = on("Create15");
  tick(byDefault, "DefaultUserDef1");
  click(byDefault, "NextBtn");
  QWidget &shown = on("Create16");
  tick(shown, "ShowUserDefined1");
  click(shown, "NextBtn");

  QWidget &smartFields = on("Create19");
  type(smartFields, "SmartFieldText", QStringLiteral("Customer Name"));
  click(smartFields, "CreateBtn");
  click(smartFields, "NextBtn");

  QWidget &documents = on("Create17");
  type(documents, "TemplatePath", kDocs + QStringLiteral("/Template.dot"));
  click(documents, "NextBtn");

  QWidget &finish = on("Create18");
  type(finish, "SettingsPath", file);
  click(finish, "NextBtn");
  EXPECT_TRUE(ToolkitMain::instance().isVisible());
}

// Builds every topic of the Product listed under `name` with Tovu and reads
// the manual's text back.
QString buildInTovu(const QString &name, const QString &manual, const word::OfficeOptions &options) {
  // The factory keeps a reference to the caller's `options`, so it may only be used while they
  // exist.
  DCEModule::setDriverFactory([&] { return std::make_unique<OfficeDriver>(options); });
  // With an ender that does nothing, leaving Tovu's window does not take the test process with it.
  MainWindow::setProgramEnder([] {});
  QString text;
  {
    // The window lives in this block only, so it is destroyed before the two hooks are taken away
    // and before the manual is opened for reading.
    MainWindow w;
    EXPECT_TRUE(w.Load());
    const int index = w.ProductList->findText(name);
    EXPECT_GE(index, 0) << "Tovu does not list " << name.toStdString();
    if (index < 0)
      return {};
    w.ProductList->setCurrentIndex(index);
    w.ProductListClick();
    w.SelectAll->click();
    w.SmartFieldChk->setChecked(true);
    // The key is looked up under the Product's name, then prefixed with the Toolkit's branch. Here
    // the key found equals the name, so the fields are read from Toolkit\Espresso "Quick" Card.
    SmartFieldModule::ReadFields(QStringLiteral("Toolkit\\") + GetMachineSetting(QStringLiteral("Tovu"),
                                                                                  QStringLiteral("Toolkit\\Products"),
                                                                                  name, QString()));
    // The fields are shared static state, so they must be filled before the build starts below.
    // All get the same text, which the test later looks for in the manual.
    for (auto &field : SmartFieldModule::Fields)
      field.text = QStringLiteral("ACME Coffee");
    w.OutputDocument->setText(manual);

    DCEWindow &compiling = DCEWindow::instance();
    compiling.show();
    compiling.initDCEModule();
    // The outcome is read straight after initDCEModule(), so the build has to be finished when
    // that call returns.
    EXPECT_TRUE(DCEModule::LastOutcome.saved) << DCEModule::LastOutcome.error.toStdString();
    compiling.CloseAndReturn();
  }
  // Both hooks are static and would otherwise outlive this call, the factory with its reference to
  // `options`.
  DCEModule::setDriverFactory(nullptr);
  MainWindow::setProgramEnder(nullptr);

  auto app = word::Application::attachOrStart(options);
  // Declared after `app` and before `doc`, so on return the document is released first, then the
  // office quits, and the application object goes last.
  const QuitAtTheEnd quitAtTheEnd{app.get()};
  auto doc = app->documents().open(manual, true);
  text = doc->text();
  doc->close();
  return text;
}

} // namespace

TEST(ToolkitToTovu, AProductMadeInTheToolkitBuildsAndItsExportBuildsTheSame) {
  if (word::OfficeOptions::findProgram().isEmpty())
    GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  // The quotation marks belong to the list entry and to the key path alike, so the export and its
  // import have to carry them unchanged for the second build to find the Product.
  const QString name = QStringLiteral("Espresso \"Quick\" Card");
  QTemporaryDir work, profile;
  const QString exported = work.filePath(QStringLiteral("espresso.gvs"));
  const word::OfficeOptions options = testOptions(QStringLiteral("e2e"), profile.path());
  dialogs::Script script;

  QString made;
  {
    // This store ends with the block. The export and both manuals lie in `work`, which outlives
    // it, so the second build can get the Product from the exported file alone.
    TempRegistry store;
    makeProductInTheToolkit(exported);
    // No message box may appear anywhere in the wizard: a refused entry would show up here.
    EXPECT_TRUE(script.shown().isEmpty());
    // Matrix rows and their values are topic positions counted from 0: row "2", the third topic,
    // holds "0", the first topic it needs.
    EXPECT_EQ(GetMachineSetting(QStringLiteral("Tovu"), QStringLiteral("Toolkit\\Espresso \"Quick\" Card\\Dependencies\\Matrix"),
                                QStringLiteral("2"), QString()),
              QStringLiteral("0"));
    made = buildInTovu(name, work.filePath(QStringLiteral("made.doc")), options);
  }
  // The cover, the three topics in order and the section after them.
  qsizetype at = 0;
  // Each search starts where the previous part was found, so a part that occurs only earlier
  // counts as missing. After a miss `at` stays put, and the remaining parts are still checked.
  for (const char *part : {"Espresso Basics", "Welcome", "Safety Instructions", "Brewing an Espresso", "Quick Reference Card"}) {
    const qsizetype next = made.indexOf(QString::fromLatin1(part), at);
    EXPECT_GE(next, 0) << "missing or out of order: " << part;
    at = next < 0 ? at : next;
  }
  // The Product's one SmartField is replaced; the documents' others stay.
  EXPECT_FALSE(made.contains(QStringLiteral("<!Customer Name!>")));
  EXPECT_TRUE(made.contains(QStringLiteral("ACME Coffee")));
  EXPECT_TRUE(made.contains(QStringLiteral("<!Trainer Name!>")));

  QString loaded;
  {
    TempRegistry empty;
    QProcess regedit;
    regedit.start(QStringLiteral(TOVU_BIN_DIR "/tovu-regedit"), {QStringLiteral("/s"), exported});
    ASSERT_TRUE(regedit.waitForFinished(30000));
    ASSERT_EQ(regedit.exitCode(), 0) << regedit.readAllStandardError().toStdString();
    // The values were written by another process, so this one's connections are reset before it
    // reads them.
    reg::resetConnections();
    loaded = buildInTovu(name, work.filePath(QStringLiteral("loaded.doc")), options);
  }
  // Only the text of the two manuals is compared; a difference in formatting alone would not be
  // noticed.
  EXPECT_EQ(loaded, made);
}
