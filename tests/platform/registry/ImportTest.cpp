#include "platform/registry/Import.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/registry/Registry.h"
#include "tests/support/AsOrdinaryUser.h"
#include "tests/support/DamagedStore.h"
#include "tests/support/FullDisk.h"
#include "tests/support/RegistryEditorFile.h"
#include "tests/support/RefusingStore.h"
#include "tests/support/TempRegistry.h"

using namespace reg;

namespace {

class ImportTest : public ::testing::Test {
protected:
  TempRegistry store;

  static QStringList valueNames(const QString &path) {
    QStringList out;
    Key k;
    if (openKey(Root::LocalMachine, path, k) != Status::Ok)
      return {QStringLiteral("<no key>")};
    QString name;
    for (uint32_t i = 0; enumValue(k, i, name) == Status::Ok; ++i)
      out << name;
    return out;
  }
  static QByteArray value(const QString &path, const QString &name, uint32_t *typeOut = nullptr) {
    Key k;
    uint32_t type = 0;
    QByteArray d;
    if (openKey(Root::LocalMachine, path, k) != Status::Ok || readValue(k, name, type, d) != Status::Ok)
      return QByteArray("<missing>");
    if (typeOut)
      *typeOut = type;
    return d;
  }
  static QByteArray sz(const char *s) { return QByteArray(s, int(qstrlen(s)) + 1); }
  // Text as UTF-16, little- or big-endian, with or without a byte-order mark.
  static QByteArray utf16(const char *text, bool littleEndian, bool mark) {
    QByteArray out = mark ? (littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) : QByteArray();
    for (const char *p = text; *p; ++p)
      out += littleEndian ? QByteArray(1, *p) + '\0' : '\0' + QByteArray(1, *p);
    return out;
  }
  // A key path "Software\Tovu\L2\..." of `count` levels below the root.
  static QByteArray levels(int count) {
    QByteArray path = "Software\\Tovu";
    for (int i = 2; i < count; ++i)
      path += "\\L" + QByteArray::number(i);
    return path;
  }
};

TEST_F(ImportTest, AppliesKeysAndValuesInFileOrder) {
  const QByteArray file = "REGEDIT4\r\n"
                          "\r\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\r\n"
                          "\"Demo Manual\"=\"Demo\"\r\n"
                          "\"Second\"=\"Two\"\r\n"
                          "\r\n"
                          "[hkey_local_machine\\SOFTWARE\\TOVU\\Demo\\Options]\r\n"
                          "\"TOCPath\"=\"C:\\\\Docs\\\\toc.doc\"\r\n"
                          "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"
                          "\"Tab\tname\"=\"a\tb\"\r\n"
                          "\"Empty\"=\"\"\r\n"
                          "\"Env\"=\"%TEMP%\\\\x\"\r\n"
                          "@=\"default\"\r\n"
                          "\"Count\"=dword:0000002a\r\n"
                          "\r\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Demo\\Dependencies]\r\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\r\n"
                          "\"Third\"=\"Three\"\r\n";
  const ImportResult r = importSettingsBytes(file);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(r.keys, 4);
  EXPECT_EQ(r.values, 10);
  EXPECT_FALSE(r.readAsWindows1252);

  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\Products")), (QStringList{"Demo Manual", "Second", "Third"}));
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\Demo\\Options")),
            (QStringList{"TOCPath", "Quoted", "Tab\tname", "Empty", "Env", "", "Count"}));
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\Demo\\Options"), QStringLiteral("Tab\tname")), sz("a\tb"));
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\Demo\\Options"), QStringLiteral("TOCPath")), sz("C:\\Docs\\toc.doc"));
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\Demo\\Options"), QStringLiteral("Quoted")), sz("say \"hi\""));
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\Demo\\Options"), QStringLiteral("Empty")), sz(""));
  uint32_t type = 0;
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\Demo\\Options"), QStringLiteral("Env"), &type), sz("%TEMP%\\x"));
  EXPECT_EQ(type, uint32_t(TypeSz)); // stored plain, never as an expandable text
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\Demo\\Options"), QStringLiteral("Count"), &type),
            QByteArray("\x2a\0\0\0", 4));
  EXPECT_EQ(type, uint32_t(TypeDword));
  // The key a header names exists even without values.
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\Demo\\Dependencies")), QStringList{});
}

TEST_F(ImportTest, ReplacesInPlaceAndRemovesNothing) {
  ASSERT_TRUE(importSettingsBytes("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\K]\n"
                                  "\"a\"=\"1\"\n\"b\"=\"2\"\n\"c\"=\"3\"\n")
                  .ok);
  // LF line ends, another letter case for the name, a value not in the file kept.
  const ImportResult r =
      importSettingsBytes("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\K]\n\"B\"=\"two\"\n\"d\"=\"4\"\n");
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\K")), (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\K"), QStringLiteral("b")), sz("two"));
}

TEST_F(ImportTest, DecodesWindows1252WhenNotUtf8) {
  // "Grüße €" in Windows-1252.
  const QByteArray file = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\K]\r\n\"n\"=\"Gr\xfc\xdf" "e \x80\"\r\n";
  const ImportResult r = importSettingsBytes(file);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_TRUE(r.readAsWindows1252);
  EXPECT_EQ(QString::fromUtf8(value(QStringLiteral("Software\\Tovu\\K"), QStringLiteral("n")).chopped(1)),
            QStringLiteral("Grüße €"));
}

