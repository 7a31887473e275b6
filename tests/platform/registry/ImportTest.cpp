#include "platform/registry/Import.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/registry/Registry.h"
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
  EXPECT_EQ(r.values, 9);

  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\Products")), (QStringList{"Demo Manual", "Second", "Third"}));
  EXPECT_EQ(valueNames(QStringLiteral("Software\\Tovu\\Demo\\Options")),
            (QStringList{"TOCPath", "Quoted", "Empty", "Env", "", "Count"}));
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
  ASSERT_TRUE(importSettingsBytes(file).ok);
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
  } cases[] = {
      {"", 0, "REGEDIT4"},
      {"Windows Registry Editor Version 5.00\n" + good, 1, "REGEDIT4"},
      {"\nREGEDIT4\n" + good, 1, "REGEDIT4"},
      {"REGEDIT4\n\"a\"=\"1\"\n" + good, 2, "before the first key"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\Other]\n", 4, "outside"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\TovuX]\n", 4, "outside"},
      {"REGEDIT4\n" + good + "[HKEY_CURRENT_USER\\Software\\Tovu]\n", 4, "outside"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\\\Products]\n", 4, "empty name"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products\\]\n", 4, "empty name"},
      {"REGEDIT4\n" + good + "[-HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products]\n", 4, "deleting"},
      {"REGEDIT4\n" + good + "[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Products\n", 4, "]"},
      {"REGEDIT4\n" + good + "\"b\"=hex:01,02\n", 4, "string and dword"},
      {"REGEDIT4\n" + good + "\"b\"=dword:123456789\n", 4, "hexadecimal"},
      {"REGEDIT4\n" + good + "\"b\"=dword:xyz\n", 4, "hexadecimal"},
      {"REGEDIT4\n" + good + "\"b\"=-\n", 4, "string and dword"},
      {"REGEDIT4\n" + good + "\"b\"=\"unterminated\n", 4, "closing quote"},
      {"REGEDIT4\n" + good + "\"b\"=\"C:\\Docs\"\n", 4, "escape"},
      {"REGEDIT4\n" + good + "\"b\"=\"x\"y\n", 4, "after the closing quote"},
      {"REGEDIT4\n" + good + "\"b\" = \"x\"\n", 4, "="},
      {"REGEDIT4\n" + good + "; a comment\n", 4, "neither"},
      {"REGEDIT4\n" + good + "\"b\"=\"x\\\"\n", 4, "closing quote"},
      {QByteArray("REGEDIT4\n") + good + QByteArray("\"b\"=\"x\0y\"\n", 10), 4, "NUL"},
  };
  for (const auto &c : cases) {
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

  r = importSettingsFile(dir.filePath(QStringLiteral("missing.gvs")));
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(QStringLiteral("does not exist")));
  r = importSettingsFile(dir.path());
  EXPECT_FALSE(r.ok);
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

  const QString tool = QStringLiteral(TOVU_BIN_DIR "/tovu-regedit");
  auto run = [&](const QStringList &args, QByteArray *err = nullptr) {
    QProcess p;
    p.start(tool, args);
    EXPECT_TRUE(p.waitForFinished(30000));
    if (err)
      *err = p.readAllStandardError();
    return p.exitCode();
  };
  QByteArray err;
  EXPECT_EQ(run({QStringLiteral("/s"), good}), 0);
  EXPECT_EQ(value(QStringLiteral("Software\\Tovu\\Registration"), QStringLiteral("Path")), sz("/opt/docs"));
  EXPECT_EQ(run({QStringLiteral("/s"), bad}, &err), 1);
  EXPECT_TRUE(err.contains("bad.gvs")) << err.toStdString();
  EXPECT_TRUE(err.contains("line 4")) << err.toStdString();
  EXPECT_EQ(run({good}), 2);
}

} // namespace
