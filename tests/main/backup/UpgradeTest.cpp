#include "main/backup/Upgrade.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QMap>

#include <functional>

#include "main/backup/Backup.h"
#include "settings/Settings.h"
#include "tests/main/backup/BackupFixtures.h"
#include "tests/support/Files.h"
#include "tests/support/TempRegistry.h"

using namespace fixture;

namespace {

QString sub(const QString &a, const QString &b) { return a + QLatin1Char('\\') + b; }

SettingsTable rows(std::initializer_list<std::pair<const char *, const char *>> list) {
  SettingsTable t;
  for (const auto &p : list)
    t.append({QString::fromUtf8(p.first), QString::fromUtf8(p.second)});
  return t;
}

using Put = std::function<void(const QString &section, const QString &name, const QString &text)>;

// A store under the given words: an installed Product with topics added in
// the Toolkit, and a Product made with the Toolkit.
void writeStore(const OldSettingsStore &s, const Put &store) {
  const auto put = [&store](const QString &section, const char *name, const char *text) {
    store(section, QString::fromUtf8(name), QString::fromUtf8(text));
  };
  const QString tk = sub(s.toolkit, QStringLiteral("OLDTK"));
  put(s.list, "Old Manual", "OLD");
  put(sub(s.toolkit, s.list), "Old Custom", "OLDTK");
  put(QStringLiteral("OLD"), "CreationDate", "01/01/2001 01:00:00");
  put(QStringLiteral("OLD\\Dependencies\\IndexTable"), "A", "0");
  put(QStringLiteral("OLD\\Dependencies\\Matrix"), "1", "0");
  put(sub(QStringLiteral("OLD"), s.topics), "A", "C:\\Old\\a.doc");
  put(sub(QStringLiteral("OLD"), s.topics), "B \"q\"", "C:\\Old\\b.doc");
  put(sub(sub(QStringLiteral("OLD"), s.toolkit), s.topics), "Extra", "C:\\Old\\x.doc");
  put(QStringLiteral("OLD\\Options"), "ShowTOC", "1");
  put(QStringLiteral("OLD\\Options"), "TOCPath", "C:\\Old\\toc.doc");
  put(QStringLiteral("OLD\\SmartFields"), "SmartField1", "<!Who!>");
  put(tk, "CreationDate", "02/02/2002 02:00:00");
  put(sub(tk, QStringLiteral("Dependencies\\IndexTable")), "T", "0");
  put(sub(tk, s.topics), "T", "/old/t.doc");
  put(sub(tk, QStringLiteral("Options")), "DefaultTOC", "0");
  put(sub(tk, QStringLiteral("SmartFields")), "SmartField1", "<!Where!>");
}

void writeOldStore(const OldSettingsStore &s) {
  writeStore(s, [&s](const QString &section, const QString &name, const QString &text) {
    saveUser(s.app, section, name, text);
  });
}

SettingsTable tree(const char *section) { return GetAllMachineSettings(kTovu, QString::fromUtf8(section)); }

struct Generation {
  const char *what;
  const OldSettingsStore &store;
  std::function<bool()> exists;
  std::function<CarryOverResult()> carryOver;
};

const Generation kGenerations[] = {
    {"own older settings", ownOlderStore(), OwnOlderSettingsExist, MigrateUserSettings},
    {"earlier generation", previousGenerationStore(), PreviousVersionSettingsExist, UpgradePreviousVersion},
};

const char *const kMissingUnderOldNames[] = {"Manuals", "Developer", "OLD\\Modules", "OLD\\Developer",
                                             "Toolkit\\Manuals", "Toolkit\\OLDTK\\Modules"};

} // namespace

