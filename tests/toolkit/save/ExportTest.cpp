#include "toolkit/save/ExportNewProduct.h"
#include "toolkit/save/ExportStoredProduct.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "common/ProductLists.h"
#include "common/SettingsBackup.h"
#include "platform/registry/Import.h"
#include "tests/main/backup/BackupFixtures.h"
#include "tests/support/Files.h"
#include "tests/support/TempRegistry.h"
#include "tests/toolkit/save/Golden.h"
#include "tests/toolkit/save/SaveFixtures.h"
#include "toolkit/save/SaveNewProduct.h"

using namespace fixture;

namespace {

const QString kTree = QStringLiteral("Software\\Tovu");
const QString kStamp = QStringLiteral("17/12/2026 10:00:05");

QStringList treeDump() { return dump(reg::Root::LocalMachine, kTree, QStringLiteral("Options")); }

// An installed Product with topics added by the Toolkit, an option whose
// name differs from a path option's only in letter case, an expandable
// value and an Options key without TemplatePath.
void storeInstalledProduct() {
  qputenv("TOVU_EXPORT_DOCS", "/srv/docs");
  saveMachine(QStringLiteral("Products"), QStringLiteral("Other"), QStringLiteral("OTHER"));
  saveMachine(QStringLiteral("Products"), QStringLiteral("Brew \"3000\""), QStringLiteral("BREW"));
  saveMachine(QStringLiteral("BREW"), QStringLiteral("CreationDate"), QStringLiteral("01/02/2026 08:00:00"));
  saveMachine(QStringLiteral("BREW\\Dependencies\\IndexTable"), QStringLiteral("Welcome"), QStringLiteral("0"));
  saveMachine(QStringLiteral("BREW\\Dependencies\\Matrix"), QStringLiteral("0"), QString());
  saveMachine(QStringLiteral("BREW\\Topics"), QStringLiteral("Welcome"), QStringLiteral("C:\\Docs\\welcome.doc"));
  saveMachine(QStringLiteral("BREW\\Toolkit\\Topics"), QStringLiteral("Added \\ later"), QStringLiteral("\\\\srv\\x.doc"));
  saveMachine(QStringLiteral("BREW\\Options"), QStringLiteral("AllowNoTOC"), QStringLiteral("1"));
  saveMachine(QStringLiteral("BREW\\Options"), QStringLiteral("tocpath"), QStringLiteral("C:\\Docs\\toc.doc"));
  saveMachine(QStringLiteral("BREW\\Options"), QStringLiteral("CoverPage1"), QStringLiteral("%TOVU_EXPORT_DOCS%\\c.doc"));
  saveMachine(QStringLiteral("BREW\\SmartFields"), QStringLiteral("SmartField1"), QStringLiteral("<!Name!>"));
}

} // namespace

TEST(ExportNewProduct, WritesTheWizardsProductInItsOwnLayout) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("new.gvs"));
  const WriteResult r = ExportNewProduct(file, sampleProduct(), kStamp);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  expectGolden("new-product.gvs", readFile(file));
}

// One topic: one Matrix row "0" with no data whatever the prerequisites say;
// no SmartFields: the header still stands, followed by two empty lines.
TEST(ExportNewProduct, OneTopicAndNoSmartFields) {
  NewProduct p = sampleProduct();
  p.topics = {{QStringLiteral("Only"), QStringLiteral("/srv/only.doc"), QStringLiteral("3")}};
  p.smartFields.clear();
  const QStringList lines = composeNewProductExport(p, kStamp).lines();
  const int matrix = lines.indexOf(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Toolkit\\CAFE\\Dependencies\\Matrix]"));
  ASSERT_GE(matrix, 0);
  EXPECT_EQ(lines.mid(matrix + 1, 2), (QStringList{QStringLiteral("\"0\"=\"\""), QString()}));
  EXPECT_EQ(lines.mid(lines.size() - 3),
            (QStringList{QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Toolkit\\CAFE\\SmartFields]"), QString(),
                         QString()}));
}

