/*
 * Exercises cRegistry's reads, writes, enumeration, deletion and file type registration on a
 * registry store held by the fixture. Most tests set up an accessor with root, section and value
 * name, act through it, then look at the result through a second accessor or directly through the
 * reg functions. Going through reg lets a test see the stored type, or plant raw bytes, without
 * cRegistry's own conversions in between. Value is a variant, so std::get also checks which kind
 * of value a read gave: a wrong kind throws and fails the test.
 */
#include "settings/cRegistry.h"

#include <gtest/gtest.h>

#include "platform/registry/Registry.h"
#include "tests/support/TempRegistry.h"

namespace {

// GoogleTest builds a new fixture for each test, so store lives exactly as long as one test and is
// there before its first registry call.
class cRegistryTest : public ::testing::Test {
protected:
  TempRegistry store;

  // Leaving out the value name addresses the key's default value, which has the empty name. The
  // value type is not set here, so a test that writes sets it first.
  static cRegistry at(const QString &section, const QString &value = QString(),
                      uint32_t root = cRegistry::HKEY_LOCAL_MACHINE) {
    cRegistry r;
    r.setClassKey(root);
    r.setSectionKey(section);
    r.setValueKey(value);
    return r;
  }
  // Reads past cRegistry, so the type is the one really in the store. 0xFFFFFFFF stands for a
  // missing key or value and matches the "nothing" rows in the table of misfitting writes.
  static uint32_t storedType(const QString &section, const QString &name) {
    reg::Key k;
    uint32_t type = 0;
    QByteArray d;
    if (reg::openKey(reg::Root::LocalMachine, section, k) != reg::Status::Ok ||
        reg::readValue(k, name, type, d) != reg::Status::Ok)
      return 0xFFFFFFFFu;
    return type;
  }
  // Fatal assertions need a void function and leave only this helper, so the calling test goes on
  // after a failure here.
  static void putRaw(const QString &section, const QString &name, uint32_t type, const QByteArray &data) {
    reg::Key k;
    ASSERT_EQ(reg::createKey(reg::Root::LocalMachine, section, k), reg::Status::Ok);
    ASSERT_EQ(reg::setValue(k, name, type, data), reg::Status::Ok);
  }
};

// The same accessor is read with its key missing, then with the key there but its value missing.
// Both give the default, or monostate while none is set, and the REG_DWORD set beforehand must
// survive.
TEST_F(cRegistryTest, FailedReadsGiveDefaultAndKeepValueType) {
  cRegistry r = at(QStringLiteral("Software\\Tovu\\Missing"), QStringLiteral("v"));
  r.setValueType(cRegistry::REG_DWORD);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(r.value()));
  r.setDefault(QStringLiteral("fallback"));
  EXPECT_EQ(std::get<QString>(r.value()), QStringLiteral("fallback"));
  EXPECT_EQ(r.ValueType(), uint32_t(cRegistry::REG_DWORD));

  // Length 2 takes in the literal's closing zero, so the stored text is terminated.
  putRaw(QStringLiteral("Software\\Tovu\\Missing"), QStringLiteral("other"), reg::TypeSz, QByteArray("x", 2));
  EXPECT_EQ(std::get<QString>(r.value()), QStringLiteral("fallback")); // key there, value not
  EXPECT_EQ(r.ValueType(), uint32_t(cRegistry::REG_DWORD));

  // With no root chosen, both calls must report failure.
  cRegistry noRoot;
  noRoot.setSectionKey(QStringLiteral("Software"));
  EXPECT_FALSE(noRoot.KeyExists());
  EXPECT_FALSE(noRoot.CreateKey());
}