TEST_F(ImportTest, RefusesBadFilesAndImportsNothing) {
  ASSERT_TRUE(importSettingsBytes("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Before]\n\"v\"=\"1\"\n").ok);

  const QByteArray good = "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\New]\n\"a\"=\"1\"\n";
  const struct {
    QByteArray text;
    int line;
    const char *says;
    const char *refusedName = nullptr; // a value name the store refuses to store
  } cases[] = {
      {"", 0, "REGEDIT4"},
      {"Windows Registry Editor Version 6.00\n" + good, 0, "not a settings file"},
      {"\nREGEDIT4\n" + good, 0, "not a settings file"},
      {"REGEDIT4\n\"a\"=\"1\"\n" + good, 2, "before the first key"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\Other]\n", 4, "outside"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\TovuX]\n", 4, "outside"},
      {"REGEDIT4\n" + good + "[HKEY_CURRENT_USER\\Software\\Tovu]\n", 4, "outside"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\\\Products]\n", 4, "empty name"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products\\]\n", 4, "empty name"},
      {"REGEDIT4\n" + good + "[-HKEY_LOCAL_MACHINE\\Software\\Other]\n", 4, "outside"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products\n", 4, "]"},
      {"REGEDIT4\n" + good + "\"b\"=dword:123456789\n", 4, "hexadecimal"},
      {"REGEDIT4\n" + good + "\"b\"=dword:xyz\n", 4, "hexadecimal"},
      {"REGEDIT4\n" + good + "\"b\"=--\n", 4, "none of them"},
      {"REGEDIT4\n" + good + "\"b\"=hex\n", 4, "after hex: or hex(N):"},
      {"REGEDIT4\n" + good + "\"b\"=hex(x):00\n", 4, "in hexadecimal"},
      {"REGEDIT4\n" + good + "\"b\"=hex(123456789):00\n", 4, "in hexadecimal"},
      {"REGEDIT4\n" + good + "\"b\"=hex:4,2\n", 4, "two-digit hexadecimal bytes"},
      {"REGEDIT4\n" + good + "\"b\"=hex(7):41,,00\n", 4, "two-digit hexadecimal bytes"},
      {"REGEDIT4\n" + good + "\"b\"=hex(1):41,00\n", 4, "between quotes"},
      {"REGEDIT4\n" + good + "\"b\"=\"unterminated\n", 4, "closing quote"},
      {"REGEDIT4\n" + good + "\"b\"=\"C:\\Docs\"\n", 4, "escape"},
      {"REGEDIT4\n" + good + "\"b\"=\"x\"y\n", 4, "after the closing quote"},
      {"REGEDIT4\n" + good + "\"b\" = \"x\"\n", 4, "="},
      {"REGEDIT4\n" + good + "# not a comment\n", 4, "neither"},
      {"REGEDIT4\n" + good + "\"b\"=\"x\\\"\n", 4, "closing quote"},
      {QByteArray("REGEDIT4\n") + good + QByteArray("\"b\"=\"x\0y\"\n", 10), 4, "NUL"},
      // A CR alone ends the line, wherever it stands, and a line it cuts short is
      // refused saying so.
      {"REGEDIT4\n" + good + "\"b\"=\"x\ry\"\r\n", 4, "closing quote; the line ends with CR alone"},
      {"REGEDIT4\n" + good + "\"b\"=\"x\ry\"\n", 4, "closing quote; the line ends with CR alone"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\a\rb]\n", 4, "\"]\"; the line ends with CR alone"},
      // Control characters other than tab, raw, in a name, data or key name.
      {"REGEDIT4\n" + good + "\"\x01\"=\"x\"\n", 4, "control character U+0001"},
      {"REGEDIT4\n" + good + "\"b\"=\"\x1b[0m\"\n", 4, "control character U+001B"},
      {"REGEDIT4\n" + good + "\"b\"=\"\x7f\"\n", 4, "control character U+007F"},
      {"REGEDIT4\n" + good + "\"b\"=\"\xc2\x85\"\n", 4, "control character U+0085"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\a\x1b" "b]\n", 4, "control character U+001B"},
      // dword: one to eight hexadecimal digits and nothing else.
      {"REGEDIT4\n" + good + "\"b\"=dword:0x10\n", 4, "hexadecimal"},
      {"REGEDIT4\n" + good + "\"b\"=dword: 1f\n", 4, "hexadecimal"},
      {"REGEDIT4\n" + good + "\"b\"=dword:+7\n", 4, "hexadecimal"},
      {"REGEDIT4\n" + good + "\"b\"=dword:-1\n", 4, "hexadecimal"},
      {"REGEDIT4\n" + good + "\"b\"=dword:1 2\n", 4, "hexadecimal"},
      {"REGEDIT4\n" + good + "\"b\"=dword:\n", 4, "hexadecimal"},
      // UTF-16 in big-endian order, with a byte-order mark or none.
      {utf16("REGEDIT4\r\n", false, true), 0, "big-endian byte order"},
      {utf16("Windows Registry Editor Version 5.00\r\n", false, false), 0, "big-endian byte order"},
      // The store's limits.
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\" + QByteArray(256, 'k') + "]\n", 4, "at most 255"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\" + levels(kMaxKeyDepth + 1) + "]\n", 4, "at most 512"},
      {"REGEDIT4\n" + good + "\"" + QByteArray(kMaxValueNameLength + 1, 'v') + "\"=\"1\"\n", 4, "at most 16,383"},
      // Expandable texts: two-digit bytes joined by commas, one NUL at the end
      // at most, no control character.
      {"REGEDIT4\n" + good + "\"b\"=hex(2):4\n", 4, "two-digit hexadecimal bytes"},
      {"REGEDIT4\n" + good + "\"b\"=hex(2):41,,42,00\n", 4, "two-digit hexadecimal bytes"},
      {"REGEDIT4\n" + good + "\"b\"=hex(2):41,00,42,00\n", 4, "NUL at column 15, before its end"},
      {"REGEDIT4\n" + good + "\"b\"=hex(2):41,0d,42,00\n", 4, "control character U+000D"},
      // A well-formed line whose value the store refuses, after others were stored.
      {"REGEDIT4\n" + good + "\"b\"=\"2\"\n\"Refused\"=hex:01\n\"c\"=\"3\"\n", 5, "the value could not be stored",
       "Refused"},
  };
  for (const auto &c : cases) {
    std::optional<RefusingStore> refusing;
    if (c.refusedName)
      refusing.emplace(QString::fromLatin1(c.refusedName));
    const ImportResult r = importSettingsBytes(c.text, QStringLiteral("bad.gvs"));
    EXPECT_FALSE(r.ok) << c.text.toStdString();
    EXPECT_EQ(r.line, c.line) << c.text.toStdString() << " -> " << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QLatin1String(c.says))) << r.error.toStdString();
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("bad.gvs"))) << r.error.toStdString();
  }
  // Nothing of any bad file arrived, and what was there stayed.
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\New")), QStringList{QStringLiteral("<no key>")});
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\Before"), QStringLiteral("v")), sz("1"));
}

// Values in the registry editor's hexadecimal forms are stored with their
// type and bytes: an expandable text as one, with its references as written
// (a plain string holding them stays plain), binary data and other types
// byte for byte.
TEST_F(ImportTest, HexadecimalValuesKeepTheirTypeAndBytes) {
  const ImportResult r = importSettingsBytes("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\P\\Options]\n"
                                             "\"DefaultOutputFile\"=hex(2):25,48,4f,4d,45,25,2f,c3,a9,2e,64,6f,63,00\n"
                                             "\"NoEnd\"=hex(2):25,41,25\n"
                                             "\"Empty\"=hex(2):\n"
                                             "\"Plain\"=\"%HOME%/x.doc\"\n"
                                             "\"Blob\"=HEX:41,42,00,43\n"
                                             "\"NoBytes\"=hex:\n"
                                             "\"Multi\"=hex(7):61,00,62,00,00\n"
                                             "\"Short\"=hex(4):01,02\n"
                                             "\"Quad\"=hex(b):01,00,00,00,00,00,00,80\n"
                                             "\"None\"=hex(0):ff\n");
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  const QString options = QStringLiteral("Software\\Tovu\\P\\Options");
  const struct {
    const char *name;
    uint32_t type;
    QByteArray data;
  } expected[] = {
      {"DefaultOutputFile", TypeExpandSz, sz("%HOME%/\xc3\xa9.doc")},
      {"NoEnd", TypeExpandSz, sz("%A%")},
      {"Empty", TypeExpandSz, sz("")},
      {"Plain", TypeSz, sz("%HOME%/x.doc")},
      {"Blob", TypeBinary, QByteArray("AB\0C", 4)},
      {"NoBytes", TypeBinary, QByteArray()},
      {"Multi", TypeMultiSz, QByteArray("a\0b\0\0", 5)},
      {"Short", TypeDword, QByteArray("\x01\x02", 2)},
      {"Quad", 11, QByteArray("\x01\0\0\0\0\0\0\x80", 8)},
      {"None", TypeNone, QByteArray("\xff", 1)},
  };
  for (const auto &e : expected) {
    uint32_t type = 0;
    EXPECT_EQ(value(options, QString::fromLatin1(e.name), &type), e.data) << e.name;
    EXPECT_EQ(type, e.type) << e.name;
  }
}


