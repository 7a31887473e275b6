#include "common/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/registry/Import.h"
#include "settings/Settings.h"
#include "tests/support/TempRegistry.h"

TEST(RegSlashes, DoublesEveryBackslash) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"", ""},
      {"no slashes", "no slashes"},
      {"C:\\Docs\\a.doc", "C:\\\\Docs\\\\a.doc"},
      {"\\\\server\\share\\a.doc", "\\\\\\\\server\\\\share\\\\a.doc"},
      {"C:\\Docs\\", "C:\\\\Docs\\\\"},
      {"\\Docs", "\\\\Docs"},
      {"C:\\Docs\\\\a.doc", "C:\\\\Docs\\\\\\\\a.doc"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(regslashes(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SettingsFileWriter, EscapesNamesAndDataAndEndsLinesWithCrLf) {
  SettingsFileWriter w;
  w.keyHeader(QStringLiteral("Demo\\Options"));
  w.valueLine(QStringLiteral("Say \"hi\""), QStringLiteral("C:\\a\\\"b\""));
  w.valueLine(QStringLiteral("Empty"), QString());
  w.emptyLine();
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.bytes(), QByteArray("REGEDIT4\r\n"
                                  "\r\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Demo\\Options]\r\n"
                                  "\"Say \\\"hi\\\"\"=\"C:\\\\a\\\\\\\"b\\\"\"\r\n"
                                  "\"Empty\"=\"\"\r\n"
                                  "\r\n"));
}

TEST(SettingsFileWriter, WriteThenImportKeepsEverything) {
  TempRegistry store;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("round.gvs"));

  const QList<QPair<QString, QString>> values = {
      {QStringLiteral("Zeta"), QStringLiteral("\\\\server\\share\\a.doc")},
      {QStringLiteral("Quote \"q\""), QStringLiteral("a \\\" b")},
      {QStringLiteral("Empty"), QString()},
      {QStringLiteral("Alpha"), QStringLiteral("%TEMP%\\x.doc")},
      {QStringLiteral("Ünïcode €"), QStringLiteral("Grüße")},
      {QStringLiteral("Trailing\\"), QStringLiteral("C:\\Docs\\")},
  };
  SettingsFileWriter w;
  w.keyHeader(QStringLiteral("Round\\Trip"));
  for (const auto &v : values)
    w.valueLine(v.first, v.second);
  w.emptyLine();
  w.keyHeader(QStringLiteral("Round\\Empty Key"));
  ASSERT_TRUE(w.save(file).ok);

  const reg::ImportResult r = reg::importSettingsFile(file);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  EXPECT_EQ(GetAllMachineSettings(QStringLiteral("Tovu"), QStringLiteral("Round\\Trip")), values);

  // The key without values exists, empty; the expandable-looking text stays plain.
  reg::Key k;
  EXPECT_EQ(reg::openKey(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\Round\\Empty Key"), k),
            reg::Status::Ok);
  ASSERT_EQ(reg::openKey(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\Round\\Trip"), k), reg::Status::Ok);
  uint32_t type = 0;
  QByteArray data;
  ASSERT_EQ(reg::readValue(k, QStringLiteral("Alpha"), type, data), reg::Status::Ok);
  EXPECT_EQ(type, uint32_t(reg::TypeSz));
}

TEST(SettingsFileWriter, UnrepresentableTextIsAnErrorAndWritesNothing) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("old.gvs"));
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old backup");
  }
  for (const QString &bad : {QStringLiteral("a\r\nb"), QStringLiteral("line\n"), QStringLiteral("nul") + QChar(0)}) {
    SettingsFileWriter name, data;
    name.keyHeader(QStringLiteral("K"));
    name.valueLine(bad, QStringLiteral("x"));
    data.keyHeader(QStringLiteral("K"));
    data.valueLine(QStringLiteral("x"), bad);
    for (const SettingsFileWriter *w : {&name, &data}) {
      EXPECT_FALSE(w->ok());
      const WriteResult r = w->save(file);
      EXPECT_FALSE(r.ok);
      EXPECT_TRUE(r.error.contains(QStringLiteral("old.gvs"))) << r.error.toStdString();
    }
  }
  QFile old(file);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("old backup"));
}

TEST(SettingsFileWriter, ReplacesWholeFilesAndKeepsThemOnFailure) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("backup.gvs"));
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(10000, 'x'));
  }
  QFile::setPermissions(file, QFileDevice::ReadOwner); // read-only: still replaced whole
  SettingsFileWriter w;
  w.keyHeader(QStringLiteral("Products"));
  ASSERT_TRUE(w.save(file).ok);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), w.bytes());

  // A folder that does not exist: an error naming the file, nothing written.
  const WriteResult missing = w.save(dir.filePath(QStringLiteral("no/such/folder/x.gvs")));
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.error.contains(QStringLiteral("x.gvs")));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no"))));
  // A folder's name is no file name.
  EXPECT_FALSE(w.save(dir.path()).ok);
  // No temporary files are left behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("backup.gvs")});
}