TEST_F(cRegistryTest, TextsAreStoredAsExpandableOnlyWithAPairOfPercentSigns) {
  // Must be set before the loop: the first row reads back as /var/tmp only if the variable is
  // known by then.
  qputenv("TOVU_TEST_TEMP", "/var/tmp");
  const struct {
    const char *text;
    uint32_t type;
    const char *readBack;
  } cases[] = {
      {"%TOVU_TEST_TEMP%\\a.doc", cRegistry::REG_EXPAND_SZ, "/var/tmp\\a.doc"},
      {"C:\\Docs\\a.doc", cRegistry::REG_SZ, "C:\\Docs\\a.doc"},
      {"100%", cRegistry::REG_SZ, "100%"},
      {"%%", cRegistry::REG_SZ, "%%"},
      {"a%%b", cRegistry::REG_SZ, "a%%b"},
      {"%x%", cRegistry::REG_EXPAND_SZ, "%x%"},
      {"", cRegistry::REG_SZ, ""},
      {"Grüße", cRegistry::REG_SZ, "Grüße"},
  };
  int i = 0;
  // A pair counts only with something between the signs: %x% is stored as expandable, %% is not.
  // As x is not a known variable, its text comes back unchanged.
  for (const auto &c : cases) {
    const QString name = QStringLiteral("v%1").arg(i++);
    cRegistry w = at(QStringLiteral("Software\\Tovu\\Types"), name);
    w.setValueType(cRegistry::REG_EXPAND_SZ); // the text alone decides
    w.setValue(QString::fromUtf8(c.text));
    EXPECT_EQ(storedType(QStringLiteral("Software\\Tovu\\Types"), name), c.type) << c.text;
    // A new accessor has no type carried over from the write, so ValueType() below comes from the
    // read.
    cRegistry r = at(QStringLiteral("Software\\Tovu\\Types"), name);
    EXPECT_EQ(std::get<QString>(r.value()), QString::fromUtf8(c.readBack)) << c.text;
    EXPECT_EQ(r.ValueType(), c.type);
  }
}

TEST_F(cRegistryTest, WritesThatDoNotFitTheirTypeStoreNothing) {
  const QString key = QStringLiteral("Software\\Tovu\\Fit");
  // The row number becomes the value name, and v2 and v9 are read again after the loop, so a row
  // inserted before them shifts those names. A big-endian request is stored as plain REG_DWORD,
  // and a number under REG_SZ becomes its decimal text.
  const struct {
    uint32_t valueType;
    cRegistry::Value value;
    uint32_t stored; // 0xFFFFFFFF: nothing
  } cases[] = {
      {cRegistry::REG_NONE, QStringLiteral("x"), 0xFFFFFFFFu},
      {cRegistry::REG_DWORD, QStringLiteral("7"), 0xFFFFFFFFu},
      {cRegistry::REG_DWORD, int32_t(7), cRegistry::REG_DWORD},
      {cRegistry::REG_DWORD_BIG_ENDIAN, int32_t(7), cRegistry::REG_DWORD},
      {cRegistry::REG_BINARY, QStringLiteral("x"), 0xFFFFFFFFu},
      {cRegistry::REG_BINARY, QByteArray("\x01\x02", 2), cRegistry::REG_BINARY},
      {cRegistry::REG_MULTI_SZ, QStringLiteral("x"), 0xFFFFFFFFu},
      {cRegistry::REG_LINK, QStringLiteral("x"), 0xFFFFFFFFu},
      {cRegistry::REG_SZ, QByteArray("x"), 0xFFFFFFFFu},
      {cRegistry::REG_SZ, int32_t(12), cRegistry::REG_SZ},
  };
  int i = 0;
  for (const auto &c : cases) {
    const QString name = QStringLiteral("v%1").arg(i++);
    cRegistry w = at(key, name);
    w.setValueType(c.valueType);
    w.setValue(c.value);
    // i has already moved on when the name was made, hence i - 1 for the row.
    EXPECT_EQ(storedType(key, name), c.stored) << "case " << i - 1;
  }
  EXPECT_EQ(std::get<int32_t>(at(key, QStringLiteral("v2")).value()), 7);
  EXPECT_EQ(std::get<QString>(at(key, QStringLiteral("v9")).value()), QStringLiteral("12"));
}