// Long hex values as the registry editor writes them, wrapped over several
// lines, load as one value; a wrapped value that goes wrong is refused whole,
// naming the line it goes wrong in and what in it is wrong.
TEST_F(ImportTest, WrappedHexValuesLoadAndFaultsNameTheLineAndThePlace) {
  const QByteArray head = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\P\\Options]\r\n";
  const QByteArray path = "%USERPROFILE%\\Documents\\Manuals\\Templates\\Operator Guide\\manual-template.dot";
  const QByteArray binary = QByteArray::fromHex("00ff10a0") .repeated(30);
  const QByteArray multi = QByteArray("first\0second\0third\0\0", 20);
  {
    const QByteArray file = head + wrappedHexLine("\"TemplatePath\"=hex(2):", path + '\0') +
                            wrappedHexLine("\"Blob\"=HEX:", binary, "\n") +
                            wrappedHexLine("\"Multi\"=hex(7):", multi.repeated(4)) +
                            // Right after the colon, blanks before the backslash, a tab to go on.
                            "\"Short\"=hex(2):\\\r\n  41,42, \\\r\n\t43,00\r\n" + "\"After\"=\"plain\"\r\n";
    ASSERT_GT(file.count("\\\r\n  "), 3) << "the lines are wrapped";
    const ImportResult r = importSettingsBytes(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.values, 5);
    const QString options = QStringLiteral("Software\\Tovu\\P\\Options");
    uint32_t type = 0;
    EXPECT_EQ(value(options, QStringLiteral("TemplatePath"), &type), path + '\0');
    EXPECT_EQ(type, uint32_t(TypeExpandSz));
    EXPECT_EQ(value(options, QStringLiteral("Blob"), &type), binary);
    EXPECT_EQ(type, uint32_t(TypeBinary));
    EXPECT_EQ(value(options, QStringLiteral("Multi"), &type), multi.repeated(4));
    EXPECT_EQ(value(options, QStringLiteral("Short")), sz("ABC"));
    EXPECT_EQ(value(options, QStringLiteral("After")), sz("plain"));
  }

  // Line 4 starts the value; its bytes go on in lines 5 and 6.
  const struct {
    const char *what;
    QByteArray value;
    int line;
    const char *says;
  } refused[] = {
      {"a backslash at the end of the file", "\"V\"=hex(2):41,42,\\\n", 4, "the file ends there"},
      {"an empty line after the backslash", "\"V\"=hex(2):41,42,\\\n\n  43,00\n", 5, "line 4 go on in this line, but it is empty"},
      {"a backslash that follows no comma", "\"V\"=hex:41,42\\\n  43\n", 4, "only after a comma, but the backslash at column 14 follows \"42\""},
      {"a bad byte in a continued line", "\"V\"=hex(2):41,42,\\\n  43,4g,00\n", 5, "\"4g\" at column 6 is not a byte"},
      {"a bad byte two lines on", "\"V\"=hex:41,\\\n  42,\\\n  43,0\n", 6, "\"0\" at column 6 is not a byte"},
      {"two commas", "\"V\"=hex:41,\\\n  42,,43\n", 5, "a comma at column 6 has no byte before it"},
      {"a comma at the end", "\"V\"=hex(7):41,00,\\\n  00,\n", 5, "a comma ends the bytes at column 5"},
      {"a bad line after a wrapped one", "\"V\"=hex:41,\\\n  42\n\"W\"=dword:xyz\n", 6, "not \"xyz\""},
      {"a bad byte in the first line", "\"V\"=hex(2):41,4,\\\n  00\n", 4, "expandable text (hex(2):) needs two-digit hexadecimal bytes joined by commas: \"4\" at column 15"},
  };
  for (const auto &c : refused) {
    SCOPED_TRACE(c.what);
    const ImportResult r =
        importSettingsBytes("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Refused]\n" + c.value, QStringLiteral("w.gvs"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.line) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QLatin1String(c.says))) << r.error.toStdString();
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("w.gvs: line %1: ").arg(c.line))) << r.error.toStdString();
  }
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\Refused")), QStringList{QStringLiteral("<no key>")});
}

TEST_F(ImportTest, NamesAndDepthAtTheStoresLimitsAreImported) {
  const QByteArray key255(255, 'k');
  const QByteArray name16383(kMaxValueNameLength, 'v');
  const QByteArray file = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\" + key255 + "]\n\"" + name16383 +
                          "\"=\"1\"\n[HKEY_LOCAL_MACHINE\\" + levels(kMaxKeyDepth) + "]\n\"deepest\"=\"2\"\n";
  const ImportResult r = importSettingsBytes(file);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\") + QString::fromLatin1(key255), QString::fromLatin1(name16383)), sz("1"));
  EXPECT_EQ(value(QString::fromLatin1(levels(kMaxKeyDepth)), QStringLiteral("deepest")), sz("2"));
}

TEST_F(ImportTest, BinaryAndMissingFilesGetAClearError) {
  QTemporaryDir dir;
  const QString binary = dir.filePath(QStringLiteral("image.gvs"));
  QFile f(binary);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  f.close();
  ImportResult r = importSettingsFile(binary);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(QStringLiteral("image.gvs")));
  EXPECT_TRUE(r.error.contains(QStringLiteral("not a settings file"))) << r.error.toStdString();
  EXPECT_FALSE(r.readAsWindows1252); // no word about a code page for what is no text
  // Bytes with zeros among them are not taken for UTF-16 text unless they
  // spell a settings file's header; text that is UTF-16 but no settings file
  // is not one either.
  for (const QByteArray &bytes : {QByteArray("P\0\xff\x13\x9c\0\0\x01", 8), QByteArray("\0\x07\x10\0", 4),
                                  QByteArray("\xff\xfeH\0i\0", 6), QByteArray(1, '\0')}) {
    r = importSettingsBytes(bytes, QStringLiteral("random.bin"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("not a settings file"))) << r.error.toStdString();
    EXPECT_FALSE(r.error.contains(QStringLiteral("UTF-16"))) << r.error.toStdString();
  }

  r = importSettingsFile(dir.filePath(QStringLiteral("missing.gvs")));
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(QStringLiteral("does not exist")));
  r = importSettingsFile(dir.path());
  EXPECT_FALSE(r.ok);
}

