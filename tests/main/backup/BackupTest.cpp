/*
 * Runs the backup of the settings tree against temporary stores and checks the bytes it writes,
 * the errors it reports and what an import makes of the file. Most tests follow one path: fill a
 * store through the fixture helpers, back it up, then compare the file with expected lines or
 * import it into a second, empty store and compare dumps of the two trees. The failure tests put
 * an old backup in place first and check that it survives. A store has to be set up before
 * anything is saved, and batched writes have to be committed before the backup reads them.
 */
#include "main/backup/Backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include "platform/registry/Import.h"
#include "settings/SettingsTree.h"
#include "tests/main/backup/BackupFixtures.h"
#include "tests/support/Files.h"
#include "tests/support/TempRegistry.h"

using namespace fixture;

namespace {

const QString kGolden = QStringLiteral(TOVU_SOURCE_DIR "/tests/main/backup/data/backup.gvs");

// Fixes the names of the tree, its lists and its topics, so that a test chooses only the file.
// ListEdgeCases passes the same names to composeBackup, which gives the bytes without writing a
// file.
BackupResult backup(const QString &file) {
  return BackupSettings(file, kTovu, QStringLiteral("Products"), QStringLiteral("Topics"), QStringLiteral("Toolkit"));
}

// Every line gets its own CR LF, the last one too, so an empty string in the list stands for one
// blank line in the file.
QByteArray fileOf(const QStringList &lines) {
  QByteArray out;
  for (const QString &l : lines)
    out += l.toUtf8() + "\r\n";
  return out;
}

// The lines of a Product made with the Toolkit that has only a key with a
// CreationDate.
QStringList bareToolkitProduct(const QString &key, const QString &date) {
  // The prefix leaves its bracket open, so that each header below can add its subkey before
  // closing it. The empty string ahead of a header is the blank line that separates two blocks.
  const QString h = QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Toolkit\\") + key;
  QStringList l;
  l << QString() << h + QLatin1Char(']') << QStringLiteral("\"CreationDate\"=\"%1\"").arg(date);
  // The blocks from here on are expected although the store has no such keys: a backup writes the
  // whole layout of a listed Product, with bare headers where there are no values.
  l << QString() << h + QStringLiteral("\\Dependencies]");
  l << QString() << h + QStringLiteral("\\Dependencies\\IndexTable]");
  l << QString() << h + QStringLiteral("\\Dependencies\\Matrix]");
  l << QString() << h + QStringLiteral("\\Topics]");
  l << QString() << h + QStringLiteral("\\Options]");
  // Path options are written even when the store lacks them, as empty texts. The other options
  // appear only when they are stored, so none is expected here.
  for (const QString &name : tree::pathOptionNames())
    l << QStringLiteral("\"%1\"=\"\"").arg(name);
  l << QString() << h + QStringLiteral("\\SmartFields]");
  return l;
}

const QString kProductsHeader = QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]");
// Through fileOf these become three blank lines, which end every backup, also one without
// Products.
const QStringList kEnd = {QString(), QString(), QString()};

} // namespace

TEST(BackupSettings, WritesTheFixtureTreeByteForByteAsTheGoldenFile) {
  TempRegistry store;
  buildFixtureTree();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("backup.gvs"));

  const WriteResult r = backup(file);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  // With this variable set the test replaces the golden file and skips, so such a run compares
  // nothing. The check of r.ok comes first, so that a failed backup cannot become the new golden
  // file.
  if (qEnvironmentVariableIsSet("TOVU_UPDATE_GOLDEN")) {
    writeFile(kGolden, readFile(file));
    GTEST_SKIP() << "golden file rewritten";
  }
  const QByteArray golden = readFile(kGolden);
  // Without this stop, an empty golden file would show up only as a long byte mismatch, with no
  // hint of which file to look at.
  ASSERT_FALSE(golden.isEmpty()) << "missing " << kGolden.toStdString();
  EXPECT_EQ(readFile(file), golden);
}

