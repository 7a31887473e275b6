#pragma once
// For the cases only an ordinary user meets (a file this user may not read,
// a folder this user may not write), which root never meets: so that such a
// test means the same whoever runs it.
//
//   TEST(Suite, Case) {
//     if (rerunAsOrdinaryUser())
//       return;
//     ... the case, as an ordinary user ...
//   }
//
// Run by an ordinary user, rerunAsOrdinaryUser() returns false and the test
// goes on in this process. Run by root, it runs this one test again in a
// child process of the same test program as the user nobody (65534), with a
// HOME and TMPDIR of its own that nobody may write, reports the child's
// failures or skip as this test's, and returns true. `prepare`, run by root
// before the child starts, may make what only root can make (a file of
// another user) and hand it to the child through the environment.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/EndsWithParent.h"

inline constexpr uid_t kOrdinaryUser = 65534;

inline bool rerunAsOrdinaryUser(
    const std::function<void(const QString &folder, QProcessEnvironment &env)> &prepare = {}) {
  if (::geteuid() != 0)
    return false;
  const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString filter = QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name());
  QTemporaryDir folder;
  EXPECT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), folder.path());
  env.insert(QStringLiteral("TMPDIR"), folder.path());
  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.remove(QStringLiteral("TOVU_REGISTRY"));
  if (prepare)
    prepare(folder.path(), env);

  QProcess child;
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.setChildProcessModifier([parent = ::getpid()] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0)
      ::_exit(97);
    endWithParent(parent);
  });
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
  EXPECT_TRUE(child.waitForFinished(120000));
  const QByteArray out = child.readAll();
  if (out.contains("[  SKIPPED ] 1 test")) {
    GTEST_MESSAGE_(("as the user nobody: " + out.right(600)).constData(), ::testing::TestPartResult::kSkip);
    return true;
  }
  EXPECT_EQ(child.exitCode(), 0) << "as the user nobody:\n" << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << "as the user nobody:\n" << out.toStdString();
  return true;
}