// Importing into a damaged store imports nothing and says the store in that
// folder is damaged (not that a key could not be created); the store's file
// is left as it was. The command-line tool says the same.
TEST_F(ImportTest, ADamagedStoreIsSaidAndLeftAsItIs) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good.gvs"));
  QFile g(good);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\r\n\"Other\"=\"OTHER\"\r\n");
  g.close();
  for (const StoreDamage damage : kStoreDamages) {
    SCOPED_TRACE(describe(damage));
    TempRegistry damaged;
    const DamagedStore store(damage);
    const ImportResult r = importSettingsFile(good);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("the settings store in %1 is damaged")
                                     .arg(QDir::toNativeSeparators(damaged.path()))))
        << r.error.toStdString();
    EXPECT_TRUE(r.error.endsWith(QStringLiteral("Nothing was imported."))) << r.error.toStdString();
    reg::resetConnections();
    EXPECT_EQ(store.now(), store.bytes());

    QProcess p;
    p.start(QStringLiteral(TOVU_BIN_DIR "/tovu-regedit"), {QStringLiteral("/s"), good});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("is damaged"));
    EXPECT_EQ(store.now(), store.bytes());
  }
  // A store whose folder does not exist yet is an empty one.
  TempRegistry fresh;
  ASSERT_TRUE(QDir(fresh.path()).removeRecursively());
  EXPECT_TRUE(importSettingsFile(good).ok);
}

namespace {

QByteArray bytesOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setMode(const QString &path, int mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

// A good settings file in `folder`, which lists one Product.
QString goodFileIn(const QString &folder) {
  const QString good = folder + QStringLiteral("/good.gvs");
  QFile g(good);
  EXPECT_TRUE(g.open(QIODevice::WriteOnly));
  g.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\r\n\"New\"=\"NEW\"\r\n");
  return good;
}

} // namespace

// What keeps this user from a store is said as what it is, never as damage:
// a store file this user cannot read, a store folder this user cannot write,
// a store file that is read-only for this user (on import: not "the key could
// not be created"), and a database of another program in the store's place.
// Nothing is written into any of them. A folder whose name holds %1 and %2
// is named as it is.
TEST(StoreMessages, NameTheTrueCauseAsAnOrdinaryUser) {
  if (rerunAsOrdinaryUser())
    return;
  QTemporaryDir dir;
  const QString good = goodFileIn(dir.path());
  const struct {
    const char *what;
    std::function<void(const QString &folder, const QString &file)> make, undo;
    const char *problem;  // what storeProblem() says (reading), or nullptr when reading is fine
    Status status;
    const char *onImport; // what the import says
  } cases[] = {
      {"a store file this user cannot read", [](const QString &, const QString &file) { setMode(file, 0); },
       [](const QString &, const QString &file) { setMode(file, 0644); }, "cannot be read by this user",
       Status::AccessDenied, "cannot be read by this user"},
      {"a store folder this user cannot write", [](const QString &folder, const QString &) { setMode(folder, 0555); },
       [](const QString &folder, const QString &) { setMode(folder, 0755); }, "cannot be written by this user",
       Status::AccessDenied, "cannot be written by this user"},
      {"a read-only store file", [](const QString &, const QString &file) { setMode(file, 0444); },
       [](const QString &, const QString &file) { setMode(file, 0644); }, nullptr, Status::Ok,
       "cannot be written by this user: its file"},
      {"a database of another program",
       [](const QString &, const QString &file) {
         ASSERT_TRUE(QFile::remove(file));
         sqlite3 *db = nullptr;
         ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('mine');", nullptr,
                                nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
       },
       {}, "holds a database of another program", Status::Failed, "holds a database of another program"},
      {"a database of another program with only a table named like one of ours",
       [](const QString &, const QString &file) {
         ASSERT_TRUE(QFile::remove(file));
         sqlite3 *db = nullptr;
         ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE keys(id INTEGER, secret TEXT); INSERT INTO keys VALUES(1, 'mine');",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(db);
       },
       {}, "holds a database of another program", Status::Failed, "holds a database of another program"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = dir.filePath(QStringLiteral("st%1o%2re"));
    ASSERT_TRUE(QDir().mkpath(folder));
    qputenv("TOVU_REGISTRY", QFile::encodeName(folder));
    resetConnections();
    {
      Key k;
      ASSERT_EQ(createKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Products"), k), Status::Ok);
      ASSERT_EQ(setValue(k, QStringLiteral("Old"), TypeSz, QByteArray("OLD\0", 4)), Status::Ok);
    }
    resetConnections();
    const QString file = folder + QStringLiteral("/machine.db");
    c.make(folder, file);
    const QByteArray before = bytesOf(file);

    Status status = Status::Ok;
    const QString problem = storeProblem(Root::LocalMachine, &status);
    if (c.problem) {
      EXPECT_TRUE(problem.contains(QLatin1String(c.problem))) << problem.toStdString();
      EXPECT_TRUE(problem.contains(QStringLiteral("The settings store in ") + folder)) << problem.toStdString();
    }
    EXPECT_FALSE(problem.contains(QStringLiteral("damaged"))) << problem.toStdString();
    EXPECT_EQ(status, c.status);

    const ImportResult r = importSettingsFile(good);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 0) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QLatin1String(c.onImport))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(folder)) << r.error.toStdString();
    resetConnections();
    EXPECT_EQ(bytesOf(file), before);
    if (c.undo)
      c.undo(folder, file);
    qunsetenv("TOVU_REGISTRY");
    resetConnections();
    QDir(folder).removeRecursively();
  }
}


// A good store on a disk with no room left is said to be on a full disk,
// never damaged, whether the disk was full when the store was opened or
// fills during an import; nothing is written, and once there is room the
// import goes through.
TEST(StoreMessages, AFullDiskIsSaidAsFullAndTheStoreKeepsItsBytes) {
  TempRegistry store;
  const QString good = goodFileIn(store.path());
  ASSERT_TRUE(importSettingsBytes("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\n\"Old\"=\"OLD\"\n").ok);
  resetConnections();
  const QString file = store.path() + QStringLiteral("/machine.db");
  const QByteArray before = bytesOf(file);
  const QString full = QStringLiteral("the disk that holds it is full");
  {
    const FullDisk disk;
    Status status = Status::Ok;
    const QString problem = storeProblem(Root::LocalMachine, &status);
    EXPECT_TRUE(problem.contains(full)) << problem.toStdString();
    EXPECT_FALSE(problem.contains(QStringLiteral("damaged"))) << problem.toStdString();
    EXPECT_EQ(status, Status::DiskFull);
    EXPECT_EQ(checkStore(Root::LocalMachine), Status::DiskFull);
    const ImportResult r = importSettingsFile(good);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(full)) << r.error.toStdString();
  }
  EXPECT_EQ(bytesOf(file), before);
  {
    FullDisk disk(false);
    ASSERT_EQ(storeProblem(Root::LocalMachine), QString());
    disk.setFull(true);
    ImportResult r = importSettingsFile(good);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 0);
    EXPECT_TRUE(r.error.contains(full)) << r.error.toStdString();
    disk.setFull(false);
    r = importSettingsFile(good);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
  }
}

