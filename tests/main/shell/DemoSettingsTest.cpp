// The demo installation's settings, as `make run` loads them.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/ProductLists.h"
#include "main/shell/ProductLoader.h"
#include "platform/registry/Import.h"
#include "settings/Settings.h"
#include "tests/support/HomeAs.h"
#include "tests/support/TempRegistry.h"

// The demo's manuals go to the Documents folder of whoever runs Tovu, not of
// whoever built it, from one installation of its settings.
TEST(DemoSettings, ManualsGoToTheRunningUsersDocuments) {
  const QString demo = QStringLiteral(TOVU_BIN_DIR "/../demo/demo.gvs");
  ASSERT_TRUE(QFile::exists(demo)) << "the demo settings are made by the build";
  TempRegistry store;
  const reg::ImportResult imported = reg::importSettingsFile(demo);
  ASSERT_TRUE(imported.ok) << imported.error.toStdString();

  for (const char *home : {"/home/first", "/srv/users/second user"}) {
    SCOPED_TRACE(home);
    const HomeAs user(home);
    const ProductLists lists = ReadProductLists();
    const QString documents = QString::fromUtf8(home) + QStringLiteral("/Documents/");
    EXPECT_EQ(loader::readProduct(lists, 0).outputDocument,
              documents + QStringLiteral("Brewmaster 3000 Operator Manual.doc"));
    EXPECT_EQ(loader::readProduct(lists, 1).outputDocument, documents + QStringLiteral("Brewmaster Quick Start Card.doc"));
  }
}

namespace {

// Runs `make run`'s script on a build folder, for a program that is not
// there, so it only installs the demo settings.
QString runScript(const QString &build, const QString &home) {
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home);
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  run.start(QStringLiteral("bash"), {QStringLiteral(TOVU_SOURCE_DIR "/scripts/run"), build, QStringLiteral("NoSuchProgram")});
  EXPECT_TRUE(run.waitForFinished(60000));
  EXPECT_EQ(run.exitCode(), 0);
  return QString::fromLocal8Bit(run.readAll());
}

void writeDemo(const QString &file, const char *topic) {
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Demo\\Topics]\r\n\"Welcome\"=\"") + topic +
          "\"\r\n");
}

} // namespace

// A second start keeps what the Toolkit changed in the demo Product: the demo
// settings are loaded into a new store, and again only when they change.
TEST(DemoSettings, StartingAgainKeepsChangesMadeSince) {
  TempRegistry store;
  QTemporaryDir build, home;
  ASSERT_TRUE(QDir(build.path()).mkpath(QStringLiteral("bin")) && QDir(build.path()).mkpath(QStringLiteral("demo")));
  ASSERT_TRUE(QFile::link(QStringLiteral(TOVU_BIN_DIR "/tovu-regedit"), build.filePath(QStringLiteral("bin/tovu-regedit"))));
  const QString demo = build.filePath(QStringLiteral("demo/demo.gvs"));
  auto stored = [] {
    return GetMachineSetting(QStringLiteral("Tovu"), QStringLiteral("Demo\\Topics"), QStringLiteral("Welcome"), {}).toStdString();
  };

  writeDemo(demo, "first.doc");
  runScript(build.path(), home.path());
  EXPECT_EQ(stored(), "first.doc");

  SaveMachineSetting(QStringLiteral("Tovu"), QStringLiteral("Demo\\Topics"), QStringLiteral("Welcome"), QStringLiteral("edited.doc"));
  EXPECT_TRUE(runScript(build.path(), home.path()).contains(QStringLiteral("changes made since are kept")));
  EXPECT_EQ(stored(), "edited.doc");

  writeDemo(demo, "second.doc"); // the demo itself changed
  runScript(build.path(), home.path());
  EXPECT_EQ(stored(), "second.doc");

  // A store made anew gets the demo again.
  reg::resetConnections();
  for (const char *file : {"machine.db", "machine.db-wal", "machine.db-shm"})
    QFile::remove(QDir(store.path()).filePath(QLatin1String(file)));
  runScript(build.path(), home.path());
  EXPECT_EQ(stored(), "second.doc");
}
