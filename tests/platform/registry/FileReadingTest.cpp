// How a settings file is read is decided once, for the whole file: marked as
// UTF-8, UTF-8, or Windows-1252. Every value follows that decision, the texts
// written in hexadecimal (hex(2):, hex(7):) included, and the messages about
// a line count its columns in characters and say when lines end with a CR
// alone.
#include "platform/registry/Import.h"

#include <gtest/gtest.h>

#include "platform/registry/Registry.h"
#include "platform/registry/SettingsLine.h"
#include "tests/support/TempRegistry.h"

using namespace reg;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kMark = "\xEF\xBB\xBF";
const QByteArray kRegedit4 = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\K]\r\n";
const QByteArray kVersion5 = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\K]\r\n";

QByteArray storedValue(const QString &name) {
  Key k;
  uint32_t type = 0;
  QByteArray d;
  if (openKey(Root::LocalMachine, QStringLiteral("Software\\Tovu\\K"), k) != Status::Ok ||
      readValue(k, name, type, d) != Status::Ok)
    return QByteArray("<missing>");
  return d;
}

// Files of both forms, marked as UTF-8 or not, with texts written in
// hexadecimal that hold bytes beyond ASCII: each loads with every value read
// as the file is, or is refused at the byte that does not fit.
TEST(SettingsFileReading, EveryValueFollowsTheReadingOfItsFile) {
  const struct {
    const char *what;
    QByteArray file;
    int refusedAt; // the line named, 0 when the file loads
    QString said;  // a part of the error, or the notice of a file that loads
    std::map<QString, QByteArray> stored;
  } cases[] = {
      {"marked, REGEDIT4: an expandable text holding a byte that is not UTF-8", kMark + kRegedit4 +
       "\"n\"=hex(2):43,61,66,e9,00\r\n",
       4, "line 4: the byte E9 at column 21 is not UTF-8, but the file is marked as UTF-8", {}},
      {"marked, REGEDIT4: the same byte in a multi-string, on a wrapped line", kMark + kRegedit4 +
       "\"m\"=hex(7):61,00,\\\r\n  62,e9,00,00\r\n",
       5, "line 5: the byte E9 at column 6 is not UTF-8, but the file is marked", {}},
      {"marked, REGEDIT4: UTF-8 in hexadecimal", kMark + kRegedit4 + "\"n\"=hex(2):43,c3,a9,00\r\n\"q\"=\"C\xc3\xa9\"\r\n",
       0, QString(), {{"n", "C\xc3\xa9\0"_ba}, {"q", "C\xc3\xa9\0"_ba}}},
      {"marked, version 5.00: a quoted text holding a byte that is not UTF-8", kMark + kVersion5 +
       "\"n\"=hex(2):43,00,e9,00,00,00\r\n\"q\"=\"Caf\xe9\"\r\n",
       5, "line 5: the byte E9 at column 9 is not UTF-8, but the file is marked", {}},
      {"marked, version 5.00: its hexadecimal texts are UTF-16", kMark + kVersion5 +
       "\"n\"=hex(2):43,00,e9,00,00,00\r\n",
       0, QString(), {{"n", "C\xc3\xa9\0"_ba}}},
      {"Windows-1252, REGEDIT4: hexadecimal texts read as the quoted ones", kRegedit4 +
       "\"q\"=\"Caf\xe9\"\r\n\"n\"=hex(2):43,c3,a9,00\r\n\"m\"=hex(7):80,00,00\r\n",
       0, "line 4); it was read as Windows-1252",
       {{"q", "Caf\xc3\xa9\0"_ba}, {"n", "C\xc3\x83\xc2\xa9\0"_ba}, {"m", "\xe2\x82\xac\0\0"_ba}}},
      {"no mark, REGEDIT4: a hexadecimal text that is not UTF-8 makes the file Windows-1252", kRegedit4 +
       "\"q\"=\"C\xc3\xa9\"\r\n\"n\"=hex(2):43,61,66,e9,00\r\n",
       0, "line 5); it was read as Windows-1252",
       {{"q", "C\xc3\x83\xc2\xa9\0"_ba}, {"n", "Caf\xc3\xa9\0"_ba}}},
      {"no mark, REGEDIT4: UTF-8 throughout", kRegedit4 + "\"q\"=\"C\xc3\xa9\"\r\n\"n\"=hex(2):43,c3,a9,00\r\n",
       0, QString(), {{"q", "C\xc3\xa9\0"_ba}, {"n", "C\xc3\xa9\0"_ba}}},
      {"Windows-1252, version 5.00: its hexadecimal texts are UTF-16", kVersion5 +
       "\"q\"=\"Caf\xe9\"\r\n\"n\"=hex(2):43,00,e9,00,00,00\r\n",
       0, "line 4); it was read as Windows-1252", {{"q", "Caf\xc3\xa9\0"_ba}, {"n", "C\xc3\xa9\0"_ba}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TempRegistry store;
    const ImportResult r = importSettingsBytes(c.file, QStringLiteral("f.gvs"));
    if (c.refusedAt > 0) {
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.line, c.refusedAt) << r.error.toStdString();
      EXPECT_TRUE(r.error.contains(c.said)) << r.error.toStdString();
      EXPECT_EQ(storedValue(QStringLiteral("n")), "<missing>");
      continue;
    }
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.readAsWindows1252, !c.said.isEmpty());
    if (c.said.isEmpty())
      EXPECT_TRUE(r.notice.isEmpty()) << r.notice.toStdString();
    else
      EXPECT_TRUE(r.notice.contains(c.said)) << r.notice.toStdString();
    for (const auto &[name, data] : c.stored)
      EXPECT_EQ(storedValue(name), data) << name.toStdString();
  }
}