TEST(CarryOver, BothGenerationsArriveUnderTodaysNamesAndLeaveThePerUserArea) {
  for (const Generation &g : kGenerations) {
    SCOPED_TRACE(g.what);
    TempRegistry store;
    EXPECT_FALSE(g.exists());
    writeOldStore(g.store);
    ASSERT_TRUE(g.exists());

    const CarryOverResult r = g.carryOver();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.imported);

    EXPECT_EQ(tree("Products"), rows({{"Old Manual", "OLD"}}));
    EXPECT_EQ(tree("Toolkit\\Products"), rows({{"Old Custom", "OLDTK"}}));
    EXPECT_EQ(tree("OLD"), rows({{"CreationDate", "01/01/2001 01:00:00"}}));
    EXPECT_EQ(tree("OLD\\Dependencies\\IndexTable"), rows({{"A", "0"}}));
    EXPECT_EQ(tree("OLD\\Dependencies\\Matrix"), rows({{"1", "0"}}));
    EXPECT_EQ(tree("OLD\\Topics"), rows({{"A", "C:\\Old\\a.doc"}, {"B \"q\"", "C:\\Old\\b.doc"}}));
    EXPECT_EQ(tree("OLD\\Toolkit\\Topics"), rows({{"Extra", "C:\\Old\\x.doc"}}));
    EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("OLD\\Options"), QStringLiteral("ShowTOC"), QString()),
              QStringLiteral("1"));
    EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("OLD\\Options"), QStringLiteral("TOCPath"), QString()),
              QStringLiteral("C:\\Old\\toc.doc"));
    EXPECT_EQ(tree("OLD\\SmartFields"), rows({{"SmartField1", "<!Who!>"}}));
    EXPECT_EQ(tree("Toolkit\\OLDTK"), rows({{"CreationDate", "02/02/2002 02:00:00"}}));
    EXPECT_EQ(tree("Toolkit\\OLDTK\\Dependencies\\IndexTable"), rows({{"T", "0"}}));
    EXPECT_EQ(tree("Toolkit\\OLDTK\\Topics"), rows({{"T", "/old/t.doc"}}));
    EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("Toolkit\\OLDTK\\Options"), QStringLiteral("DefaultTOC"),
                                QString()),
              QStringLiteral("0"));
    EXPECT_EQ(tree("Toolkit\\OLDTK\\SmartFields"), rows({{"SmartField1", "<!Where!>"}}));
    for (const char *old : kMissingUnderOldNames)
      EXPECT_FALSE(keyExists(reg::Root::LocalMachine, sub(QStringLiteral("Software\\Tovu"), QString::fromUtf8(old))))
          << old;

    EXPECT_FALSE(keyExists(reg::Root::CurrentUser, userPath(g.store.app)));
    EXPECT_FALSE(g.exists());
  }
}

TEST(CarryOver, OneGenerationLeavesTheOtherAlone) {
  TempRegistry store;
  writeOldStore(ownOlderStore());
  writeOldStore(previousGenerationStore());
  const QStringList earlier = dump(reg::Root::CurrentUser, userPath(QStringLiteral("Gorvamet")));

  ASSERT_TRUE(MigrateUserSettings().ok);
  EXPECT_FALSE(OwnOlderSettingsExist());
  EXPECT_TRUE(PreviousVersionSettingsExist());
  EXPECT_EQ(dump(reg::Root::CurrentUser, userPath(QStringLiteral("Gorvamet"))), earlier);
}

// The store's own keys go; a key it does not know stays with the keys above
// it, and does not bring the carry-over back.
TEST(CarryOver, AnUnknownKeyStaysWithItsParents) {
  TempRegistry store;
  const OldSettingsStore &s = previousGenerationStore();
  writeOldStore(s);
  saveUser(s.app, QStringLiteral("OLD\\Notes"), QStringLiteral("Kept"), QStringLiteral("yes"));

  ASSERT_TRUE(UpgradePreviousVersion().ok);
  EXPECT_EQ(GetUserSetting(s.app, QStringLiteral("OLD\\Notes"), QStringLiteral("Kept"), QString()),
            QStringLiteral("yes"));
  EXPECT_FALSE(keyExists(reg::Root::CurrentUser, sub(userPath(s.app), QStringLiteral("OLD\\Modules"))));
  EXPECT_FALSE(keyExists(reg::Root::CurrentUser, sub(userPath(s.app), QStringLiteral("Developer"))));
  EXPECT_FALSE(PreviousVersionSettingsExist());
}

