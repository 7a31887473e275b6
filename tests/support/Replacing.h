#pragma once
// What a file replacement may meet in its folder that a test cannot come by
// at will: the file a save by a program that has since ended left there, and
// a file of another user in a folder that all may write but where only a
// file's owner may replace it (as /tmp is).
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/files/ReplaceFile.h"
#include "tests/support/Files.h"

// The name of the new file of a save by a program that has since ended.
inline QString newFileNameOfAnEndedProgram() {
  QProcess ended;
  ended.start(QStringLiteral("sleep"), {QStringLiteral("600")});
  EXPECT_TRUE(ended.waitForStarted());
  const QString name = files::newFileNameOf(ended.processId());
  ended.kill();
  EXPECT_TRUE(ended.waitForFinished());
  EXPECT_FALSE(name.isEmpty());
  return name;
}

// For rerunAsOrdinaryUser(), run by root: a file `name` holding `bytes`,
// root's and writable by all, in such a shared folder below `folder`; the
// child finds its path in TOVU_TEST_OTHERS_FILE.
inline void makeOthersFileInSharedFolder(const QString &folder, QProcessEnvironment &env, const QString &name,
                                         const QByteArray &bytes) {
  const QString shared = folder + QStringLiteral("/shared");
  ASSERT_TRUE(QDir().mkpath(shared));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  const QString file = shared + QLatin1Char('/') + name;
  writeFile(file, bytes);
  ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
  env.insert(QStringLiteral("TOVU_TEST_OTHERS_FILE"), file);
}