// What was found in one root's store never describes the other's: a
// damaged machine-wide store stays damaged after the per-user store was
// found to be another program's database.
TEST(StoreMessages, EachStoreIsDescribedByWhatWasFoundInIt) {
  TempRegistry folder;
  const DamagedStore machine(StoreDamage::GarbagePages);
  {
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder.path() + QStringLiteral("/user.db")).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(text TEXT);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  const QString damaged = QStringLiteral("is damaged");
  EXPECT_TRUE(storeProblem(Root::LocalMachine).contains(damaged)) << storeProblem(Root::LocalMachine).toStdString();
  const QString user = storeProblem(Root::CurrentUser);
  EXPECT_TRUE(user.contains(QStringLiteral("user.db holds a database of another program"))) << user.toStdString();
  const QString again = storeProblem(Root::LocalMachine);
  EXPECT_TRUE(again.contains(damaged)) << again.toStdString();
  EXPECT_FALSE(again.contains(QStringLiteral("another program"))) << again.toStdString();
}

// A store behind a folder this user may not enter is out of reach, which is
// said as such (not as damage, nor as a store not made yet); nothing is
// written.
TEST(StoreMessages, AStoreOutOfThisUsersReachIsSaidSo) {
  if (rerunAsOrdinaryUser())
    return;
  QTemporaryDir dir;
  const QString good = goodFileIn(dir.path());
  const QString gate = dir.filePath(QStringLiteral("gate"));
  const QString folder = gate + QStringLiteral("/registry");
  ASSERT_TRUE(QDir().mkpath(folder));
  qputenv("TOVU_REGISTRY", QFile::encodeName(folder));
  resetConnections();
  ASSERT_TRUE(importSettingsBytes("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\n\"Old\"=\"OLD\"\n").ok);
  resetConnections();
  setMode(gate, 0);
  Status status = Status::Ok;
  const QString problem = storeProblem(Root::LocalMachine, &status);
  EXPECT_TRUE(problem.contains(QStringLiteral("cannot be reached by this user"))) << problem.toStdString();
  EXPECT_EQ(status, Status::AccessDenied);
  EXPECT_EQ(checkStore(Root::CurrentUser), Status::AccessDenied);
  const ImportResult r = importSettingsFile(good);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(QStringLiteral("cannot be reached by this user"))) << r.error.toStdString();
  setMode(gate, 0755);
  resetConnections();
  Key k;
  QString name;
  ASSERT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Products"), k), Status::Ok);
  EXPECT_EQ(enumValue(k, 0, name), Status::Ok);
  EXPECT_EQ(name, QStringLiteral("Old"));
  EXPECT_EQ(enumValue(k, 1, name), Status::NoMoreItems);
  qunsetenv("TOVU_REGISTRY");
  resetConnections();
}

// A key or value name the store cannot take, holding %1 and %2, is named as
// it is.
TEST_F(ImportTest, NamesHoldingPercentNumbersAreSaidAsTheyAre) {
  const QByteArray longKey = "k%1%2" + QByteArray(300, 'k');
  const QByteArray longValue = "v%1%2" + QByteArray(kMaxValueNameLength, 'v');
  for (const QByteArray &line : {"[HKEY_LOCAL_MACHINE\\Software\\Tovu\\" + longKey + "]",
                                 "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\K]\n\"" + longValue + "\"=\"1\""}) {
    const ImportResult r = importSettingsBytes("REGEDIT4\n" + line + "\n");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("%1%2"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("characters long; at most"))) << r.error.toStdString();
  }
}

TEST_F(ImportTest, CommandLineTool) {
  QTemporaryDir dir;
  const QString good = dir.filePath(QStringLiteral("good.gvs"));
  const QString bad = dir.filePath(QStringLiteral("bad.gvs"));
  QFile g(good), b(bad);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
  g.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Registration]\r\n\"Path\"=\"/opt/docs\"\r\n");
  b.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Registration]\r\n\"Path\"=/opt\r\n");
  g.close();
  b.close();
  const QString ansi = dir.filePath(QStringLiteral("ansi.gvs"));
  QFile a(ansi);
  ASSERT_TRUE(a.open(QIODevice::WriteOnly));
  a.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Registration]\r\n\"Owner\"=\"M\xfcller\"\r\n");
  a.close();

  const QString tool = QStringLiteral(TOVU_BIN_DIR "/tovu-regedit");
  auto run = [&](const QStringList &args, QByteArray *err = nullptr, QByteArray *out = nullptr) {
    QProcess p;
    p.start(tool, args);
    EXPECT_TRUE(p.waitForFinished(30000));
    if (err)
      *err = p.readAllStandardError();
    if (out)
      *out = p.readAllStandardOutput();
    return p.exitCode();
  };
  QByteArray err, out;
  EXPECT_EQ(run({QStringLiteral("/s"), good}, &err, &out), 0);
  EXPECT_EQ(out + err, QByteArray()); // a UTF-8 file loads without a word
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\Registration"), QStringLiteral("Path")), sz("/opt/docs"));
  EXPECT_EQ(run({QStringLiteral("/s"), bad}, &err), 1);
  EXPECT_TRUE(err.contains("bad.gvs")) << err.toStdString();
  EXPECT_TRUE(err.contains("line 4")) << err.toStdString();
  EXPECT_EQ(run({good}), 2);

  // A file that is not UTF-8 still loads, and the tool says how it read it.
  EXPECT_EQ(run({QStringLiteral("/s"), ansi}, &err, &out), 0);
  EXPECT_TRUE(out.contains("ansi.gvs") && out.contains("read as Windows-1252")) << out.toStdString();
  EXPECT_TRUE(out.contains("line 4")) << out.toStdString();
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\Registration"), QStringLiteral("Owner")), QByteArray("M\xc3\xbcller\0", 8));
}