// Where a refusal names a column, characters are counted, one beyond U+FFFF
// as one; where the file's lines end with a CR alone anywhere (CR CR LF, as
// some editors save), the refusal says so, and only then.
TEST(SettingsFileReading, RefusalsCountCharactersAndNameLoneCrs) {
  const QByteArray emoji = "\xf0\x9f\x98\x80"; // U+1F600
  const struct {
    const char *what;
    QByteArray file;
    int line;
    QString said;
    bool loneCrHint;
  } cases[] = {
      {"marked: a character beyond U+FFFF before a byte that is not UTF-8", kMark + kRegedit4 +
       "\"n\"=\"" + emoji + " \xe9\"\r\n",
       4, "the byte E9 at column 8 is not UTF-8", false},
      {"marked, in hexadecimal after such a character in the name", kMark + kRegedit4 +
       "\"" + emoji + "\"=hex(2):43,e9,00\r\n",
       4, "the byte E9 at column 15 is not UTF-8", false},
      {"a control character after such a character", kRegedit4 + "\"n\"=\"" + emoji + emoji + "\x01\"\r\n",
       4, "U+0001 at column 8", false},
      {"text after the closing quote, after such a character", kRegedit4 + "\"" + emoji + "\"=\"a\"b\r\n",
       4, "after the closing quote, at column 8", false},
      {"CR CR LF line ends, a wrapped value", "REGEDIT4\r\r\n\r\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\K]\r\r\n"
       "\"n\"=hex:01,02,\\\r\r\n  03\r\r\n",
       8, "the bytes of line 7 go on in this line, but it is empty; lines of this file end with a CR alone (the "
          "first of them is line 1)", true},
      {"LF line ends, the same fault", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\K]\n\"n\"=hex:01,02,\\\n\n",
       5, "the bytes of line 4 go on in this line, but it is empty", false},
      {"CR LF line ends, the same fault", kRegedit4 + "\"n\"=hex:01,02,\\\r\n\r\n",
       5, "the bytes of line 4 go on in this line, but it is empty", false},
      {"LF line ends, a quoted text cut short", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\K]\n\"n\"=\"x\n",
       3, "no closing quote", false},
      {"CR LF line ends, a marked file's byte", kMark + kRegedit4 + "\"n\"=\"\xe9\"\r\n", 4, "column 6", false},
      {"a marked file's byte, a CR alone further on", kMark + kRegedit4 + "\"n\"=\"\xe9\"\r\n; note\r\"m\"=\"1\"\r\n",
       4, "column 6 is not UTF-8, but the file is marked as UTF-8 (it begins with UTF-8's byte-order mark); lines "
          "of this file end with a CR alone (the first of them is line 5)", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TempRegistry store;
    const ImportResult r = importSettingsBytes(c.file);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.line) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(c.said)) << r.error.toStdString();
    EXPECT_EQ(r.error.contains(QStringLiteral("CR alone")), c.loneCrHint) << r.error.toStdString();
  }
}

// A name in a message is cut after its 40th character, never before, and
// never in half a character beyond U+FFFF.
TEST(SettingsFileReading, ANameIsCutAfterItsFortiethCharacter) {
  const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
  const QString forty(40, QLatin1Char('n'));
  EXPECT_EQ(shortened(forty), forty);
  EXPECT_EQ(shortened(forty + QLatin1Char('x')), forty + QChar(0x2026));
  const QString fortyWithEmoji = QString(39, QLatin1Char('n')) + emoji;
  EXPECT_EQ(shortened(fortyWithEmoji), fortyWithEmoji);
  EXPECT_EQ(shortened(fortyWithEmoji + QStringLiteral("tail")), fortyWithEmoji + QChar(0x2026));
  EXPECT_EQ(shortened(QString(20, QLatin1Char('n')), 20), QString(20, QLatin1Char('n')));
}

} // namespace
