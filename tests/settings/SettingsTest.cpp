/*
 * Stores values through the Save procedures or directly through cRegistry and reg, then reads them
 * back one at a time, as whole tables, in their stored form and through the checked reads, which
 * have to agree. Machine-wide settings are expected at Software\<app>\<section> below
 * HKEY_LOCAL_MACHINE; per-user ones have kUserSettingsStore between Software and the app. gtest
 * builds a new fixture object, and with it a new TempRegistry, for each test. Within a test the
 * steps build on one another: deletions run from the leaf upwards, and the last test redirects
 * TOVU_REGISTRY only after its successful reads.
 */
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <tuple>

#include "settings/cRegistry.h"
#include "tests/support/TempRegistry.h"

namespace {

// Tests that go to the registry directly spell this name out in their paths (Software\Tovu\...),
// so changing it here alone would make them look at other keys.
const QString kApp = QStringLiteral("Tovu");

// Pairs are appended in the order written, so an expected table lists its names in the order the
// test stored them. An empty name stands for a key's unnamed value.
SettingsTable rows(std::initializer_list<std::pair<const char *, const char *>> list) {
  SettingsTable t;
  for (const auto &p : list)
    t.append({QString::fromUtf8(p.first), QString::fromUtf8(p.second)});
  return t;
}

class SettingsTest : public ::testing::Test {
protected:
  // No test refers to it: it acts through its lifetime alone, built before the test body runs and
  // destroyed after it.
  TempRegistry store;

