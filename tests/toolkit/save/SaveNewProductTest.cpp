/*
 * Saves sample Products into a throwaway registry store and checks what the store holds
 * afterwards. The tests lean on dumpText(), which turns the whole tree under kTree into one text:
 * a successful save is compared with a golden dump, and a refused or failed one with the dump
 * taken just before it. Refusals come from input that SaveNewProduct turns down, set up as a table
 * of cases. Failures come from poison(), which makes the database itself reject one value name in
 * the middle of a save. The store must be seeded or poisoned before the reference dump is taken,
 * or the comparison would blame the save for the test's own changes.
 */
#include "toolkit/save/SaveNewProduct.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "tests/main/backup/BackupFixtures.h"
#include "tests/support/TempRegistry.h"
#include "tests/toolkit/save/Golden.h"
#include "tests/toolkit/save/SaveFixtures.h"

using namespace fixture;

namespace {

const QString kTree = QStringLiteral("Software\\Tovu");

// Ends each line with a newline and keeps the order dump() returns, without sorting, so a
// comparison also fails when the same entries come in another order.
QByteArray dumpText() {
  QByteArray out;
  for (const QString &line : dump(reg::Root::LocalMachine, kTree))
    out += line.toUtf8() + '\n';
  return out;
}

// Makes the store refuse any value of that name, as a full disk or a broken
// store would refuse a write half-way through.
void poison(const TempRegistry &store, const char *valueName) {
  reg::resetConnections();
  sqlite3 *db = nullptr;
  // A fatal assertion leaves only this helper, which is why it returns void: the calling test runs
  // on with the failure recorded.
  ASSERT_EQ(sqlite3_open((store.path() + QStringLiteral("/machine.db")).toUtf8().constData(), &db), SQLITE_OK);
  // The trigger is stored in the database file, so it also fires for inserts made through other
  // connections. RAISE(ABORT) undoes only the statement that hit it and leaves an open transaction
  // with its earlier writes, so taking those back is left to the code that saves. The name is
  // pasted between single quotes and must not contain one itself.
  const QByteArray sql = QByteArray("CREATE TRIGGER poison BEFORE INSERT ON vals WHEN NEW.name = '") + valueName +
                         "' BEGIN SELECT RAISE(ABORT, 'refused'); END;";
  ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

} // namespace

// Every key and value of a new Product, in the order a reader enumerates
// them: the list entry, CreationDate, three rows per topic, the 88 options with
// DefaultSmartFields last, the SmartFields from SmartField1 on.
TEST(SaveNewProduct, WritesTheWholeProductInOrder) {
  TempRegistry store;
  // CreationDate is written in the locale's short date format, so the golden text only matches
  // under a fixed locale.
  FixedLocale locale;
  // This row lies under the dumped tree as well, so the golden text has to account for it.
  saveMachine(QStringLiteral("Products"), QStringLiteral("Installed"), QStringLiteral("INST"));

  const SaveResult r = SaveNewProduct(sampleProduct(), kCreated);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.creationTime, QStringLiteral("17/12/2026 10:00:05"));
  EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("Toolkit\\CAFE"), QStringLiteral("CreationDate"), QString()),
            r.creationTime);
  expectGolden("saved.dump", dumpText());
}