TEST(ExportStoredProduct, WritesAToolkitProductAsStored) {
  TempRegistry store;
  FixedLocale locale;
  saveMachine(QStringLiteral("Toolkit\\Products"), QStringLiteral("Before"), QStringLiteral("BEFORE"));
  ASSERT_TRUE(SaveNewProduct(sampleProduct(), QDateTime(QDate(2026, 12, 17), QTime(10, 0, 5))).ok);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("stored.gvs"));
  const WriteResult r = ExportStoredProduct(
      file, {QStringLiteral("CAFE"), true, QStringLiteral("Say \"Q\" \\ Co")});
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  expectGolden("stored-toolkit.gvs", readFile(file));
}

TEST(ExportStoredProduct, WritesAnInstalledProductWithItsToolkitTopics) {
  TempRegistry store;
  storeInstalledProduct();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("stored.gvs"));
  const WriteResult r = ExportStoredProduct(file, {QStringLiteral("BREW"), false, QStringLiteral("Brew \"3000\"")});
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  expectGolden("stored-installed.gvs", readFile(file));
}

// The key comes from the Product's own key path: a Product renamed since it
// was chosen is listed under its new name with its key, never with an empty
// key; a Product that is gone is not exported at all.
TEST(ExportStoredProduct, TakesTheKeyFromTheProductAndRefusesOneThatIsGone) {
  TempRegistry store;
  storeInstalledProduct();
  saveMachine(QStringLiteral("Products"), QStringLiteral("Renamed"), QStringLiteral("BREW"));
  DeleteMachineSetting(kTovu, QStringLiteral("Products"), QStringLiteral("Brew \"3000\""));
  QString error;
  auto w = composeStoredProductExport({QStringLiteral("BREW"), false, QStringLiteral("Brew \"3000\"")}, error);
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(w->lines().mid(2, 2), (QStringList{QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]"),
                                              QStringLiteral("\"Renamed\"=\"BREW\"")}));

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("gone.gvs"));
  for (const StoredProductRef &gone : {StoredProductRef{QStringLiteral("GONE"), false, QStringLiteral("Gone")},
                                       StoredProductRef{QString(), false, QStringLiteral("Nothing")},
                                       StoredProductRef{QStringLiteral("A\\B"), true, QStringLiteral("No key name")},
                                       StoredProductRef{QStringLiteral("BREW"), true, QStringLiteral("Wrong list")}}) {
    SCOPED_TRACE(gone.displayName.toStdString());
    const WriteResult r = ExportStoredProduct(file, gone);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("cannot be found"))) << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(file));
  }
}