// The registry editor's files of today (version 5.00) and of old (REGEDIT4),
// each in UTF-16LE with and without a byte-order mark and in UTF-8 with and
// without one, with CR LF or LF line ends, load the same: comments skipped,
// a key name holding "]", wrapped expandable texts and multi-strings (their
// text UTF-16LE bytes in the form of 5.00, the file's own text in REGEDIT4)
// kept with their types, and both kinds of deletion applied, of what exists
// and of what does not.
TEST_F(ImportTest, BothFormsInEveryEncodingLoadTheSame) {
  const QString templatePath = QStringLiteral("%HOME%\\Vorlagen\\Café manual template — long enough to wrap.dot");
  const QString chapters = QString::fromUtf8(QByteArray("one\0two \xe2\x98\x83\0\0", 14));
  const QString keyOptions = QStringLiteral("Software\\Tovu\\Coffee]Tea\\Options");
  const struct {
    const char *header;
    bool utf16Data; // hex(2): and hex(7): hold UTF-16LE bytes
  } forms[] = {{"Windows Registry Editor Version 5.00", true}, {"REGEDIT4", false}};
  for (const auto &form : forms)
    for (const Encoding encoding : {Encoding::Utf16WithMark, Encoding::Utf16, Encoding::Utf8, Encoding::Utf8WithMark})
      for (const char *lineEnd : {"\r\n", "\n"}) {
        SCOPED_TRACE(std::string(form.header) + ", encoding " + std::to_string(int(encoding)) +
                     (qstrlen(lineEnd) == 2 ? ", CR LF" : ", LF"));
        TempRegistry fresh;
        ASSERT_TRUE(importSettingsBytes("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\n\"Gone\"=\"G\"\n"
                                        "\"Kept\"=\"K\"\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Old\\Below\\Deeper]\n"
                                        "\"v\"=\"1\"\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Old]\n\"w\"=\"2\"\n")
                        .ok);
        const auto data = [&](const QString &text) {
          return form.utf16Data ? utf16Bytes(text) : text.toUtf8();
        };
        const QByteArray body =
            QByteArray(form.header) + "\n; exported for the handbook\n\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\n"
            "\"Coffee]Tea Manual\"=\"Coffee]Tea\"\n\"Gone\"=-\n\"Never there\"=-\n\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Coffee]Tea\\Options]\n  ; an indented comment\n" +
            wrappedHexLine("\"TemplatePath\"=hex(2):", data(templatePath + QChar(0)), "\n") +
            wrappedHexLine("\"Chapters\"=hex(7):", data(chapters), "\n") +
            "\"Count\"=dword:0000002a\n\"Title\"=\"Caf\xc3\xa9 \\\"quoted\\\" \\\\ path\"\n@=\"default\"\n@=-\n\n"
            "[-HKEY_LOCAL_MACHINE\\Software\\Tovu\\Old]\n[-HKEY_LOCAL_MACHINE\\Software\\Tovu\\Not There\\At All]\n";
        ASSERT_GE(body.count("\\\n  "), 2) << "the long values are wrapped";
        QString text = QString::fromUtf8(body);
        text.replace(QLatin1Char('\n'), QLatin1String(lineEnd));
        const ImportResult r = importSettingsBytes(encoded(text, encoding));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.deletions, 5);
        EXPECT_FALSE(r.readAsWindows1252);

        EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\Products")), (QStringList{"Kept", "Coffee]Tea Manual"}));
        EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\Products"), QStringLiteral("Coffee]Tea Manual")), sz("Coffee]Tea"));
        EXPECT_EQ(valueNames(keyOptions), (QStringList{"TemplatePath", "Chapters", "Count", "Title"}));
        uint32_t type = 0;
        EXPECT_EQ(value(keyOptions, QStringLiteral("TemplatePath"), &type), templatePath.toUtf8() + '\0');
        EXPECT_EQ(type, uint32_t(TypeExpandSz));
        EXPECT_EQ(value(keyOptions, QStringLiteral("Chapters"), &type), chapters.toUtf8());
        EXPECT_EQ(type, uint32_t(TypeMultiSz));
        EXPECT_EQ(value(keyOptions, QStringLiteral("Count"), &type), QByteArray("\x2a\0\0\0", 4));
        EXPECT_EQ(value(keyOptions, QStringLiteral("Title")), sz("Caf\xc3\xa9 \"quoted\" \\ path"));
        Key gone;
        EXPECT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Old"), gone), Status::NotFound);
        EXPECT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Old\\Below\\Deeper"), gone), Status::NotFound);
        EXPECT_EQ(openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\Not There"), gone), Status::NotFound);
      }
}

// A CR alone ends its line, as the registry editor reads it, wherever it
// stands: a comment that ends in one takes nothing of the next line along,
// so every value lands in the key above it, in both forms and every
// encoding; a file whose lines all end so loads as well.
TEST_F(ImportTest, ACrAloneEndsItsLineWhereverItStands) {
  const struct {
    const char *what;
    const char *headerEnd;
    const char *body;
  } cases[] = {
      {"a comment ending in CR alone before a value", "\r\n",
       "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\A]\r\n\"a\"=\"1\"\r\n; note\r\"lost\"=\"2\"\r\n"
       "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\B]\r\n\"v\"=\"3\"\r\n"},
      {"a comment ending in CR alone before a key header", "\r\n",
       "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\A]\r\n\"a\"=\"1\"\r\n\"lost\"=\"2\"\r\n"
       "; settings of B\r[HKEY_LOCAL_MACHINE\\Software\\Tovu\\B]\r\n\"v\"=\"3\"\r\n"},
      {"a comment ending in CR alone before the first key header", "\r\n",
       "; settings of A\r[HKEY_LOCAL_MACHINE\\Software\\Tovu\\A]\r\n\"a\"=\"1\"\r\n\"lost\"=\"2\"\r\n"
       "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\B]\r\n\"v\"=\"3\"\r\n"},
      {"an empty line ending in CR alone", "\r\n",
       "\r[HKEY_LOCAL_MACHINE\\Software\\Tovu\\A]\r\n\"a\"=\"1\"\r\n\"lost\"=\"2\"\r\n\r"
       "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\B]\r\n\"v\"=\"3\"\r\n"},
      {"every line ending in CR alone, the header's after a blank", " \r",
       "\r[HKEY_LOCAL_MACHINE\\Software\\Tovu\\A]\r\"a\"=\"1\"\r; note\r\"lost\"=\"2\"\r\r"
       "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\B]\r\"v\"=\"3\"\r"},
  };
  for (const auto &c : cases)
    for (const char *header : {"REGEDIT4", "Windows Registry Editor Version 5.00"})
      for (const Encoding encoding : {Encoding::Utf16WithMark, Encoding::Utf16, Encoding::Utf8, Encoding::Utf8WithMark}) {
        SCOPED_TRACE(std::string(c.what) + ", " + header + ", encoding " + std::to_string(int(encoding)));
        TempRegistry fresh;
        const QString text = QString::fromLatin1(header) + QLatin1String(c.headerEnd) + QLatin1String(c.body);
        const ImportResult r = importSettingsBytes(encoded(text, encoding));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\A")), (QStringList{"a", "lost"}));
        EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\A"), QStringLiteral("lost")), sz("2"));
        EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\B")), QStringList{"v"});
        EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\B"), QStringLiteral("v")), sz("3"));
      }
}