// A Toolkit list whose first row has no name is not carried (the converted
// file leaves it out), so its Products are not removed either.
TEST(CarryOver, AToolkitListThatIsNotCarriedIsNotRemoved) {
  TempRegistry store;
  const OldSettingsStore &s = previousGenerationStore();
  writeOldStore(s);
  DeleteUserSetting(s.app, QStringLiteral("Developer\\Manuals"), QStringLiteral("Old Custom"));
  saveUser(s.app, QStringLiteral("Developer\\Manuals"), QString(), QStringLiteral("OLDTK"));

  ASSERT_TRUE(UpgradePreviousVersion().ok);
  EXPECT_EQ(tree("Products"), rows({{"Old Manual", "OLD"}}));
  EXPECT_FALSE(keyExists(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\Toolkit")));
  EXPECT_EQ(GetAllUserSettings(s.app, QStringLiteral("Developer\\OLDTK\\Modules")), rows({{"T", "/old/t.doc"}}));
  EXPECT_EQ(GetAllUserSettings(s.app, QStringLiteral("Developer\\Manuals")), rows({{"", "OLDTK"}}));
  EXPECT_FALSE(keyExists(reg::Root::CurrentUser, sub(userPath(s.app), QStringLiteral("OLD"))));
}

// When the old settings cannot be imported, nothing of them arrives and
// nothing of them is removed.
TEST(CarryOver, AFailureKeepsTheOldSettingsAndImportsNothing) {
  struct Case {
    const char *what;
    std::function<void(const TempRegistry &)> fault;
  };
  const Case cases[] = {
      // The store refuses a value written late in the file, after many others
      // of the same import were stored.
      {"the settings store refuses a write",
       [](const TempRegistry &store) {
         saveUser(QStringLiteral("Gorvamet"), QStringLiteral("Developer\\OLDTK\\SmartFields"), QStringLiteral("Poison"),
                  QStringLiteral("x"));
         reg::resetConnections();
         sqlite3 *db = nullptr;
         ASSERT_EQ(sqlite3_open((store.path() + QStringLiteral("/machine.db")).toUtf8().constData(), &db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(db,
                                "CREATE TRIGGER poison BEFORE INSERT ON vals WHEN NEW.name = 'Poison' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TempRegistry store;
    saveMachine(QStringLiteral("Products"), QStringLiteral("Current"), QStringLiteral("CUR"));
    saveMachine(QStringLiteral("OLD\\Topics"), QStringLiteral("A"), QStringLiteral("today's a.doc"));
    writeOldStore(previousGenerationStore());
    c.fault(store);
    const QStringList userBefore = dump(reg::Root::CurrentUser, QStringLiteral("Software"));
    const QStringList machineBefore = dump(reg::Root::LocalMachine, QStringLiteral("Software"));

    const CarryOverResult r = UpgradePreviousVersion();
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.imported);
    EXPECT_TRUE(r.error.contains(QStringLiteral("Gorvamet"))) << r.error.toStdString();
    EXPECT_EQ(dump(reg::Root::CurrentUser, QStringLiteral("Software")), userBefore);
    EXPECT_EQ(dump(reg::Root::LocalMachine, QStringLiteral("Software")), machineBefore);
    EXPECT_TRUE(PreviousVersionSettingsExist());
  }
}

// The file a carry-over imports from an old store is the backup of the same
// settings kept under today's names, line for line.
TEST(CarryOver, TheConvertedFileIsTheBackupOfTheSameSettings) {
  TempRegistry store;
  const OldSettingsStore &old = previousGenerationStore();
  writeOldStore(old);
  writeStore(ownOlderStore(), saveMachine);

  const SettingsFileWriter converted = convertedSettings(old);
  ASSERT_TRUE(converted.ok()) << converted.error().toStdString();
  const QByteArray backup =
      composeBackup(kTovu, QStringLiteral("Products"), QStringLiteral("Topics"), QStringLiteral("Toolkit")).bytes();
  EXPECT_TRUE(backup.contains("[HKEY_LOCAL_MACHINE\\Software\\Tovu\\OLD\\Toolkit\\Topics]"));
  EXPECT_EQ(converted.bytes(), backup);
}

// A list key with a key below it that the layout does not name cannot be
// deleted; the carry-over still ends with no row in it, so it does not come
// back at the next start.
TEST(CarryOver, AListKeyThatMustStayDoesNotBringItBack) {
  for (const Generation &g : kGenerations) {
    SCOPED_TRACE(g.what);
    TempRegistry store;
    writeOldStore(g.store);
    const QString lists[] = {g.store.list, sub(g.store.toolkit, g.store.list)};
    for (const QString &list : lists)
      saveUser(g.store.app, sub(list, QStringLiteral("Notes")), QStringLiteral("Kept"), QStringLiteral("yes"));
    saveUser(g.store.app, g.store.list, QString(), QStringLiteral("unnamed"));

    const CarryOverResult r = g.carryOver();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(g.exists());
    for (const QString &list : lists) {
      EXPECT_TRUE(GetAllUserSettings(g.store.app, list).isEmpty()) << list.toStdString();
      EXPECT_EQ(GetUserSetting(g.store.app, sub(list, QStringLiteral("Notes")), QStringLiteral("Kept"), QString()),
                QStringLiteral("yes"));
    }
  }
}

// An old store that holds Products made with the Toolkit and no installed
// Product is found by the start-up's test and carried over.
TEST(CarryOver, AStoreOfToolkitProductsAloneIsFound) {
  for (const Generation &g : kGenerations) {
    SCOPED_TRACE(g.what);
    TempRegistry store;
    saveUser(g.store.app, sub(g.store.toolkit, g.store.list), QStringLiteral("Old Custom"), QStringLiteral("OLDTK"));
    saveUser(g.store.app, sub(sub(g.store.toolkit, QStringLiteral("OLDTK")), g.store.topics), QStringLiteral("T"),
             QStringLiteral("/old/t.doc"));
    ASSERT_TRUE(g.exists());
    ASSERT_TRUE(g.carryOver().ok);
    EXPECT_EQ(tree("Toolkit\\Products"), rows({{"Old Custom", "OLDTK"}}));
    EXPECT_EQ(tree("Toolkit\\OLDTK\\Topics"), rows({{"T", "/old/t.doc"}}));
    EXPECT_FALSE(g.exists());
  }
}

namespace {

// Every value below a per-user app key or the tree, by its path relative to
// that key and its name, with its type and bytes.
using Values = QMap<QString, QPair<uint32_t, QByteArray>>;

void collect(reg::Root root, const QString &path, const QString &relative, Values &out) {
  reg::Key k;
  if (reg::openKey(root, path, k) != reg::Status::Ok)
    return;
  QList<reg::ValueEntry> values;
  reg::readAllValues(k, values);
  for (const reg::ValueEntry &v : values)
    out.insert(relative + QLatin1Char('|') + v.name, {v.type, v.data});
  QStringList children;
  QString name;
  for (uint32_t i = 0; reg::enumKey(k, i, name) == reg::Status::Ok; ++i)
    children << name;
  reg::closeKey(k);
  for (const QString &c : children)
    collect(root, sub(path, c), relative.isEmpty() ? c : sub(relative, c), out);
}

Values userValues(const QString &app) {
  Values out;
  collect(reg::Root::CurrentUser, userPath(app), QString(), out);
  return out;
}

Values treeValues() {
  Values out;
  collect(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu"), QString(), out);
  return out;
}

// An old store's path (and "|value name") under today's names.
QString todaysPath(const OldSettingsStore &s, const QString &oldPath) {
  const int bar = oldPath.indexOf(QLatin1Char('|'));
  const QString name = bar < 0 ? QString() : oldPath.mid(bar);
  QStringList parts = oldPath.left(bar < 0 ? oldPath.size() : bar).split(QLatin1Char('\\'));
  for (QString &part : parts) {
    if (part == s.list)
      part = QStringLiteral("Products");
    else if (part == s.topics)
      part = QStringLiteral("Topics");
    else if (part == s.toolkit)
      part = QStringLiteral("Toolkit");
  }
  return parts.join(QLatin1Char('\\')) + name;
}

void putUser(const OldSettingsStore &s, const QString &section, const QString &name, uint32_t type,
             const QByteArray &data) {
  reg::Key k;
  ASSERT_EQ(reg::createKey(reg::Root::CurrentUser, sub(userPath(s.app), section), k), reg::Status::Ok);
  ASSERT_EQ(reg::setValue(k, name, type, data), reg::Status::Ok);
  reg::closeKey(k);
}

QByteArray text(const char *t) { return QByteArray(t, int(qstrlen(t)) + 1); }

} // namespace

// Each Product of an old store is carried whole or stays whole, in both
// generations: a plain key and a binary value arrive with their types and
// bytes; a key that the tree's key rule refuses, and a value no settings-file
// line can hold, keep their Product's list row and keys untouched in the old
// store, with no row in the tree, and are named with their reason. Every old
// value ends up in one of the two, and a store that holds only what cannot be
// carried no longer counts as old settings.
TEST(CarryOver, EachProductIsCarriedWholeOrStaysWhole) {
  struct Case {
    const char *what;
    const char *name; // display name
    const char *key;  // ProductKey
    bool toolkit;     // listed in the Toolkit's list
    const char *reason; // why it stays; nullptr when it is carried
    std::function<void(const OldSettingsStore &, const QString &base)> extra;
  };
  const Case cases[] = {
      // With values the layout does not carry: they stay, and so do their keys.
      {"a plain key", "Good one", "GoodKey", false, nullptr,
       [](const OldSettingsStore &s, const QString &base) {
         putUser(s, base, QStringLiteral("Extra"), reg::TypeSz, text("kept"));
         putUser(s, sub(base, QStringLiteral("Dependencies")), QStringLiteral("Note"), reg::TypeSz, text("kept"));
       }},
      {"a key with a slash", "Coffee and Tea", "Coffee/Tea", false, "slash", {}},
      {"a key with a trailing blank", "Trailing blank", "Trail ", false, "blank", {}},
      {"a binary value", "Binary", "BIN", false, nullptr,
       [](const OldSettingsStore &s, const QString &base) {
         putUser(s, sub(base, s.topics), QStringLiteral("Blob"), reg::TypeBinary, QByteArray("AB\0C", 4));
         putUser(s, sub(base, QStringLiteral("Options")), QStringLiteral("DefaultOutputFile"), reg::TypeExpandSz,
                 text("%HOME%/out.doc"));
       }},
      {"a value no line can hold", "Broken", "BROKEN", false, "line break",
       [](const OldSettingsStore &s, const QString &base) {
         putUser(s, sub(base, s.topics), QStringLiteral("Two\r\nLines"), reg::TypeSz, text("x"));
       }},
      {"a Toolkit Product with a plain key", "Custom", "CUSTOM", true, nullptr, {}},
      {"a Toolkit Product with a slash", "Custom/Slash", "Cus/tom", true, "slash", {}},
  };

  for (const Generation &g : kGenerations) {
    SCOPED_TRACE(g.what);
    TempRegistry store;
    const OldSettingsStore &s = g.store;
    for (const Case &c : cases) {
      const QString key = QString::fromUtf8(c.key);
      const QString base = c.toolkit ? sub(s.toolkit, key) : key;
      putUser(s, c.toolkit ? sub(s.toolkit, s.list) : s.list, QString::fromUtf8(c.name), reg::TypeSz, text(c.key));
      putUser(s, base, QStringLiteral("CreationDate"), reg::TypeSz, text("01/01/2001 01:00:00"));
      putUser(s, sub(base, QStringLiteral("Dependencies\\IndexTable")), QStringLiteral("T"), reg::TypeSz, text("0"));
      putUser(s, sub(base, s.topics), QStringLiteral("T"), reg::TypeSz, text("/old/t.doc"));
      if (!c.toolkit)
        putUser(s, sub(sub(base, s.toolkit), s.topics), QStringLiteral("Added"), reg::TypeSz, text("/old/a.doc"));
      putUser(s, sub(base, QStringLiteral("Options")), QStringLiteral("ShowTOC"), reg::TypeSz, text("1"));
      putUser(s, sub(base, QStringLiteral("SmartFields")), QStringLiteral("SmartField1"), reg::TypeSz, text("<!Who!>"));
      if (c.extra)
        c.extra(s, base);
    }
    const Values old = userValues(s.app);
    ASSERT_TRUE(g.exists());

    const CarryOverResult r = g.carryOver();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const Values kept = userValues(s.app);
    const Values inTree = treeValues();

    QStringList named;
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      const QString key = QString::fromUtf8(c.key);
      const QString base = c.toolkit ? sub(s.toolkit, key) : key;
      const QString list = c.toolkit ? sub(s.toolkit, s.list) : s.list;
      const QString row = list + QLatin1Char('|') + QString::fromUtf8(c.name);
      const QString todaysRow = todaysPath(s, list) + QLatin1Char('|') + QString::fromUtf8(c.name);
      const QString topic = sub(base, s.topics) + QStringLiteral("|T");
      if (c.reason) {
        // Its row and every value stay as they were; the tree has neither.
        EXPECT_EQ(kept.value(row), old.value(row));
        for (auto it = old.begin(); it != old.end(); ++it)
          if (it.key().startsWith(base + QLatin1Char('\\')) || it.key().startsWith(base + QLatin1Char('|')))
            EXPECT_EQ(kept.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_FALSE(inTree.contains(todaysRow));
        EXPECT_FALSE(inTree.contains(todaysPath(s, topic)));
        const QString sentence = r.leftBehind.filter(QString::fromUtf8(c.name)).value(0);
        EXPECT_TRUE(sentence.contains(key) && sentence.contains(QLatin1String(c.reason))) << sentence.toStdString();
        named << sentence;
      } else {
        // Its row and values arrive with their types and bytes, and leave the old store.
        EXPECT_EQ(inTree.value(todaysRow), old.value(row));
        EXPECT_FALSE(kept.contains(row));
        for (auto it = old.begin(); it != old.end(); ++it) {
          if (it.key() == base + QStringLiteral("|Extra") || it.key() == base + QStringLiteral("\\Dependencies|Note"))
            EXPECT_EQ(kept.value(it.key()), it.value()) << it.key().toStdString();
          else if (it.key().startsWith(base + QLatin1Char('\\')) || it.key().startsWith(base + QLatin1Char('|'))) {
            EXPECT_EQ(inTree.value(todaysPath(s, it.key())), it.value()) << it.key().toStdString();
            EXPECT_FALSE(kept.contains(it.key())) << it.key().toStdString();
          }
        }
      }
    }
    EXPECT_EQ(r.leftBehind.size(), named.size());
    EXPECT_EQ(r.message().isEmpty(), named.isEmpty());

    // Every old value is in one of the two, with its type and bytes.
    for (auto it = old.begin(); it != old.end(); ++it)
      EXPECT_TRUE(kept.value(it.key()) == it.value() || inTree.value(todaysPath(s, it.key())) == it.value())
          << it.key().toStdString();
    // Every row of the tree's lists names a key the tree holds.
    for (const char *list : {"Products", "Toolkit\\Products"})
      for (const auto &listed : GetAllMachineSettings(kTovu, QString::fromLatin1(list)))
        EXPECT_TRUE(keyExists(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\") +
                                                           (QLatin1String(list) == QLatin1String("Products")
                                                                ? listed.second
                                                                : sub(QStringLiteral("Toolkit"), listed.second))))
            << listed.second.toStdString();

    // What stays no longer counts as old settings, and a further carry-over
    // changes nothing.
    EXPECT_FALSE(g.exists());
    const CarryOverResult again = g.carryOver();
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(again.imported);
    EXPECT_EQ(userValues(s.app), kept);
    EXPECT_EQ(treeValues(), inTree);
  }
}

// The old store reads a value it lacks as empty, and the converted file
// writes CreationDate and every path option of a listed Product all the same:
// no value that holds nothing, of whatever type, empties a Product the tree
// holds. A value the old store does hold still arrives, one of blanks too,
// and an empty one arrives where the tree has nothing filled.
TEST(CarryOver, EmptyValuesOfEveryTypeNeverReplaceTheCurrentProduct) {
  TempRegistry store;
  saveMachine(QStringLiteral("Products"), QStringLiteral("Current"), QStringLiteral("OLD"));
  saveMachine(QStringLiteral("OLD"), QStringLiteral("CreationDate"), QStringLiteral("17/12/2026 09:00:00"));
  saveMachine(QStringLiteral("OLD\\Topics"), QStringLiteral("A"), QStringLiteral("/today/a.doc"));
  const OldSettingsStore &s = previousGenerationStore();
  saveUser(s.app, s.list, QStringLiteral("Old Manual"), QStringLiteral("OLD"));
  putUser(s, QStringLiteral("OLD\\Modules"), QStringLiteral("A"), reg::TypeExpandSz, text(""));
  const struct {
    const char *option;
    const char *today; // nullptr: not in the tree
    uint32_t oldType;
    QByteArray oldData;
    const char *after; // as GetMachineSetting reads it afterwards
    uint32_t afterType;
  } cases[] = {
      {"CoverPage1", "/today/c1.doc", reg::TypeSz, text(""), "/today/c1.doc", reg::TypeSz},
      {"TemplatePath", "/today/t.dot", reg::TypeExpandSz, QByteArray(1, '\0'), "/today/t.dot", reg::TypeSz},
      {"DefaultOutputFile", "/today/out.doc", reg::TypeBinary, QByteArray(), "/today/out.doc", reg::TypeSz},
      {"ConclusionPath", "/today/end.doc", reg::TypeMultiSz, QByteArray(1, '\0'), "/today/end.doc", reg::TypeSz},
      {"CoverPage2", "/today/c2.doc", reg::TypeNone, {}, "/today/c2.doc", reg::TypeSz}, // the old store lacks it
      {"TOCPath", "/today/toc.doc", reg::TypeSz, text("C:\\Old\\toc.doc"), "C:\\Old\\toc.doc", reg::TypeSz},
      {"ContentSummaryPath", nullptr, reg::TypeExpandSz, QByteArray(1, '\0'), "", reg::TypeExpandSz},
      {"CoverPage3", "", reg::TypeBinary, QByteArray(), "", reg::TypeBinary},
      // Blanks are not nothing: they arrive.
      {"UserDefined1Path", "/today/u1.doc", reg::TypeSz, text("   "), "   ", reg::TypeSz},
      {"UserDefined2Path", "/today/u2.doc", reg::TypeExpandSz, text(" \t "), " \t ", reg::TypeExpandSz},
  };
  for (const auto &c : cases) {
    if (c.today)
      saveMachine(QStringLiteral("OLD\\Options"), QString::fromUtf8(c.option), QString::fromUtf8(c.today));
    if (c.oldType != reg::TypeNone || !c.oldData.isNull())
      putUser(s, QStringLiteral("OLD\\Options"), QString::fromUtf8(c.option), c.oldType, c.oldData);
  }

  ASSERT_TRUE(UpgradePreviousVersion().ok);
  EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("OLD"), QStringLiteral("CreationDate"), QString()),
            QStringLiteral("17/12/2026 09:00:00"));
  EXPECT_EQ(tree("OLD\\Topics"), rows({{"A", "/today/a.doc"}}));
  const Values inTree = treeValues();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.option);
    const auto stored = inTree.value(QStringLiteral("OLD\\Options|") + QString::fromUtf8(c.option));
    EXPECT_EQ(stored.first, c.afterType);
    EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("OLD\\Options"), QString::fromUtf8(c.option), QString()),
              QString::fromUtf8(c.after));
  }
  EXPECT_EQ(tree("Products"), rows({{"Current", "OLD"}, {"Old Manual", "OLD"}}));
}

// A product-list row that an earlier version stored as an expandable text
// names its key as typed: the backup writes that Product's keys under it,
// and the carry-over carries the Product under it, never under the row's
// expanded text.
TEST(CarryOver, AListRowStoredExpandableNamesItsKeyAsTyped) {
  TempRegistry store;
  qputenv("TOVU_ROW_VAR", "zz");
  const QByteArray key = "P%TOVU_ROW_VAR%";
  reg::Key k;
  ASSERT_EQ(reg::createKey(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\Products"), k), reg::Status::Ok);
  ASSERT_EQ(reg::setValue(k, QStringLiteral("Today"), reg::TypeExpandSz, text(key)), reg::Status::Ok);
  reg::closeKey(k);
  saveMachine(QString::fromLatin1(key), QStringLiteral("CreationDate"), QStringLiteral("17/12/2026 09:00:00"));
  const QStringList backup =
      composeBackup(kTovu, QStringLiteral("Products"), QStringLiteral("Topics"), QStringLiteral("Toolkit")).lines();
  const int head = backup.indexOf(QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tovu\\P%TOVU_ROW_VAR%]"));
  ASSERT_GE(head, 0) << backup.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(backup[head + 1], QStringLiteral("\"CreationDate\"=\"17/12/2026 09:00:00\""));
  EXPECT_EQ(backup.filter(QStringLiteral("Tovu\\Pzz")), QStringList());

  const OldSettingsStore &s = previousGenerationStore();
  putUser(s, s.list, QStringLiteral("Old"), reg::TypeExpandSz, text("O%TOVU_ROW_VAR%"));
  putUser(s, QStringLiteral("O%TOVU_ROW_VAR%\\Modules"), QStringLiteral("T"), reg::TypeSz, text("/old/t.doc"));
  ASSERT_TRUE(UpgradePreviousVersion().ok);
  EXPECT_EQ(tree("O%TOVU_ROW_VAR%\\Topics"), rows({{"T", "/old/t.doc"}}));
  EXPECT_FALSE(keyExists(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\Ozz")));
  EXPECT_TRUE(GetAllUserSettings(s.app, QStringLiteral("O%TOVU_ROW_VAR%\\Modules")).isEmpty());
  qunsetenv("TOVU_ROW_VAR");
}
