// A Product whose key, name, SmartField and output name hold environment
// references, made in the Toolkit's wizard page by page, written out three
// ways (the wizard's own settings file, Edit → Export Settings, Update's
// Backup), and each file restored with Update into an empty store on another
// account: Tovu lists the Product under its name as typed, asks for its
// SmartField by the token as typed, and saves the manual under the new
// account's home folder.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "common/ImageButton.h"
#include "main/compile/SmartFieldWindow.h"
#include "main/shell/MainWindow.h"
#include "platform/dialogs/Dialogs.h"
#include "settings/Settings.h"
#include "tests/support/HomeAs.h"
#include "tests/support/Mouse.h"
#include "tests/support/RegistryEditorFile.h"
#include "tests/support/TempRegistry.h"
#include "toolkit/shell/Create1.h"
#include "toolkit/shell/Edit1.h"
#include "toolkit/shell/ToolkitMain.h"
#include "toolkit/shell/WizardPage.h"
#include "update/UpdateToolMain.h"

namespace {

QWidget &shown(const char *name) {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == QLatin1String(name))
      return *w;
  ADD_FAILURE() << name << " is not shown";
  return *QApplication::topLevelWidgets().first();
}

void type(QWidget &page, const char *box, const QString &text) {
  auto *w = page.findChild<QLineEdit *>(QLatin1String(box));
  ASSERT_NE(w, nullptr) << box;
  w->setFocus();
  w->selectAll(); // what is typed replaces what the box held
  QTest::keyClicks(w, text);
}

void click(QWidget &page, const char *button) {
  auto *b = page.findChild<ImageButton *>(QLatin1String(button));
  ASSERT_NE(b, nullptr) << button;
  Mouse::click(b);
}

// Next on each page shown, with nothing typed, until the page `name` shows.
void nextUntil(const char *name) {
  for (int step = 0; step < 20; ++step) {
    QWidget *page = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->isVisible() && qobject_cast<WizardPage *>(w))
        page = w;
    ASSERT_NE(page, nullptr) << "no wizard page shown on the way to " << name;
    if (page->objectName() == QLatin1String(name))
      return;
    click(*page, "NextBtn");
  }
  FAIL() << name << " never showed";
}

void setVar(const char *value) {
  if (value)
    qputenv("TOVU_TRIP", value);
  else
    qunsetenv("TOVU_TRIP");
}

// Whatever way the test ends, the variable goes and both programs end as
// they normally do again.
struct CleanUp {
  ~CleanUp() {
    setVar(nullptr);
    MainWindow::setProgramEnder({});
    UpdateToolMain::setProgramEnder({});
  }
};

} // namespace

TEST(RoundTrip, AProductWithReferencesComesBackAsTypedOnAnotherAccount) {
  const QString key = QStringLiteral("P%TOVU_TRIP%");
  const QString name = QStringLiteral("%TOVU_TRIP% Audit");
  const QString token = QStringLiteral("<!%TOVU_TRIP% Name!>");
  QTemporaryDir dir;
  const QString wizardFile = dir.filePath(QStringLiteral("wizard.gvs"));
  const QString exportFile = dir.filePath(QStringLiteral("export.gvs"));
  const QString backupFile = dir.filePath(QStringLiteral("backup.gvs"));
  dialogs::Script script;
  const CleanUp cleanUp;
  {
    // The maker's account; the variable holds a slash.
    HomeAs home("/home/maker");
    setVar("zz/y");
    TempRegistry store;
    WizardPage::enter(&Create1::instance());
    click(shown("Create1"), "NextBtn");
    QWidget &setup = shown("Create2");
    type(setup, "ProductName", name);
    type(setup, "ProductKey", key);
    click(setup, "NextBtn");
    QWidget &covers = shown("Create3");
    type(covers, "CoverPage1", QStringLiteral("%HOME%/Docs/cover.doc"));
    type(covers, "CoverPage1Name", QStringLiteral("Plain"));
    click(covers, "NextBtn");
    nextUntil("Create8");
    QWidget &topics = shown("Create8");
    type(topics, "TopicName", QStringLiteral("Welcome"));
    type(topics, "TopicPath", QStringLiteral("%HOME%/Docs/welcome.doc"));
    click(topics, "CreateBtn");
    click(topics, "NextBtn");
    nextUntil("Create19");
    QWidget &smartFields = shown("Create19");
    type(smartFields, "SmartFieldText", QStringLiteral("%TOVU_TRIP% Name"));
    click(smartFields, "CreateBtn");
    nextUntil("Create17");
    QWidget &documents = shown("Create17");
    type(documents, "DefaultOutputFile", QStringLiteral("%HOME%/Documents/Out %TOVU_TRIP%.doc"));
    nextUntil("Create18");
    QWidget &finish = shown("Create18");
    type(finish, "SettingsPath", wizardFile);
    click(finish, "NextBtn");
    ASSERT_TRUE(ToolkitMain::instance().isVisible()) << "the wizard did not save the Product";

    // Edit → the Product → Export Settings.
    WizardPage::enter(&Edit1::instance());
    QWidget &choice = shown("Edit1");
    EXPECT_EQ(choice.findChild<QComboBox *>(QStringLiteral("ProductList"))->currentText(), name);
    click(choice, "NextBtn");
    click(shown("Edit2"), "ExportSettingsBtn");
    QWidget &exporting = shown("Create18");
    type(exporting, "SettingsPath", exportFile);
    click(exporting, "NextBtn");
    EXPECT_TRUE(shown("Edit2").isVisible());
    for (QWidget *w : QApplication::topLevelWidgets())
      w->hide();

    // Update's Backup.
    UpdateToolMain::setProgramEnder([] {});
    UpdateToolMain tool;
    script.chooseFile(backupFile);
    tool.BackupAllProducts();
  }

  // Each file restored with Update on another account, the variable holding
  // another text or unset.
  MainWindow::setProgramEnder([] {});
  for (const QString &file : {wizardFile, exportFile, backupFile})
    for (const char *var : {"qq", static_cast<const char *>(nullptr)}) {
      SCOPED_TRACE((QFileInfo(file).fileName() + QStringLiteral(", TOVU_TRIP=") +
                    (var ? QString::fromLatin1(var) : QStringLiteral("(unset)")))
                       .toStdString());
      HomeAs home("/home/reader");
      setVar(var);
      TempRegistry empty;
      {
        UpdateToolMain tool;
        script.chooseFile(file);
        tool.RestoreFromBackup();
      }
      MainWindow w;
      ASSERT_TRUE(w.Load());
      const int index = w.ProductList->findText(name);
      ASSERT_GE(index, 0) << "Tovu does not list the Product";
      w.ProductList->setCurrentIndex(index);
      w.ProductListClick();
      EXPECT_EQ(w.OutputDocument->text().toStdString(),
                QStringLiteral("/home/reader/Documents/Out %1.doc").arg(var ? var : "%TOVU_TRIP%").toStdString());

      SmartFieldWindow &fields = SmartFieldWindow::instance();
      fields.InitSmartFieldWindow();
      EXPECT_EQ(fields.SmartFieldLbl[0]->text().toStdString(), token.toStdString());
      EXPECT_TRUE(fields.SmartFieldLbl[1]->isHidden());
    }
  for (const dialogs::Shown &s : script.shown())
    EXPECT_NE(s.kind, dialogs::Kind::Message) << s.title.toStdString() << ": " << s.text.toStdString();
}