// A file marked as UTF-8 (with its byte-order mark) is read as UTF-8 only: a
// byte in it that is not UTF-8 refuses it, naming the line, the column and
// the byte, where the same file without the mark is read as Windows-1252 and
// said to be, naming the line of that byte. Every well-formed character, up
// to U+10FFFF, is UTF-8 in either.
TEST_F(ImportTest, AFileMarkedAsUtf8IsUtf8) {
  ASSERT_TRUE(importSettingsBytes("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Before]\n\"v\"=\"1\"\n").ok);
  const QByteArray mark = "\xEF\xBB\xBF";
  const QByteArray head = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\K]\r\n";
  const struct {
    const char *what;
    QByteArray data; // in "n"="...", from column 6 on
    int column;
    const char *byte;
  } notUtf8[] = {
      {"a Windows-1252 letter", "Caf\xe9", 9, "E9"},
      {"a stray continuation byte", "x\x80y", 7, "80"},
      {"a character cut short", "\xe2\x82y", 6, "E2"},
      {"too long a form", "\xc0\xaf", 6, "C0"},
      {"too long a three-byte form", "\xe0\x80\xaf", 6, "E0"},
      {"too long a four-byte form", "\xf0\x80\x80\xaf", 6, "F0"},
      {"the lead byte F5", "\xf5\x80\x80\x80", 6, "F5"},
      {"the lead byte F7", "\xf7\xbf\xbf\xbf", 6, "F7"},
      {"half a UTF-16 character pair", "\xed\xa0\x80", 6, "ED"},
      {"a code beyond U+10FFFF", "ok \xf4\x90\x80\x80", 9, "F4"},
  };
  for (const auto &c : notUtf8) {
    SCOPED_TRACE(c.what);
    const QByteArray file = head + "\"n\"=\"" + c.data + "\"\r\n";
    ImportResult r = importSettingsBytes(mark + file, QStringLiteral("marked.gvs"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 4) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("line 4: the byte %1 at column %2 is not UTF-8, but the file is marked")
                                     .arg(QLatin1String(c.byte))
                                     .arg(c.column)))
        << r.error.toStdString();
    EXPECT_FALSE(r.readAsWindows1252);

    r = importSettingsBytes(file, QStringLiteral("plain.gvs"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.readAsWindows1252);
    EXPECT_EQ(r.notice, QStringLiteral("plain.gvs is not UTF-8 text (the first byte that is not UTF-8 stands in "
                                       "line 4); it was read as Windows-1252 (ANSI)."));
  }
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\Before")), QStringList{"v"});

  // No settings file, marked or not.
  for (const QByteArray &bytes : {mark + "\xe9\x01\x02", mark + "REGEDIT4\xe9\r\n", mark + "REGEDIT5\r\n\xe9"}) {
    const ImportResult r = importSettingsBytes(bytes);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 0);
    EXPECT_TRUE(r.error.contains(QStringLiteral("not a settings file"))) << r.error.toStdString();
  }

  const QByteArray wellFormed = "\xc3\xa9 \xe2\x82\xac \xef\xbf\xbf \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf";
  for (const QByteArray &m : {mark, QByteArray()}) {
    const ImportResult r = importSettingsBytes(m + head + "\"n\"=\"" + wellFormed + "\"\r\n");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.readAsWindows1252);
    EXPECT_TRUE(r.notice.isEmpty());
    EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\K"), QStringLiteral("n")), wellFormed + '\0');
  }
}

// A key path in a message is cut as a long name is, however long the path:
// the message stays a sentence. A path of ordinary length shows whole.
TEST_F(ImportTest, LongKeyPathsAreCutInMessages) {
  const QByteArray ordinary = "HKEY_LOCAL_MACHINE\\Software\\Tovu\\Toolkit\\Operator Handbook\\Dependencies\\\\IndexTable";
  const ImportResult whole = importSettingsBytes("REGEDIT4\n[" + ordinary + "]\n");
  EXPECT_FALSE(whole.ok);
  EXPECT_TRUE(whole.error.contains(QStringLiteral("the key \"%1\" has an empty name").arg(QString::fromLatin1(ordinary))))
      << whole.error.toStdString();

  const QByteArray longName(10000, 'k');
  for (const QByteArray &header : {"[HKEY_LOCAL_MACHINE\\Software\\Other\\" + longName + "]",
                                   "[-HKEY_LOCAL_MACHINE\\Software\\Other\\" + longName + "]",
                                   "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\\\" + longName + "]"}) {
    const ImportResult r = importSettingsBytes("REGEDIT4\n" + header + "\n", QStringLiteral("long.gvs"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 2);
    EXPECT_LT(r.error.size(), 300) << r.error.left(400).toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("kkk") + QChar(0x2026) + QLatin1Char('"')))
        << r.error.left(300).toStdString();
  }
}