// A Product whose key, name and SmartField hold environment references,
// with a variable that holds a slash: the lists, the export and the backup
// all find it under the key as typed, and its SmartField stays as typed;
// its output name keeps its reference.
TEST(Exports, FindAProductWhoseKeyHoldsAReference) {
  TempRegistry store;
  qputenv("TOVU_EXPORT_REF", "zz/y");
  NewProduct p = sampleProduct();
  p.productKey = QStringLiteral("P%TOVU_EXPORT_REF%");
  p.productName = QStringLiteral("%TOVU_EXPORT_REF% Audit");
  p.smartFields = {QStringLiteral("<!%TOVU_EXPORT_REF%!>")};
  p.defaultOutputFile = QStringLiteral("%TOVU_EXPORT_REF%/out.doc");
  ASSERT_TRUE(SaveNewProduct(p, kCreated).ok);

  const ProductLists lists = ReadProductLists();
  ASSERT_EQ(lists.ProductCount, 1);
  EXPECT_EQ(lists.productKeyPath(0), QStringLiteral("Toolkit\\P%TOVU_EXPORT_REF%"));

  QString error;
  const auto w = composeStoredProductExport({p.productKey, true, p.productName}, error);
  ASSERT_TRUE(w.has_value()) << error.toStdString();
  EXPECT_TRUE(w->lines().contains(QStringLiteral("\"%TOVU_EXPORT_REF% Audit\"=\"P%TOVU_EXPORT_REF%\"")));
  EXPECT_TRUE(w->lines().contains(QStringLiteral("\"SmartField1\"=\"<!%TOVU_EXPORT_REF%!>\"")));

  const SettingsFileWriter backup = composeSettingsBackup(
      SettingsSource::machine(tree::kApp), BackupWords{tree::kProducts, tree::kTopics, tree::kToolkit});
  ASSERT_TRUE(backup.ok()) << backup.error().toStdString();
  const int head = backup.lines().indexOf(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Toolkit\\P%TOVU_EXPORT_REF%]"));
  ASSERT_GE(head, 0);
  EXPECT_NE(backup.lines()[head + 1], QStringLiteral("\"CreationDate\"=\"\""));
  EXPECT_TRUE(backup.lines().contains(QStringLiteral("\"SmartField1\"=\"<!%TOVU_EXPORT_REF%!>\"")));
  EXPECT_TRUE(GetStoredMachineSetting(tree::kApp, QStringLiteral("Toolkit\\P%TOVU_EXPORT_REF%\\Options"),
                                      QStringLiteral("DefaultOutputFile"))
                  .expandable);

  // Both files load into an empty store as the same Product, its key and
  // token as typed.
  QTemporaryDir dir;
  const QString exported = dir.filePath(QStringLiteral("export.gvs"));
  const QString backedUp = dir.filePath(QStringLiteral("backup.gvs"));
  ASSERT_TRUE(w->save(exported).ok);
  ASSERT_TRUE(backup.save(backedUp).ok);
  for (const QString &file : {exported, backedUp}) {
    SCOPED_TRACE(file.toStdString());
    TempRegistry empty;
    const reg::ImportResult r = reg::importSettingsFile(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const ProductLists loaded = ReadProductLists();
    ASSERT_EQ(loaded.ProductCount, 1);
    EXPECT_EQ(loaded.displayName(0), p.productName);
    EXPECT_EQ(loaded.productKeyPath(0), QStringLiteral("Toolkit\\P%TOVU_EXPORT_REF%"));
    EXPECT_EQ(GetAllMachineSettings(tree::kApp + QStringLiteral("\\Toolkit\\P%TOVU_EXPORT_REF%"), tree::kSmartFields),
              (SettingsTable{{QStringLiteral("SmartField1"), QStringLiteral("<!%TOVU_EXPORT_REF%!>")}}));
  }
  qunsetenv("TOVU_EXPORT_REF");
}

// Names and data holding " and \ come back as they were, loaded in-process
// and through tovu-regedit /s.
TEST(Exports, LoadBackIntoAnEmptyStoreAsTheSameValues) {
  QTemporaryDir dir;
  QStringList saved, stored;
  const QString newFile = dir.filePath(QStringLiteral("new.gvs"));
  const QString storedFile = dir.filePath(QStringLiteral("stored.gvs"));
  {
    TempRegistry store;
    // Paths with an environment reference are stored, and come back, unexpanded.
    NewProduct p = sampleProduct();
    p.defaultOutputFile = QStringLiteral("%TOVU_EXPORT_DOCS%/out.doc");
    p.topics[0].path = QStringLiteral("%TOVU_EXPORT_DOCS%/first.doc");
    const SaveResult s = SaveNewProduct(p);
    ASSERT_TRUE(s.ok);
    ASSERT_TRUE(ExportNewProduct(newFile, p, s.creationTime).ok);
    EXPECT_TRUE(treeDump().contains(QStringLiteral("DefaultOutputFile=2:%TOVU_EXPORT_DOCS%/out.doc")));
    // The file creates the SmartFields key even for a Product without any;
    // this one has some, so the two trees must be equal.
    saved = treeDump();
  }
  {
    TempRegistry store;
    storeInstalledProduct();
    ASSERT_TRUE(ExportStoredProduct(storedFile, {QStringLiteral("BREW"), false, QStringLiteral("Brew \"3000\"")}).ok);
    DeleteMachineSetting(kTovu, QStringLiteral("Products"), QStringLiteral("Other"));
    stored = treeDump();
  }
  {
    TempRegistry store;
    const reg::ImportResult r = reg::importSettingsFile(newFile);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(treeDump(), saved);
  }
  {
    TempRegistry store;
    QProcess regedit;
    regedit.start(QStringLiteral(TOVU_BIN_DIR "/tovu-regedit"), {QStringLiteral("/s"), storedFile});
    ASSERT_TRUE(regedit.waitForFinished(30000));
    EXPECT_EQ(regedit.exitCode(), 0) << regedit.readAllStandardError().toStdString();
    reg::resetConnections();
    QStringList loaded = treeDump();
    // The expandable value comes back as it was stored, unexpanded.
    EXPECT_TRUE(loaded.contains(QStringLiteral("CoverPage1=2:%TOVU_EXPORT_DOCS%\\c.doc")));
    EXPECT_EQ(loaded.filter(QStringLiteral("CoverPage1=")).size(), 1);
    // The path options the store lacked come back empty.
    for (const QString &name : tree::pathOptionNames())
      if (name != QStringLiteral("CoverPage1") && name != QStringLiteral("TOCPath"))
        loaded.removeOne(name + QStringLiteral("=1:"));
    loaded.removeOne(QStringLiteral("TOCPath=1:C:\\Docs\\toc.doc"));
    EXPECT_EQ(loaded, stored);
  }
}

// A text no settings file can hold, and a write that fails half-way: the
// error says why and the file that was there stays as it was.
TEST(Exports, AFailedExportKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("old.gvs"));
  const QByteArray old("REGEDIT4\r\n\r\nold\r\n");
  writeFile(file, old);
  NewProduct p = sampleProduct();
  p.topics[1].name = QStringLiteral("Two\nlines");
  WriteResult r = ExportNewProduct(file, p, kStamp);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(QStringLiteral("line break"))) << r.error.toStdString();
  EXPECT_EQ(readFile(file), old);

  // Files may not grow beyond 1 kB for a moment: the export (about 4 kB)
  // fails while it writes.
  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  r = ExportNewProduct(file, sampleProduct(), kStamp);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(file)) << r.error.toStdString();
  EXPECT_EQ(readFile(file), old);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.gvs")});
}