TEST_F(cRegistryTest, ReadsConvertByStoredType) {
  const QString key = QStringLiteral("Software\\Tovu\\Read");
  // Highest byte first: 0x00000102 is 1 * 256 + 2 = 258.
  putRaw(key, QStringLiteral("big"), reg::TypeDwordBigEndian, QByteArray("\x00\x00\x01\x02", 4));
  // All bits set reads as -1, because the value is handed out as a signed 32-bit number.
  putRaw(key, QStringLiteral("dword"), reg::TypeDword, QByteArray("\xff\xff\xff\xff", 4));
  putRaw(key, QStringLiteral("multi"), reg::TypeMultiSz, QByteArray("a\0b\0\0", 5));
  putRaw(key, QStringLiteral("bin"), reg::TypeBinary, QByteArray("\x07\x08", 2));
  putRaw(key, QStringLiteral("empty"), reg::TypeSz, QByteArray());

  EXPECT_EQ(std::get<int32_t>(at(key, QStringLiteral("big")).value()), 258);
  EXPECT_EQ(std::get<int32_t>(at(key, QStringLiteral("dword")).value()), -1);
  // Five bytes went in and four characters come back: one closing zero is dropped, while the zeros
  // that separate the entries stay.
  EXPECT_EQ(std::get<QString>(at(key, QStringLiteral("multi")).value()), QString::fromUtf8("a\0b\0", 4));
  // Binary data comes back one byte longer than stored, with a zero appended: two bytes in, three
  // out.
  EXPECT_EQ(std::get<QByteArray>(at(key, QStringLiteral("bin")).value()), QByteArray("\x07\x08\x00", 3));
  cRegistry e = at(key, QStringLiteral("empty"));
  // A value of no bytes, not even a terminator, is still a text and not a failed read, and its
  // type is reported.
  EXPECT_EQ(std::get<QString>(e.value()), QString());
  EXPECT_EQ(e.ValueType(), uint32_t(cRegistry::REG_SZ));
}

TEST_F(cRegistryTest, EnumerationsKeysAndDeletion) {
  // Filled with leftovers on purpose, so that the checks below prove the call resets both outputs.
  QStringList names{QStringLiteral("stale")};
  int32_t count = 99;
  cRegistry missing = at(QStringLiteral("Software\\Tovu\\None"));
  EXPECT_TRUE(missing.EnumerateValues(names, count));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(names.isEmpty());
  // A missing key is a failure for sections, yet an empty success for values.
  EXPECT_FALSE(missing.EnumerateSections(names, count));

  cRegistry def = at(QStringLiteral("Software\\Tovu\\OnlyDefault"));
  def.setValueType(cRegistry::REG_SZ);
  def.setValue(QStringLiteral("x"));
  EXPECT_TRUE(def.EnumerateValues(names, count));
  EXPECT_EQ(count, 1);
  // The default value counts as one entry and is listed under the empty name.
  EXPECT_EQ(names, QStringList{QString()});

  cRegistry leaf = at(QStringLiteral("Software\\Tovu\\P\\Dependencies\\Matrix"));
  // Creating the deepest key also creates the levels above it, which the checks on mid rely on.
  EXPECT_TRUE(leaf.CreateKey());
  EXPECT_TRUE(leaf.CreateKey()); // already there
  cRegistry mid = at(QStringLiteral("Software\\Tovu\\P\\Dependencies"));
  EXPECT_TRUE(mid.KeyExists());
  EXPECT_TRUE(at(QStringLiteral("Software\\Tovu\\P")).EnumerateSections(names, count));
  EXPECT_EQ(names, QStringList{QStringLiteral("Dependencies")});
  // A key with a subkey refuses deletion and stays, so the leaf has to go first.
  EXPECT_FALSE(mid.DeleteKey());
  EXPECT_TRUE(mid.KeyExists());
  EXPECT_TRUE(leaf.DeleteKey());
  EXPECT_TRUE(mid.DeleteKey());
  EXPECT_FALSE(mid.KeyExists());

  cRegistry v = at(QStringLiteral("Software\\Tovu\\OnlyDefault"));
  EXPECT_TRUE(v.DeleteValue());
  EXPECT_FALSE(v.DeleteValue());
}