TEST(BackupSettings, ListEdgeCases) {
  struct Case {
    const char *what;
    // Kept as a function because the table is built before any store exists; the loop calls it
    // once the case has its own TempRegistry.
    std::function<void()> setup;
    QStringList expected;
  };
  const Case cases[] = {
      {"no Products at all", [] {}, QStringList{QStringLiteral("REGEDIT4"), QString(), kProductsHeader} + kEnd},
      {"both list keys without values",
       [] {
         // Empty list keys give the same file as absent ones: the header of Products is written in
         // both cases, that of Toolkit\Products only when it has rows.
         createMachineKey(QStringLiteral("Products"));
         createMachineKey(QStringLiteral("Toolkit\\Products"));
       },
       QStringList{QStringLiteral("REGEDIT4"), QString(), kProductsHeader} + kEnd},
      {"only Products made with the Toolkit",
       [] {
         // The empty Products block still comes first, then the Toolkit list, then the blocks of
         // the Product it lists.
         saveMachine(QStringLiteral("Toolkit\\Products"), QStringLiteral("Mine"), QStringLiteral("MINE"));
         saveMachine(QStringLiteral("Toolkit\\MINE"), QStringLiteral("CreationDate"), QStringLiteral("d1"));
       },
       QStringList{QStringLiteral("REGEDIT4"), QString(), kProductsHeader, QString(),
                   QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Toolkit\\Products]"),
                   QStringLiteral("\"Mine\"=\"MINE\"")} +
           bareToolkitProduct(QStringLiteral("MINE"), QStringLiteral("d1")) + kEnd},
      // A row with an empty ProductKey names no key: its row is kept, no
      // blocks follow, and the file still loads.
      {"a list row with an empty ProductKey",
       [] { saveMachine(QStringLiteral("Products"), QStringLiteral("Blank"), QString()); },
       QStringList{QStringLiteral("REGEDIT4"), QString(), kProductsHeader, QStringLiteral("\"Blank\"=\"\"")} + kEnd},
      // A key that names one of the tree's own keys would write its
      // settings into them: its row is kept, its settings are not written
      // (and the backup says so, see below).
      {"a list row whose ProductKey is not usable",
       [] {
         // Registration really exists here and holds a CreationDate, so the expected lines show
         // that the backup skips the key because of its name and not because nothing is there.
         saveMachine(QStringLiteral("Products"), QStringLiteral("Odd"), QStringLiteral("Registration"));
         saveMachine(QStringLiteral("Registration"), QStringLiteral("CreationDate"), QStringLiteral("d1"));
       },
       QStringList{QStringLiteral("REGEDIT4"), QString(), kProductsHeader,
                   QStringLiteral("\"Odd\"=\"Registration\"")} + kEnd},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempRegistry store;
    c.setup();
    const SettingsFileWriter w = composeBackup(kTovu, QStringLiteral("Products"), QStringLiteral("Topics"),
                                               QStringLiteral("Toolkit"));
    EXPECT_EQ(w.bytes(), fileOf(c.expected));
    // The bytes are imported into the store they were composed from, so this shows only that the
    // importer accepts them. The round-trip tests below check what arrives.
    EXPECT_TRUE(reg::importSettingsBytes(w.bytes()).ok);
  }
}