  // Leaves the value key unset, which is what sends the text to the unnamed value of the key.
  // Tests use it on paths that nothing has created before, so writing has to create the key as
  // well.
  static void putDefault(uint32_t root, const QString &path, const QString &text) {
    cRegistry r;
    r.setClassKey(root);
    r.setSectionKey(path);
    r.setValueType(cRegistry::REG_SZ);
    r.setValue(text);
  }
};

TEST_F(SettingsTest, GetMachineSettingFallsBackToDefault) {
  SaveMachineSetting(kApp, QStringLiteral("Demo\\Options"), QStringLiteral("ShowTOC"), QStringLiteral("1"));
  SaveMachineSetting(kApp, QStringLiteral("Demo\\Options"), QStringLiteral("Empty"), QString());
  // SaveMachineSetting is given texts, so the number is written by hand, at the path that kApp and
  // the section Demo\Options have to resolve to.
  cRegistry dw;
  dw.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
  dw.setSectionKey(QStringLiteral("Software\\Tovu\\Demo\\Options"));
  dw.setValueKey(QStringLiteral("Number"));
  dw.setValueType(cRegistry::REG_DWORD);
  // Handed over as a 32-bit number to match REG_DWORD; the text "5" expected below is therefore
  // made by the read.
  dw.setValue(int32_t(5));

  // Names match whatever their case. A value stored as an empty text gives the default, just as a
  // missing value or a missing key does.
  const struct {
    const char *section, *name, *expected;
  } cases[] = {
      {"Demo\\Options", "ShowTOC", "1"},
      {"Demo\\Options", "showtoc", "1"},
      {"Demo\\Options", "Empty", "dflt"},
      {"Demo\\Options", "Missing", "dflt"},
      {"Nowhere\\Options", "ShowTOC", "dflt"},
      {"Demo\\Options", "Number", "5"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(GetMachineSetting(kApp, QString::fromUtf8(c.section), QString::fromUtf8(c.name), QStringLiteral("dflt")),
              QString::fromUtf8(c.expected))
        << c.section << " " << c.name;
}

TEST_F(SettingsTest, TablesKeepOrderAndPairNamesWithTheirData) {
  SaveMachineSetting(kApp, QStringLiteral("Products"), QStringLiteral("A"), QStringLiteral("1"));
  SaveMachineSetting(kApp, QStringLiteral("Products"), QStringLiteral("B"), QStringLiteral("2"));
  EXPECT_EQ(GetAllMachineSettings(kApp, QStringLiteral("Products")), rows({{"A", "1"}, {"B", "2"}}));

  // The unnamed value is left out of the machine-wide table, kept in the per-user one.
  putDefault(cRegistry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tovu\\Mixed"), QStringLiteral("d"));
  SaveMachineSetting(kApp, QStringLiteral("Mixed"), QStringLiteral("X"), QStringLiteral("x"));
  EXPECT_EQ(GetAllMachineSettings(kApp, QStringLiteral("Mixed")), rows({{"X", "x"}}));
  putDefault(cRegistry::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Tovu\\OnlyDefault"), QStringLiteral("d"));
  EXPECT_TRUE(GetAllMachineSettings(kApp, QStringLiteral("OnlyDefault")).isEmpty());

  // The path is built by hand to pin down where the per-user procedures look: GetAllUserSettings
  // with kApp and Mixed has to find what is written here.
  const QString user = QStringLiteral("Software\\") + kUserSettingsStore + QStringLiteral("\\Tovu\\Mixed");
  putDefault(cRegistry::HKEY_CURRENT_USER, user, QStringLiteral("d"));
  cRegistry x;
  x.setClassKey(cRegistry::HKEY_CURRENT_USER);
  x.setSectionKey(user);
  x.setValueKey(QStringLiteral("X"));
  x.setValueType(cRegistry::REG_SZ);
  x.setValue(QStringLiteral("x"));
  // The unnamed value comes as a row with an empty name, ahead of X.
  EXPECT_EQ(GetAllUserSettings(kApp, QStringLiteral("Mixed")), rows({{"", "d"}, {"X", "x"}}));
  EXPECT_EQ(GetUserSetting(kApp, QStringLiteral("Mixed"), QStringLiteral("X"), QString()), QStringLiteral("x"));

  // Missing keys and keys with only subkeys give no rows.
  EXPECT_TRUE(GetAllMachineSettings(kApp, QStringLiteral("Missing")).isEmpty());
  // Saving below Parent\Child creates Parent on the way, so that key exists but holds no value of
  // its own. Child's value must not show up in Parent's table.
  SaveMachineSetting(kApp, QStringLiteral("Parent\\Child"), QStringLiteral("v"), QStringLiteral("1"));
  EXPECT_TRUE(GetAllMachineSettings(kApp, QStringLiteral("Parent")).isEmpty());
}

TEST_F(SettingsTest, SaveCreatesPathsAndDeleteRemovesOnlyLeaves) {
  // An empty text still makes a row in the table, although reading that value singly would give
  // the caller's default.
  SaveMachineSetting(kApp, QStringLiteral("Demo\\Dependencies\\Matrix"), QStringLiteral("0"), QString());
  EXPECT_EQ(GetAllMachineSettings(kApp, QStringLiteral("Demo\\Dependencies\\Matrix")), rows({{"0", ""}}));

  // The key that still has a subkey stays.
  DeleteMachineSetting(kApp, QStringLiteral("Demo\\Dependencies"), QString());
  // The row in the subkey is the proof that the refused deletion left everything below the key
  // alone too.
  EXPECT_EQ(GetAllMachineSettings(kApp, QStringLiteral("Demo\\Dependencies\\Matrix")).size(), 1);

  // With a name, only that value is deleted; with an empty name, as in the next two deletions, the
  // key itself goes. Matrix has to go first, because Dependencies can be deleted only once it has
  // no subkey.
  DeleteMachineSetting(kApp, QStringLiteral("Demo\\Dependencies\\Matrix"), QStringLiteral("0"));
  EXPECT_TRUE(GetAllMachineSettings(kApp, QStringLiteral("Demo\\Dependencies\\Matrix")).isEmpty());
  DeleteMachineSetting(kApp, QStringLiteral("Demo\\Dependencies\\Matrix"), QString());
  DeleteMachineSetting(kApp, QStringLiteral("Demo\\Dependencies"), QString());
  // Asked through cRegistry because an empty table looks the same for a key without values and for
  // a key that is gone.
  cRegistry k;
  k.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
  k.setSectionKey(QStringLiteral("Software\\Tovu\\Demo\\Dependencies"));
  EXPECT_FALSE(k.KeyExists());

  // An empty section addresses Software\<app> itself.
  SaveMachineSetting(QStringLiteral("Tovu\\Solo"), QStringLiteral("Sub"), QStringLiteral("v"), QStringLiteral("1"));
  // App Tovu\Solo with an empty section and app Tovu with section Solo are the same key, so w
  // saved one way can be deleted the other way. The value v stays in Solo\Sub, which Solo's table
  // does not show.
  SaveMachineSetting(kApp, QStringLiteral("Solo"), QStringLiteral("w"), QStringLiteral("2"));
  DeleteMachineSetting(QStringLiteral("Tovu\\Solo"), QString(), QStringLiteral("w"));
  EXPECT_TRUE(GetAllMachineSettings(kApp, QStringLiteral("Solo")).isEmpty());
}

TEST_F(SettingsTest, DeletingWithNeitherAppNorSectionDeletesNothing) {
  // Software and the per-user area hold values and no subkeys, so a deletion
  // that reached them would succeed: neither call may address them.
  putDefault(cRegistry::HKEY_LOCAL_MACHINE, QStringLiteral("Software"), QStringLiteral("machine"));
  const QString userArea = QStringLiteral("Software\\") + kUserSettingsStore;
  putDefault(cRegistry::HKEY_CURRENT_USER, userArea, QStringLiteral("user"));

  DeleteMachineSetting(QString(), QString(), QString());
  DeleteUserSetting(QString(), QString(), QString());

  // Both tuples have to deduce to the same type for the braced list to compile. The stored text is
  // checked as well as the key, since a key could survive with its unnamed value gone.
  for (const auto &[root, path, text] : {std::tuple{cRegistry::HKEY_LOCAL_MACHINE, QStringLiteral("Software"), "machine"},
                                         std::tuple{cRegistry::HKEY_CURRENT_USER, userArea, "user"}}) {
    cRegistry r;
    r.setClassKey(root);
    r.setSectionKey(path);
    EXPECT_TRUE(r.KeyExists()) << path.toStdString();
    QString stored;
    EXPECT_TRUE(cRegistry::asText(r.value(), stored));
    EXPECT_EQ(stored, QString::fromLatin1(text)) << path.toStdString();
  }
}

TEST_F(SettingsTest, UserProceduresWorkBelowTheUserStore) {
  const QString base = QStringLiteral("Software\\") + kUserSettingsStore + QStringLiteral("\\Gorvamet");
  putDefault(cRegistry::HKEY_CURRENT_USER, base + QStringLiteral("\\Manuals"), QStringLiteral("x"));
  cRegistry v;
  v.setClassKey(cRegistry::HKEY_CURRENT_USER);
  v.setSectionKey(base + QStringLiteral("\\Manuals"));
  v.setValueKey(QStringLiteral("Old Manual"));
  v.setValueType(cRegistry::REG_SZ);
  v.setValue(QStringLiteral("Old"));

  EXPECT_EQ(GetUserSetting(QStringLiteral("Gorvamet"), QStringLiteral("Manuals"), QStringLiteral("Old Manual"),
                           QString()),
            QStringLiteral("Old"));
  // Nothing of it shows machine-wide.
  EXPECT_TRUE(GetAllMachineSettings(QStringLiteral("Gorvamet"), QStringLiteral("Manuals")).isEmpty());

  // Each call names one part less: first the value, then the key Manuals, then the app's key.
  // Manuals still holds its unnamed value when it is deleted, so values do not hold a key back as
  // subkeys do.
  DeleteUserSetting(QStringLiteral("Gorvamet"), QStringLiteral("Manuals"), QStringLiteral("Old Manual"));
  DeleteUserSetting(QStringLiteral("Gorvamet"), QStringLiteral("Manuals"), QString());
  DeleteUserSetting(QStringLiteral("Gorvamet"), QString(), QString());
  cRegistry k;
  k.setClassKey(cRegistry::HKEY_CURRENT_USER);
  k.setSectionKey(base);
  EXPECT_FALSE(k.KeyExists());
}

// Identifiers (ProductKeys in the product lists, SmartField tokens, section
// and cover page names, dependency positions) are stored and read as plain
// text whatever they hold; paths, output names and other texts keep the
// expandable form. An identifier that an earlier save stored as an expandable
// text reads as it was typed.
TEST_F(SettingsTest, IdentifiersStayPlainTextWhilePathsExpand) {
  // The value differs from the reference to it, so a wrong expansion shows: P%TOVU_ID_VAR% would
  // read as Pzz/x. The variable belongs to the whole process and has to stay set until the last
  // read.
  qputenv("TOVU_ID_VAR", "zz/x");
  // Section and name decide the stored form, not the text. Close neighbours fall on different
  // sides: UserDefined3 is an identifier, UserDefined3Path a path. Case does not matter, as
  // userdefined10 shows, and a name that holds a variable reference is itself never expanded.
  const struct {
    const char *section, *name, *text;
    bool expandable;
  } cases[] = {
      {"Products", "Audit", "P%TOVU_ID_VAR%", false},
      {"Toolkit\\Products", "%TOVU_ID_VAR% name", "P%TOVU_ID_VAR%", false},
      {"Toolkit\\P%TOVU_ID_VAR%\\SmartFields", "SmartField1", "<!%TOVU_ID_VAR%!>", false},
      {"DEMO\\SmartFields", "SmartField2", "<!%USER%%TOVU_ID_VAR%!>", false},
      {"DEMO\\Options", "UserDefined3", "%TOVU_ID_VAR% part", false},
      {"DEMO\\Options", "userdefined10", "%TOVU_ID_VAR%", false},
      {"DEMO\\Options", "CoverPage1Name", "%TOVU_ID_VAR% cover", false},
      {"DEMO\\Options", "CoverPage2Name", "%TOVU_ID_VAR% cover", false},
      {"DEMO\\Options", "CoverPage3Name", "%TOVU_ID_VAR% cover", false},
      {"DEMO\\Options", "UserDefined1", "%TOVU_ID_VAR% part", false},
      {"DEMO\\Dependencies\\IndexTable", "%TOVU_ID_VAR%", "%TOVU_ID_VAR%", false},
      {"DEMO\\Options", "DefaultOutputFile", "%TOVU_ID_VAR%/out.doc", true},
      {"DEMO\\Options", "TemplatePath", "%TOVU_ID_VAR%/t.dot", true},
      {"DEMO\\Options", "UserDefined3Path", "%TOVU_ID_VAR%/u.doc", true},
      {"DEMO\\Topics", "%TOVU_ID_VAR% topic", "%TOVU_ID_VAR%/a.doc", true},
      {"DEMO\\Toolkit\\Topics", "B", "%TOVU_ID_VAR%/b.doc", true},
      {"DEMO\\Options", "DefaultCourseName", "%TOVU_ID_VAR% course", true},
  };
  for (const auto &c : cases) {
    const QString section = QString::fromUtf8(c.section), name = QString::fromUtf8(c.name),
                  text = QString::fromUtf8(c.text);
    // An identifier reads as typed; another text reads expanded, so %TOVU_ID_VAR%/t.dot becomes
    // zz/x/t.dot.
    const QString read = c.expandable ? reg::expandEnvironment(text) : text;
    SaveMachineSetting(kApp, section, name, text);
    // The stored form gives the text before expansion together with its type, which the ordinary
    // reads do not reveal.
    const StoredSetting stored = GetStoredMachineSetting(kApp, section, name);
    EXPECT_EQ(stored.text, text) << c.section << " " << c.name;
    EXPECT_EQ(stored.expandable, c.expandable) << c.section << " " << c.name;
    EXPECT_EQ(GetMachineSetting(kApp, section, name, QString()), read) << c.section << " " << c.name;
    QString checked, error;
    ASSERT_TRUE(ReadSetting(SettingsArea::Machine, kApp, section, name, checked, error));
    EXPECT_EQ(checked, read) << c.section << " " << c.name;
    SettingsTable table;
    ASSERT_TRUE(ReadAllSettings(SettingsArea::Machine, kApp, section, table, error));
    // Looks for one row instead of comparing whole tables, because several cases save into the
    // same section and their rows add up as the loop runs.
    EXPECT_TRUE(table.contains({name, read})) << c.section << " " << c.name;
    EXPECT_TRUE(GetAllMachineSettings(kApp, section).contains({name, read})) << c.section << " " << c.name;
    // Split differently between app and section, as the SmartField readers do.
    const int cut = section.lastIndexOf(QLatin1Char('\\'));
    // Toolkit\Products is read again as app Tovu\Toolkit with section Products, so the identifier
    // rule has to hold for the joined path, wherever it is split. A section without a backslash,
    // such as Products, gives -1 and is skipped.
    if (cut > 0)
      EXPECT_EQ(GetMachineSetting(kApp + QLatin1Char('\\') + section.left(cut), section.mid(cut + 1), name, QString()),
                read)
          << c.section << " " << c.name;

    // Written back unchanged by an edit page: an identifier becomes plain,
    // anything else keeps its stored type.
    SaveStoredMachineSetting(kApp, section, name, text, stored);
    EXPECT_EQ(GetStoredMachineSetting(kApp, section, name).expandable, c.expandable) << c.section << " " << c.name;
  }

  // Stored as an expandable text by an earlier save.
  reg::Key key;
  // Written through reg because SaveMachineSetting would store a name in Products as plain text.
  ASSERT_EQ(reg::createKey(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\Products"), key), reg::Status::Ok);
  // The data is raw bytes here, so the terminating zero is added by hand.
  ASSERT_EQ(reg::setValue(key, QStringLiteral("Old"), reg::TypeExpandSz, QByteArray("P%TOVU_ID_VAR%") + '\0'),
            reg::Status::Ok);
  reg::closeKey(key);
  EXPECT_EQ(GetMachineSetting(kApp, QStringLiteral("Products"), QStringLiteral("Old"), QString()), "P%TOVU_ID_VAR%");
  EXPECT_TRUE(GetAllMachineSettings(kApp, QStringLiteral("Products")).contains({"Old", "P%TOVU_ID_VAR%"}));
  // The reads above return the text as typed and so hide its type. The test stops if the type is
  // not expandable, since the final check would then prove no change.
  const StoredSetting old = GetStoredMachineSetting(kApp, QStringLiteral("Products"), QStringLiteral("Old"));
  ASSERT_TRUE(old.expandable);
  SaveStoredMachineSetting(kApp, QStringLiteral("Products"), QStringLiteral("Old"), old.text, old);
  EXPECT_FALSE(GetStoredMachineSetting(kApp, QStringLiteral("Products"), QStringLiteral("Old")).expandable);
  qunsetenv("TOVU_ID_VAR");
}

TEST_F(SettingsTest, BatchOfSavesLandsTogether) {
  {
    // The batch leaves its scope without a commit, so the saves made while it was alive are
    // dropped.
    MachineSettingsBatch batch;
    SaveMachineSetting(kApp, QStringLiteral("Toolkit\\Products"), QStringLiteral("New"), QStringLiteral("New"));
    SaveMachineSetting(kApp, QStringLiteral("Toolkit\\New"), QStringLiteral("CreationDate"), QStringLiteral("today"));
  } // not committed
  EXPECT_TRUE(GetAllMachineSettings(kApp, QStringLiteral("Toolkit\\Products")).isEmpty());
  {
    MachineSettingsBatch batch;
    SaveMachineSetting(kApp, QStringLiteral("Toolkit\\Products"), QStringLiteral("New"), QStringLiteral("New"));
    EXPECT_TRUE(batch.commit());
  }
  // An exact comparison: the committed save gives a single row, with nothing added by the
  // abandoned batch.
  EXPECT_EQ(GetAllMachineSettings(kApp, QStringLiteral("Toolkit\\Products")), rows({{"New", "New"}}));
}

} // namespace

// Checked reads read what the procedures read, a missing key or value as
// empty; only a store that cannot be read is a failure.
TEST_F(SettingsTest, CheckedReadsTellAFailedStoreFromMissingSettings) {
  // The text holds a variable reference, so the comparisons below would also show a checked read
  // that expands differently from the ordinary one.
  SaveMachineSetting(kApp, QStringLiteral("K"), QStringLiteral("Path"), QStringLiteral("%HOME%/x"));
  QString text, error;
  SettingsTable table;
  ASSERT_TRUE(SettingsStoreReadable(SettingsArea::Machine, error)) << error.toStdString();
  ASSERT_TRUE(ReadSetting(SettingsArea::Machine, kApp, QStringLiteral("K"), QStringLiteral("Path"), text, error));
  EXPECT_EQ(text, GetMachineSetting(kApp, QStringLiteral("K"), QStringLiteral("Path"), QString()));
  ASSERT_TRUE(ReadAllSettings(SettingsArea::Machine, kApp, QStringLiteral("K"), table, error));
  EXPECT_EQ(table, GetAllMachineSettings(kApp, QStringLiteral("K")));
  // K exists without the value, Missing has no key at all; both count as success. The text still
  // holds Path's value on the first round, so the read has to clear it, and the table read after
  // the loop has to drop K's row likewise.
  for (const QString &section : {QStringLiteral("K"), QStringLiteral("Missing")}) {
    EXPECT_TRUE(ReadSetting(SettingsArea::Machine, kApp, section, QStringLiteral("Nothing"), text, error));
    EXPECT_TRUE(text.isEmpty());
  }
  EXPECT_TRUE(ReadAllSettings(SettingsArea::User, kApp, QStringLiteral("Missing"), table, error));
  EXPECT_TRUE(table.isEmpty());

  // The store's folder is gone: every checked read fails and says so, and
  // nothing is created.
  const QByteArray gone = (QDir::tempPath() + QStringLiteral("/tovu-no-such-store-%1").arg(QCoreApplication::applicationPid())).toLocal8Bit();
  // Connections are reset after the variable changes, because this test has already used the first
  // store and the next read has to go to the new location. The process number in the path keeps
  // test programs running side by side apart.
  qputenv("TOVU_REGISTRY", gone);
  reg::resetConnections();
  EXPECT_FALSE(SettingsStoreReadable(SettingsArea::Machine, error));
  // Relies on the wording of the message, so rewording it in the store means changing this line
  // too.
  EXPECT_TRUE(error.contains(QStringLiteral("does not exist"))) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(QString::fromLocal8Bit(gone)));
}