TEST_F(cRegistryTest, ManyReadsLeaveNothingOpen) {
  cRegistry w = at(QStringLiteral("Software\\Tovu\\Many"), QStringLiteral("v"));
  w.setValueType(cRegistry::REG_SZ);
  w.setValue(QStringLiteral("x"));
  // Each accessor ends with its pass, so anything a read left open would pile up 20000 times.
  for (int i = 0; i < 20000; ++i) {
    cRegistry r = at(QStringLiteral("Software\\Tovu\\Many"), QStringLiteral("v"));
    ASSERT_EQ(std::get<QString>(r.value()), QStringLiteral("x"));
  }
  // The store can still be written and a key deleted: no read holds it.
  EXPECT_TRUE(at(QStringLiteral("Software\\Tovu\\Many"), QStringLiteral("v")).DeleteValue());
  EXPECT_TRUE(at(QStringLiteral("Software\\Tovu\\Many")).DeleteKey());
}

TEST_F(cRegistryTest, FileTypeAssociationWritesBothPlaces) {
  cRegistry r;
  // The spaces around the program path are deliberate: the commands below must hold it trimmed and
  // in quotes.
  r.CreateEXEAssociation(QStringLiteral(" /opt/tovu/Tovu "), QStringLiteral("Tovu.Settings"),
                         QStringLiteral("Tovu Settings"), QStringLiteral("gvs"), QString(), true, QString(), false,
                         QString(), false, QString(), 0);
  EXPECT_EQ(r.ClassKey(), uint32_t(cRegistry::HKEY_LOCAL_MACHINE));
  // Reads a key's default value as text, starting from an empty string.
  auto read = [](uint32_t root, const QString &section) {
    cRegistry x = at(section, QString(), root);
    QString t;
    cRegistry::asText(x.value(), t);
    return t;
  };
  EXPECT_EQ(read(cRegistry::HKEY_CLASSES_ROOT, QStringLiteral(".gvs")), QStringLiteral("Tovu.Settings"));
  EXPECT_EQ(read(cRegistry::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Classes\\Tovu.Settings\\shell\\open")),
            QStringLiteral("&Open"));
  EXPECT_EQ(read(cRegistry::HKEY_CLASSES_ROOT, QStringLiteral("Tovu.Settings\\shell\\open\\command")),
            QStringLiteral("\"/opt/tovu/Tovu\" \"%1\""));
  EXPECT_EQ(read(cRegistry::HKEY_CLASSES_ROOT, QStringLiteral("Tovu.Settings\\shell\\print\\command")),
            QStringLiteral("\"/opt/tovu/Tovu\" /p \"%1\""));
  EXPECT_EQ(read(cRegistry::HKEY_CLASSES_ROOT, QStringLiteral("Tovu.Settings\\DefaultIcon")),
            QStringLiteral("\"/opt/tovu/Tovu\",0"));
  EXPECT_EQ(read(cRegistry::HKEY_CLASSES_ROOT, QStringLiteral("Tovu.Settings\\shell\\new")), QString());

  cRegistry more;
  more.setClassKey(cRegistry::HKEY_CLASSES_ROOT);
  // Entries come in threes: verb, caption, command. The caption becomes the default value of the
  // verb's key and the command that of its command subkey.
  more.CreateAdditionalEXEAssociations(QStringLiteral("Tovu.Settings"),
                                       {QStringLiteral("edit"), QStringLiteral("&Edit"), QStringLiteral("ed \"%1\"")});
  EXPECT_EQ(read(cRegistry::HKEY_CLASSES_ROOT, QStringLiteral("Tovu.Settings\\shell\\edit")), QStringLiteral("&Edit"));
  EXPECT_EQ(read(cRegistry::HKEY_CLASSES_ROOT, QStringLiteral("Tovu.Settings\\shell\\edit\\command")),
            QStringLiteral("ed \"%1\""));
  // Not a multiple of three: nothing.
  more.setClassKey(cRegistry::HKEY_CLASSES_ROOT);
  more.CreateAdditionalEXEAssociations(QStringLiteral("Tovu.Settings"), {QStringLiteral("bad")});
  EXPECT_FALSE(at(QStringLiteral("Tovu.Settings\\shell\\bad"), QString(), cRegistry::HKEY_CLASSES_ROOT).KeyExists());
}

} // namespace