TEST(BackupSettings, AFailedWriteReportsTheFileAndKeepsTheOldBackup) {
  QTemporaryDir dir;
  // One folder serves all cases, and this file has to outlive each of them, also the cases that
  // aim the backup at another path.
  const QString existing = dir.filePath(QStringLiteral("old.gvs"));
  const QByteArray oldBytes("REGEDIT4\r\n\r\nthe previous backup\r\n");
  writeFile(existing, oldBytes);
  struct Case {
    const char *what;
    QString file;
    std::function<void()> setup;
  };
  // The first and last cases fail because of the target, the two between them because of a line
  // break in what the store holds. For those two the target is the old backup itself, which must
  // not be touched before the content is known to be writable.
  const Case cases[] = {
      {"a folder that does not exist", dir.filePath(QStringLiteral("missing/backup.gvs")), [] {}},
      {"a name no settings file can hold", existing,
       [] { saveMachine(QStringLiteral("Products"), QStringLiteral("Two\nLines"), QStringLiteral("TWO")); }},
      {"a text no settings file can hold", existing,
       [] { saveMachine(QStringLiteral("DEMO\\Options"), QStringLiteral("Note"), QStringLiteral("secret\nwords")); }},
      {"a folder given as the file", dir.path(), [] {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempRegistry store;
    // DEMO has to be listed, or the backup would not visit DEMO\Options and the case with the
    // unwritable text would succeed.
    saveMachine(QStringLiteral("Products"), QStringLiteral("Demo"), QStringLiteral("DEMO"));
    c.setup();
    const WriteResult r = backup(c.file);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(c.file))) << r.error.toStdString();
    // A refused text is named by its key and value, never shown itself.
    EXPECT_FALSE(r.error.contains(QStringLiteral("secret"))) << r.error.toStdString();
    // The case is picked by the start of its description, so rewording that description would
    // silently drop this check.
    if (QString(c.what).startsWith(QStringLiteral("a text")))
      EXPECT_TRUE(r.error.contains(QStringLiteral("\"Note\" of the key \"HKEY_LOCAL_MACHINE\\Software\\Tovu\\DEMO\\Options\"")))
          << r.error.toStdString();
    EXPECT_EQ(readFile(existing), oldBytes);
    // The listing also catches a partly written or temporary file left beside the old backup.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("old.gvs")});
  }
}

// A store that cannot be read is no empty store: the backup fails, says so,
// and the previous backup stays.
TEST(BackupSettings, AStoreThatCannotBeReadFailsAndKeepsTheOldBackup) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("backup.gvs"));
  const QByteArray oldBytes("REGEDIT4\r\n\r\nthe previous backup\r\n");
  // A store with enough Products to span many pages, then closed.
  const auto fill = [] {
    // The batch holds 200 list rows and 200 x 20 topics, 4200 values in all, and stores them with
    // one commit.
    MachineSettingsBatch batch;
    for (int p = 0; p < 200; ++p) {
      const QString key = QStringLiteral("P%1").arg(p);
      saveMachine(QStringLiteral("Products"), QStringLiteral("Product %1").arg(p), key);
      for (int t = 0; t < 20; ++t)
        saveMachine(key + QStringLiteral("\\Topics"), QStringLiteral("Topic %1").arg(t),
                    QStringLiteral("/srv/docs/p%1/topic-%2.doc").arg(p).arg(t));
    }
    ASSERT_TRUE(batch.commit());
    // The damage is done to the file behind the store's back, so no open connection may remain;
    // the backup then has to open the file as the damage left it.
    reg::resetConnections();
  };
  // Overwrites count bytes from offset at. ReadWrite keeps the rest of the content, where
  // WriteOnly alone would truncate the file, and the size check makes sure that the write falls
  // inside it and does not extend it.
  const auto overwrite = [](const QString &store, qint64 at, qint64 count) {
    QFile f(store + QStringLiteral("/machine.db"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_GT(f.size(), at + count);
    f.seek(at);
    f.write(QByteArray(count, '\x5a'));
  };
  struct Case {
    const char *what;
    std::function<void(const QString &store)> damage;
    const char *cause;
  };
  // The three faults show at different moments. A missing folder and an overwritten SQLite header,
  // the first 100 bytes, are met on opening. Damage to bytes 8192 to 20479 leaves the header
  // intact, so it can come to light as late as during reading, when part of the backup may already
  // be composed.
  const Case cases[] = {
      {"the folder is missing", [](const QString &store) { ASSERT_TRUE(QDir(store).removeRecursively()); },
       "its folder does not exist"},
      {"the file is not a store", [&](const QString &store) { overwrite(store, 0, 100); },
       "is damaged: its file cannot be read as a settings store"},
      {"pages in the middle are damaged", [&](const QString &store) { overwrite(store, 8192, 3 * 4096); },
       "is damaged: its file cannot be read as a settings store"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempRegistry store;
    fill();
    c.damage(store.path());
    // Written anew for each case, so that one case that loses the old backup does not make the
    // following ones fail too.
    writeFile(file, oldBytes);
    const WriteResult r = backup(file);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("settings store"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QLatin1String(c.cause))) << r.error.toStdString();
    EXPECT_EQ(readFile(file), oldBytes);
    // Only the missing-folder case matches. Opening a store in order to read it must not create
    // one, or the next backup would find an empty store and succeed.
    if (QString(c.what).contains(QStringLiteral("folder")))
      EXPECT_FALSE(QFileInfo::exists(store.path())) << "the backup created the store's folder";
  }
}

TEST(BackupSettings, ReplacesAnExistingFileWhole) {
  TempRegistry store;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("backup.gvs"));
  // Far longer than the backup of an empty store, so writing over the start of the file without
  // truncating it would leave a tail of x behind.
  writeFile(file, QByteArray(100000, 'x'));
  ASSERT_TRUE(backup(file).ok);
  EXPECT_EQ(readFile(file), fileOf(QStringList{QStringLiteral("REGEDIT4"), QString(), kProductsHeader} + kEnd));
}