// Deletions take effect in file order among the other lines, and only with
// the whole file: a file that fails after its deletions deletes nothing.
TEST_F(ImportTest, DeletionsTakeEffectInFileOrderAndOnlyWithTheWholeFile) {
  ASSERT_TRUE(importSettingsBytes("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\K]\n\"a\"=\"1\"\n\"b\"=\"2\"\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\T\\Sub]\n\"s\"=\"3\"\n")
                  .ok);
  const QByteArray deletions = "Windows Registry Editor Version 5.00\r\n\r\n"
                               "[-HKEY_LOCAL_MACHINE\\Software\\Tovu\\T]\r\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\T\\New]\r\n\"n\"=\"4\"\r\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\K]\r\n\"A\"=-\r\n\"b\"=-\r\n\"b\"=\"back\"\r\n"
                               "\"c\"=\"5\"\r\n\"c\"=-\r\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\X]\r\n[-hkey_local_machine\\software\\tovu\\x]\r\n";
  // The same file with a fault at its end changes nothing.
  ImportResult r = importSettingsBytes(deletions + "\"late\"=\"v\"\r\n", QStringLiteral("late.gvs"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.line, 14) << r.error.toStdString();
  EXPECT_TRUE(r.error.contains(QStringLiteral("below a key deletion"))) << r.error.toStdString();
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\K")), (QStringList{"a", "b"}));
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\T\\Sub")), QStringList{"s"});

  r = importSettingsBytes(deletions);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\K")), QStringList{"b"}); // deleted, then set anew
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\K"), QStringLiteral("b")), sz("back"));
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\T\\Sub")), QStringList{QStringLiteral("<no key>")});
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\T\\New")), QStringList{"n"});
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\X")), QStringList{QStringLiteral("<no key>")});

  // Nothing outside the tree is deleted.
  for (const QByteArray &line : {QByteArray("[-HKEY_LOCAL_MACHINE\\Software]"),
                                 QByteArray("[-HKEY_CURRENT_USER\\Software\\Tovu\\K]"),
                                 QByteArray("[-HKEY_LOCAL_MACHINE\\Software\\TovuOther]")}) {
    r = importSettingsBytes("REGEDIT4\n" + line + "\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 2);
    EXPECT_TRUE(r.error.contains(QStringLiteral("lies outside"))) << r.error.toStdString();
  }
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\K")), QStringList{"b"});
}

// Damaged files of either form are refused whole, each naming the line
// that holds the fault: in a wrapped value the line of the offending byte,
// not the value's last line.
TEST_F(ImportTest, DamagedFilesOfEitherFormAreRefusedWithTheLineOfTheirFault) {
  ASSERT_TRUE(importSettingsBytes("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Before]\n\"v\"=\"1\"\n").ok);
  const QByteArray v5 = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\New]\r\n";
  const QByteArray r4 = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\New]\r\n";
  const QString v5Text = QString::fromLatin1(v5);
  const struct {
    const char *what;
    QByteArray file;
    int line;
    const char *says;
  } cases[] = {
      {"a NUL in the second line of a wrapped expandable text (5.00)",
       v5 + "\"V\"=hex(2):41,00,42,00,\\\r\n  00,00,43,00,\\\r\n  00,00\r\n", 5, "holds a NUL at column 3, before its end (character 3)"},
      {"a NUL in the second line of a wrapped expandable text (REGEDIT4)",
       r4 + "\"V\"=hex(2):41,42,\\\r\n  43,00,44,\\\r\n  45,00\r\n", 5, "holds a NUL at column 6, before its end (character 4)"},
      {"a control character in a wrapped expandable text",
       v5 + "\"V\"=hex(2):41,00,\\\r\n  42,00,\\\r\n  0a,00,00,00\r\n", 6, "control character U+000A at column 3"},
      {"an odd number of bytes in an expandable text (5.00)", v5 + "\"V\"=hex(2):41,00,\\\r\n  42,00,00\r\n", 5,
       "odd number of bytes (5)"},
      {"an odd number of bytes in a multi-string (5.00)", v5 + "\"V\"=hex(7):41,00,00\r\n", 4, "odd number of bytes (3)"},
      {"half a character pair in an expandable text (5.00)", v5 + "\"V\"=hex(2):41,00,\\\r\n  00,d8,42,00,00,00\r\n", 5,
       "half of a UTF-16 character pair at column 3"},
      {"a value below a key deletion", v5 + "[-HKEY_LOCAL_MACHINE\\Software\\Tovu\\Before]\r\n\"v\"=\"2\"\r\n", 5,
       "below a key deletion"},
      {"a UTF-16 file cut in half a character", encoded(v5Text + QStringLiteral("\"a\"=\"1\"\r\n"), Encoding::Utf16WithMark).chopped(1),
       0, "half a character"},
      {"half a character pair in a UTF-16 file's quoted text",
       encoded(v5Text + QStringLiteral("\"a\"=\"x") + QChar(0xDC00) + QStringLiteral("\"\r\n"), Encoding::Utf16), 4,
       "half of a UTF-16 character pair at column 7"},
      {"a bad byte in a UTF-16 file", encoded(v5Text + QStringLiteral("\"a\"=hex:41,\\\r\n  4x\r\n"), Encoding::Utf16WithMark),
       5, "\"4x\" at column 3 is not a byte"},
      {"another version", "Windows Registry Editor Version 5.00 beta\r\n", 0, "not a settings file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const ImportResult r = importSettingsBytes(c.file, QStringLiteral("bad.gvs"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.line) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QLatin1String(c.says))) << r.error.toStdString();
  }
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\New")), QStringList{QStringLiteral("<no key>")});
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\Before"), QStringLiteral("v")), sz("1"));
}

// Thousands of damaged variants of good files of both forms, in every
// encoding and with either line end: bytes changed, put in, taken out or
// repeated, lines cut short and line ends cut to a CR alone. Each loads or
// is refused with a message naming the file; every refused one leaves the
// store's files byte for byte as they were.
TEST_F(ImportTest, RefusedDamagedFilesLeaveTheStoreAsItWas) {
  const QString body = QStringLiteral(
      "\n; exported for the handbook\n\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\n\"Caf\u00e9 Manual\"=\"Cafe\"\n"
      "\"Gone\"=-\n\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Cafe\\Options]\n  ; an indented comment\n"
      "%1%2\"Count\"=dword:0000002a\n"
      "\"Title\"=\"Caf\u00e9 \\\"quoted\\\" \\\\ path\"\n@=\"default\"\n\"Blob\"=hex:00,ff,10\n\n"
      "[-HKEY_LOCAL_MACHINE\\Software\\Tovu\\Old]\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Cafe\\Topics]\n"
      "\"One\"=\"/docs/one.doc\"\n");
  std::vector<QByteArray> goodFiles;
  for (const char *header : {"Windows Registry Editor Version 5.00", "REGEDIT4"})
    for (const Encoding encoding : {Encoding::Utf16WithMark, Encoding::Utf16, Encoding::Utf8, Encoding::Utf8WithMark})
      for (const char *lineEnd : {"\r\n", "\n"}) {
        // The texts of hex(2): and hex(7): are UTF-16LE in the form of 5.00.
        const auto data = [header](const QString &text) {
          return qstrcmp(header, "REGEDIT4") == 0 ? text.toUtf8() : utf16Bytes(text);
        };
        QString text = QLatin1String(header) +
                       body.arg(QString::fromLatin1(wrappedHexLine("\"TemplatePath\"=hex(2):",
                                                                   data(QStringLiteral("%HOME%/t.dot") + QChar(0)), "\n")),
                                QString::fromLatin1(wrappedHexLine("\"Chapters\"=hex(7):",
                                                                   data(QStringLiteral("a\u0000b\u0000\u0000")), "\n")));
        text.replace(QLatin1Char('\n'), QLatin1String(lineEnd));
        goodFiles.push_back(encoded(text, encoding));
      }
  for (const QByteArray &good : goodFiles) {
    const ImportResult r = importSettingsBytes(good);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
  }

  const auto storeFiles = [] {
    resetConnections();
    std::map<QString, QByteArray> files;
    const QDir folder(storeDirectory());
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
      QFile f(folder.filePath(name));
      EXPECT_TRUE(f.open(QIODevice::ReadOnly));
      files[name] = f.readAll();
    }
    return files;
  };
  const char telling[] = {'\r', '\n', '\0', '"', '\\', '[', ']', ';', '=', ',', '-', '@', ':', ' ',
                          '\t', '\xe9', '\xc3', '\xff', '\xfe', '\xef', '\xbb', '\xbf', '\x80', '\xd8'};
  QRandomGenerator random(20261218);
  const auto at = [&random](const QByteArray &bytes) { return qsizetype(random.bounded(int(bytes.size()) + 1)); };
  const auto damage = [&](QByteArray &bytes) {
    switch (random.bounded(6)) {
    case 0: // a byte changed
      if (!bytes.isEmpty())
        bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
      break;
    case 1: // a byte put in
      bytes.insert(at(bytes), telling[random.bounded(int(sizeof telling))]);
      break;
    case 2: // bytes taken out
      bytes.remove(at(bytes), 1 + random.bounded(8));
      break;
    case 3: // the file cut short
      bytes.truncate(at(bytes));
      break;
    case 4: { // a stretch repeated elsewhere
      const qsizetype from = at(bytes);
      bytes.insert(at(bytes), bytes.mid(from, 1 + random.bounded(64)));
      break;
    }
    case 5: { // a line end cut to a CR alone
      const qsizetype lf = bytes.indexOf('\n', at(bytes));
      if (lf < 0)
        break;
      if (lf > 0 && bytes[lf - 1] == '\r')
        bytes.remove(lf, 1);
      else
        bytes[lf] = '\r';
      break;
    }
    }
  };

  int refused = 0, loaded = 0;
  auto before = storeFiles();
  for (int variant = 0; variant < 3000; ++variant) {
    QByteArray bytes = goodFiles[size_t(variant) % goodFiles.size()];
    for (int n = 1 + random.bounded(3); n > 0; --n)
      damage(bytes);
    const ImportResult r = importSettingsBytes(bytes, QStringLiteral("damaged.gvs"));
    if (r.ok) {
      ++loaded;
      before = storeFiles();
      continue;
    }
    ++refused;
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("damaged.gvs: "))) << r.error.toStdString();
    EXPECT_GE(r.line, 0);
    ASSERT_TRUE(storeFiles() == before) << "variant " << variant << ": " << r.error.toStdString() << "\n"
                                        << bytes.toHex().toStdString();
  }
  std::printf("damaged variants: %d, refused %d, loaded %d\n", refused + loaded, refused, loaded);
  EXPECT_GT(refused, 0);
  EXPECT_GT(loaded, 0);
}

} // namespace