// A Product exported by the registry editor of today (version 5.00: UTF-16
// with its byte-order mark, CR LF, a comment, its paths expandable texts
// wrapped over several lines, and deletions of the Product's old keys and of
// a retired list entry) is restored with Update on a new account: Tovu lists
// it, no longer lists the retired one, and reads its paths for that account.
TEST(RoundTrip, ARegistryEditorExportRestoresWithUpdateAndIsListed) {
  const QString key = QStringLiteral("Grinder]2");
  const QString path = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Tovu\\") + key;
  const auto expandable = [](const char *name, const QString &text) {
    return QString::fromLatin1(wrappedHexLine(QByteArray("\"") + name + "\"=hex(2):", utf16Bytes(text + QChar(0))));
  };
  const QString text =
      QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n; Grinder Guide, as the registry editor exported it\r\n"
                     "\r\n[-%1]\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\r\n\"Grinder Guide\"=\"%2\"\r\n"
                     "\"Retired Guide\"=-\r\n\r\n[%1]\r\n\"CreationDate\"=\"18/12/2026 10:00:00\"\r\n\r\n[%1\\Topics]\r\n")
          .arg(path, key) +
      expandable("Welcome", QStringLiteral("%HOME%/Documents/Grinder Guide/topics/01-welcome.doc")) +
      expandable("Grinding Coffee", QStringLiteral("%HOME%/Documents/Grinder Guide/topics/06-grinding-coffee.doc")) +
      QStringLiteral("\r\n[%1\\Options]\r\n").arg(path) +
      expandable("DefaultOutputFile", QStringLiteral("%HOME%/Documents/Grinder Guide.doc"));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("grinder.reg"));
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encoded(text, Encoding::Utf16WithMark));
  }
  dialogs::Script script;
  const CleanUp cleanUp;
  HomeAs home("/home/newcomer");
  TempRegistry store;
  SaveMachineSetting(QStringLiteral("Tovu"), QStringLiteral("Products"), QStringLiteral("Retired Guide"),
                     QStringLiteral("Retired"));
  SaveMachineSetting(QStringLiteral("Tovu"), key + QStringLiteral("\\Topics"), QStringLiteral("Old Topic"),
                     QStringLiteral("/old/topic.doc"));
  UpdateToolMain::setProgramEnder([] {});
  {
    UpdateToolMain tool;
    script.chooseFile(file);
    tool.RestoreFromBackup();
  }
  MainWindow::setProgramEnder([] {});
  MainWindow w;
  ASSERT_TRUE(w.Load());
  EXPECT_LT(w.ProductList->findText(QStringLiteral("Retired Guide")), 0);
  const int index = w.ProductList->findText(QStringLiteral("Grinder Guide"));
  ASSERT_GE(index, 0) << "Tovu does not list the Product";
  w.ProductList->setCurrentIndex(index);
  w.ProductListClick();
  EXPECT_EQ(w.OutputDocument->text(), QStringLiteral("/home/newcomer/Documents/Grinder Guide.doc"));
  EXPECT_EQ(GetAllMachineSettings(QStringLiteral("Tovu"), key + QStringLiteral("\\Topics")),
            (SettingsTable{{QStringLiteral("Welcome"), QStringLiteral("/home/newcomer/Documents/Grinder Guide/topics/01-welcome.doc")},
                           {QStringLiteral("Grinding Coffee"),
                            QStringLiteral("/home/newcomer/Documents/Grinder Guide/topics/06-grinding-coffee.doc")}}));
  for (const dialogs::Shown &s : script.shown())
    EXPECT_NE(s.kind, dialogs::Kind::Message) << s.title.toStdString() << ": " << s.text.toStdString();
}