// What a backup holds comes back whole: backup, an empty store, import.
// Every value keeps its type and bytes: binary data, an expandable path (not
// expanded on the way), a number, a multi-string.
TEST(BackupSettings, RoundTripThroughAnEmptyStoreGivesTheSameTree) {
  // Set to a real value so that an expansion on the way would change the stored bytes and be
  // noticed.
  qputenv("TOVU_ROUND_DOCS", "/home/admin/Documents");
  // saveMachine takes only text, so values of other types go in through the registry layer with
  // their exact bytes. A failed ASSERT leaves only this lambda, not the test.
  const auto putRaw = [](const QString &path, const char *name, uint32_t type, const QByteArray &data) {
    reg::Key k;
    ASSERT_EQ(reg::createKey(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\") + path, k), reg::Status::Ok);
    ASSERT_EQ(reg::setValue(k, QString::fromLatin1(name), type, data), reg::Status::Ok);
    reg::closeKey(k);
  };
  // The key of the Product with p = 0, spelled exactly as the loop below builds it; the raw values
  // are added to that Product.
  const QString first = tree::productKeyPath(QStringLiteral("K0 \"ü\""), false);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("round.gvs"));
  QStringList before;
  {
    TempRegistry store;
    MachineSettingsBatch batch;
    for (int p = 0; p < 4; ++p) {
      // Products 0 and 1 are installed ones, 2 and 3 are made with the Toolkit, so both lists and
      // both key layouts are covered.
      const bool toolkit = p >= 2;
      const QString key = QStringLiteral("K%1 \"ü\"").arg(p);
      const QString path = tree::productKeyPath(key, toolkit);
      saveMachine(toolkit ? QStringLiteral("Toolkit\\Products") : QStringLiteral("Products"),
                  QStringLiteral("Product \\%1\\ €").arg(p), key);
      saveMachine(path, tree::kCreationDate, QStringLiteral("1%1/12/2026 10:00:00").arg(p));
      for (int t = 0; t < 5; ++t) {
        // Topics are stored in falling order, "4" down to "0". The dump keeps the order of
        // enumeration outside Options, so a backup that sorted them would be caught.
        const QString topic = QStringLiteral("Topic \"%1\"").arg(4 - t);
        saveMachine(path + QStringLiteral("\\Topics"), topic, QStringLiteral("\\\\srv\\docs\\p%1\\t%2.doc").arg(p).arg(t));
        saveMachine(path + QStringLiteral("\\Dependencies\\IndexTable"), topic, QString::number(t));
        // Topic 0 gets no Matrix value, so the names there start at 1.
        if (t)
          saveMachine(path + QStringLiteral("\\Dependencies\\Matrix"), QString::number(t), QStringLiteral("0"));
      }
      if (p == 1)
        saveMachine(path + QStringLiteral("\\Toolkit\\Topics"), QStringLiteral("Added"), QStringLiteral("C:\\x\\"));
      for (const QString &name : tree::optionNames())
        saveMachine(path + QStringLiteral("\\Options"), name,
                    tree::isPathOption(name) ? QStringLiteral("C:\\Docs\\%1.doc").arg(name) : QStringLiteral("1"));
      saveMachine(path + QStringLiteral("\\SmartFields"), QStringLiteral("SmartField1"), QStringLiteral("<!a\\b!>"));
    }
    // Explicit lengths keep the zero bytes, at which a plain C string would end. The expandable
    // path has 25 characters and its terminator, 26 bytes; the number is 42 with its low byte
    // first; the multi-string is "a" and "b", each terminated, and a closing zero.
    putRaw(first + QStringLiteral("\\Topics"), "Blob", reg::TypeBinary, QByteArray("AB\0C", 4));
    putRaw(first + QStringLiteral("\\Options"), "DefaultOutputFile", reg::TypeExpandSz,
           QByteArray("%TOVU_ROUND_DOCS%/out.doc\0", 26));
    putRaw(first + QStringLiteral("\\Options"), "Count", reg::TypeDword, QByteArray("\x2a\0\0\0", 4));
    putRaw(first + QStringLiteral("\\SmartFields"), "Multi", reg::TypeMultiSz, QByteArray("a\0b\0\0", 5));
    ASSERT_TRUE(batch.commit());
    ASSERT_TRUE(backup(file).ok);
    // The path options are written after the others, so only their order in
    // Options may differ.
    before = dump(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu"), tree::kOptions);
    // Guards against a hollow success: two empty dumps would be equal as well. Four Products with
    // every option must give more lines than this.
    ASSERT_GT(before.size(), 4 * tree::optionNames().size());
  }
  TempRegistry empty;
  const reg::ImportResult r = reg::importSettingsFile(file);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(dump(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu"), tree::kOptions), before);
  // Gives type 0 and a marker text when the key or value is absent, so the comparison fails with a
  // readable result.
  const auto stored = [&first](const char *section, const char *name) {
    reg::Key k;
    uint32_t type = 0;
    QByteArray data;
    if (reg::openKey(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\") + first + QLatin1Char('\\') +
                                                  QLatin1String(section), k) != reg::Status::Ok ||
        reg::readValue(k, QString::fromLatin1(name), type, data) != reg::Status::Ok)
      return QPair<uint32_t, QByteArray>(0, "<missing>");
    reg::closeKey(k);
    return QPair<uint32_t, QByteArray>(type, data);
  };
  // The dumps cannot settle this alone, since they drop one trailing zero byte and decode the data
  // as UTF-8. These checks compare the raw bytes.
  EXPECT_EQ(stored("Topics", "Blob"), (QPair<uint32_t, QByteArray>(reg::TypeBinary, QByteArray("AB\0C", 4))));
  EXPECT_EQ(stored("Options", "DefaultOutputFile"),
            (QPair<uint32_t, QByteArray>(reg::TypeExpandSz, QByteArray("%TOVU_ROUND_DOCS%/out.doc\0", 26))));
  EXPECT_EQ(stored("Options", "Count"), (QPair<uint32_t, QByteArray>(reg::TypeDword, QByteArray("\x2a\0\0\0", 4))));
  EXPECT_EQ(stored("SmartFields", "Multi"), (QPair<uint32_t, QByteArray>(reg::TypeMultiSz, QByteArray("a\0b\0\0", 5))));
  // Read as every program reads it: expanded under this account.
  EXPECT_EQ(GetMachineSetting(kTovu, first + QStringLiteral("\\Options"), QStringLiteral("DefaultOutputFile"), QString()),
            QStringLiteral("/home/admin/Documents/out.doc"));
}

// Key and value names that the settings-file format has to carry as they
// are ("]" anywhere in a key name, brackets, quotes, backslashes, "=", ";",
// "%", a leading "-", letters beyond ASCII) come back the same through a
// Backup and a Restore into an empty store. A listed Product whose key cannot
// be restored as a Product keeps its list row and is named by the Backup,
// never left out unsaid.
TEST(BackupSettings, OddNamesComeBackAndNoListedProductIsLeftOutUnsaid) {
  const QStringList keys = {QStringLiteral("Coffee]Tea"), QStringLiteral("A]"),         QStringLiteral("[draft"),
                            QStringLiteral("-dash"),      QStringLiteral(";semi"),      QStringLiteral("x=y \"q\" %HOME%"),
                            QStringLiteral("Ünï ☃"),      QStringLiteral("a]b]c")};
  // Several of these have a meaning of their own in a settings file when unquoted: "@" names the
  // default value, ";" starts a comment and "-" after the equals sign deletes a value.
  const QStringList valueNames = {QStringLiteral("]"),   QStringLiteral("[x]"), QStringLiteral("\"q\""),
                                  QStringLiteral("a\\b"), QStringLiteral("="),   QStringLiteral(";c"),
                                  QStringLiteral("@"),   QStringLiteral("-")};
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("odd.gvs"));
  QStringList before;
  {
    TempRegistry store;
    for (int i = 0; i < keys.size(); ++i) {
      // Indexes 2 and 5 go to the Toolkit, which are "[draft" and the key with the equals sign.
      // The lookup after the import repeats this rule and has to change with it.
      const bool toolkit = i % 3 == 2;
      const QString path = tree::productKeyPath(keys[i], toolkit);
      saveMachine(toolkit ? QStringLiteral("Toolkit\\Products") : QStringLiteral("Products"),
                  QStringLiteral("Name ") + keys[i], keys[i]);
      saveMachine(path, tree::kCreationDate, QStringLiteral("d%1").arg(i));
      for (const QString &name : valueNames) {
        // The name is also part of the data, so the same characters are tried on both sides of the
        // equals sign.
        saveMachine(path + QStringLiteral("\\Topics"), name, QStringLiteral("C:\\Docs\\") + name);
        saveMachine(path + QStringLiteral("\\SmartFields"), name, QStringLiteral("<!") + name + QStringLiteral("!>"));
      }
    }
    // Listed, but under keys that name the tree's own keys or hold a slash.
    saveMachine(QStringLiteral("Products"), QStringLiteral("Clash"), QStringLiteral("Registration"));
    saveMachine(QStringLiteral("Toolkit\\Products"), QStringLiteral("Slashed"), QStringLiteral("A/B"));
    const BackupResult r = backup(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Leaving Products out does not make the backup fail: ok stays true and leftOut names them,
    // those of the installed list before those of the Toolkit list.
    ASSERT_EQ(r.leftOut.size(), 2);
    EXPECT_EQ(r.leftOut[0], QStringLiteral("\"Clash\" (product key \"Registration\"): The product key must not be "
                                           "Products, Toolkit or Registration."));
    EXPECT_EQ(r.leftOut[1], QStringLiteral("\"Slashed\" (Toolkit product key \"A/B\"): The product key must not "
                                           "contain a backslash or a slash."));
    const QString told = r.message(QStringLiteral("Tovu Backup Successful"));
    EXPECT_TRUE(told.startsWith(QStringLiteral("Tovu Backup Successful\r\n\r\nThese listed Products were left out")))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(r.leftOut.join(QLatin1Char('\n')))) << told.toStdString();
    before = dump(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu"), tree::kOptions);
  }
  TempRegistry empty;
  const reg::ImportResult r = reg::importSettingsFile(file);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  const QStringList after = dump(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu"), tree::kOptions);
  // The trees are not equal: the backup adds empty path options that the first store never held,
  // so the test asks only that no line is lost. A value line does not say which key it belongs to,
  // so the next loop looks up CreationDate under each key.
  for (const QString &line : before)
    EXPECT_TRUE(after.contains(line)) << "lost: " << line.toStdString();
  for (const QString &key : keys)
    EXPECT_FALSE(GetMachineSetting(kTovu, tree::productKeyPath(key, keys.indexOf(key) % 3 == 2), tree::kCreationDate,
                                   QString())
                     .isEmpty())
        << key.toStdString();
  // A Backup with nothing left out says only that it succeeded.
  TempRegistry fresh;
  // This Product is listed but has no key of its own, which does not count as being left out.
  saveMachine(QStringLiteral("Products"), QStringLiteral("Plain"), QStringLiteral("A]B"));
  const BackupResult again = backup(dir.filePath(QStringLiteral("again.gvs")));
  EXPECT_EQ(again.message(QStringLiteral("Tovu Backup Successful")), QStringLiteral("Tovu Backup Successful"));
}