// One rule gives every text its stored form: a new Product's export, the
// export of the same Product once stored, and the save itself give the same
// tree, types included, with texts holding a %NAME% pair anywhere (the
// title, a section's name, a cover page's name, a path, a SmartField).
TEST(Exports, ANewProductsExportLoadsAsItsStoredExport) {
  qputenv("TOVU_EXPORT_WHO", "alice");
  NewProduct p = sampleProduct();
  p.productName = QStringLiteral("%TOVU_EXPORT_WHO%'s Product");
  p.defaultCourseName = QStringLiteral("%TOVU_EXPORT_WHO%'s manual");
  p.coverPage[2] = QStringLiteral("%TOVU_EXPORT_DOCS%/c3.doc");
  p.coverPageName[2] = QStringLiteral("%TOVU_EXPORT_WHO% cover");
  p.sections[0].name = QStringLiteral("%TOVU_EXPORT_WHO% appendix");
  p.topics[0].path = QStringLiteral("%TOVU_EXPORT_DOCS%/first.doc");
  p.smartFields.append(QStringLiteral("<!%TOVU_EXPORT_WHO%!>"));
  QTemporaryDir dir;
  const QString newFile = dir.filePath(QStringLiteral("new.gvs"));
  const QString storedFile = dir.filePath(QStringLiteral("stored.gvs"));
  QStringList saved;
  {
    TempRegistry store;
    const SaveResult r = SaveNewProduct(p, kCreated);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_TRUE(ExportNewProduct(newFile, p, r.creationTime).ok);
    ASSERT_TRUE(ExportStoredProduct(storedFile, {p.productKey, true, p.productName}).ok);
    saved = treeDump();
  }
  EXPECT_TRUE(saved.contains(QStringLiteral("DefaultCourseName=2:%TOVU_EXPORT_WHO%'s manual")));
  EXPECT_TRUE(saved.contains(QStringLiteral("CoverPage3Name=1:%TOVU_EXPORT_WHO% cover")));
  for (const QString &file : {newFile, storedFile}) {
    SCOPED_TRACE(file.toStdString());
    TempRegistry store;
    const reg::ImportResult r = reg::importSettingsFile(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(treeDump(), saved);
  }
  qunsetenv("TOVU_EXPORT_WHO");
}