TEST(SaveNewProduct, OneTopicHasOneEmptyMatrixRowAndNoSmartFieldsNoKey) {
  TempRegistry store;
  NewProduct p = sampleProduct();
  p.topics = {{QStringLiteral("Only"), QStringLiteral("/srv/only.doc"), QStringLiteral("5 6")}};
  p.smartFields.clear();
  ASSERT_TRUE(SaveNewProduct(p).ok);
  // Row "0" belongs to the only topic. It has no other topic to depend on, so its value is empty,
  // but the row is still written.
  const SettingsTable matrix = GetAllMachineSettings(kTovu, QStringLiteral("Toolkit\\CAFE\\Dependencies\\Matrix"));
  EXPECT_EQ(matrix, (SettingsTable{{QStringLiteral("0"), QString()}}));
  EXPECT_FALSE(keyExists(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\Toolkit\\CAFE\\SmartFields")));
  // The option is written as "1" even though there are no SmartFields and their key is absent.
  EXPECT_EQ(GetMachineSetting(kTovu, QStringLiteral("Toolkit\\CAFE\\Options"), QStringLiteral("DefaultSmartFields"),
                              QString()),
            QStringLiteral("1"));
}

// A refused Product changes nothing in the store, whatever was there before.
TEST(SaveNewProduct, RefusesWhatWouldMergeOrOrphanAndChangesNothing) {
  // Inside this test the name means the sentence and hides the keyExists() function that the test
  // above calls.
  const QString keyExists = QStringLiteral("Sorry - this Product key already exists. Please enter another, unique, key.");
  // `before` seeds the store and `change` spoils the sample Product. The title is compared whole,
  // the sentence only by the part given in `text`.
  struct Case {
    const char *what;
    std::function<void()> before;
    std::function<void(NewProduct &)> change;
    QString title;
    QString text; // a part of the sentence
  };
  // The seeded keys "cafe" and "Toolkit\Cafe" differ from the sample's CAFE in letter case alone,
  // so these cases also pin that keys are compared without regard to case. The two long inputs lie
  // one past their limits: 256 characters against 255, and 16384 against 16,383.
  const Case cases[] = {
      {"an empty key", [] {}, [](NewProduct &p) { p.productKey.clear(); }, QStringLiteral("Invalid Product Key"),
       QStringLiteral("Please enter a Product key")},
      {"an empty name", [] {}, [](NewProduct &p) { p.productName.clear(); }, QStringLiteral("Invalid Product Name"),
       QStringLiteral("Please enter a Product name.")},
      {"a key that is no key name", [] {}, [](NewProduct &p) { p.productKey = QStringLiteral("A\\B"); },
       QStringLiteral("Invalid Product Key"), QStringLiteral("backslash")},
      {"the key of an installed Product",
       [] { saveMachine(QStringLiteral("cafe"), QStringLiteral("CreationDate"), QStringLiteral("01/01/2026")); },
       [](NewProduct &) {}, QStringLiteral("Invalid Product Key"), keyExists},
      {"the key of a Toolkit Product",
       [] { saveMachine(QStringLiteral("Toolkit\\Cafe\\Topics"), QStringLiteral("Old"), QStringLiteral("/old.doc")); },
       [](NewProduct &) {}, QStringLiteral("Invalid Product Key"), keyExists},
      {"a name the Toolkit list holds",
       [] { saveMachine(QStringLiteral("Toolkit\\Products"), QStringLiteral("say \"q\" \\ co"), QStringLiteral("OLD")); },
       [](NewProduct &) {}, QStringLiteral("Invalid Product Name"), QStringLiteral("already has this name")},
      {"no topic", [] {}, [](NewProduct &p) { p.topics.clear(); }, QStringLiteral("Invalid Number Of Topics"),
       QStringLiteral("at least one topic")},
      {"a topic without a name", [] {}, [](NewProduct &p) { p.topics[1].name.clear(); },
       QStringLiteral("Empty Topic Name"), QStringLiteral("name for your topic")},
      {"a key longer than the store takes", [] {}, [](NewProduct &p) { p.productKey = QString(256, QLatin1Char('K')); },
       QStringLiteral("Invalid Product Key"), QStringLiteral("255")},
      {"a topic name longer than the store takes", [] {},
       [](NewProduct &p) { p.topics[0].name = QString(16384, QLatin1Char('T')); }, QStringLiteral("Invalid Topic Name"),
       QStringLiteral("16,383")},
      {"two topics of one name", [] {}, [](NewProduct &p) { p.topics[2].name = QStringLiteral("INTRO"); },
       QStringLiteral("Duplicate Topic Name"), QStringLiteral("\"INTRO\"")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new store for each case keeps one case's seeded rows from causing the refusal expected in
    // the next.
    TempRegistry store;
    c.before();
    // Taken after the seeding, so any difference at the end comes from SaveNewProduct alone.
    const QByteArray before = dumpText();
    NewProduct p = sampleProduct();
    c.change(p);
    const SaveResult r = SaveNewProduct(p);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.title, c.title);
    EXPECT_TRUE(r.error.contains(c.text)) << r.error.toStdString();
    EXPECT_EQ(dumpText(), before);
  }
}

// The store refuses a write after many others of the same save were made:
// none of them stays, and the result names the store.
TEST(SaveNewProduct, AFailedWriteLeavesTheStoreAsItWas) {
  for (const char *refused : {"TemplatePath", "SmartField2"}) {
    SCOPED_TRACE(refused);
    TempRegistry store;
    // With another Product already listed, undoing the save has to keep this row and cannot simply
    // drop the list.
    saveMachine(QStringLiteral("Toolkit\\Products"), QStringLiteral("Other"), QStringLiteral("OTHER"));
    poison(store, refused);
    const QByteArray before = dumpText();
    const SaveResult r = SaveNewProduct(sampleProduct());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.title, QStringLiteral("Product Not Saved"));
    EXPECT_TRUE(r.error.contains(store.path())) << r.error.toStdString();
    EXPECT_EQ(dumpText(), before);
  }
}

TEST(SaveNewProduct, CreationTimeIsTheShortDateAndTheTimeOrTheDateAloneAtMidnight) {
  FixedLocale locale;
  EXPECT_EQ(creationTimeText(kCreated), QStringLiteral("17/12/2026 10:00:05"));
  // 2 January becomes 02/01, which fixes the day before the month; the 17/12 above could not be
  // read the other way round. At 00:00 the time part is left out.
  EXPECT_EQ(creationTimeText(QDateTime(QDate(2027, 1, 2), QTime(0, 0))), QStringLiteral("02/01/2027"));
}
