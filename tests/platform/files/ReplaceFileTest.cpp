// Replacing a file: what the files of programs that no longer run are, and
// the causes said when a file cannot be replaced.
#include "platform/files/ReplaceFile.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/AsOrdinaryUser.h"
#include "tests/support/Files.h"
#include "tests/support/Replacing.h"

namespace {

QStringList everythingIn(const QString &folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// `name` (a new file's name) with its field `field` (1: machine and boot,
// 2: process, 3: its start, 4: the random part) made `value`.
QString withField(const QString &name, int field, const QString &value) {
  static const QRegularExpression re(QStringLiteral("^(\\.~tovu-save-)([0-9a-f]{16})-([0-9]+)-([0-9]+)-([0-9a-f]{8})(\\.tmp)$"));
  const QRegularExpressionMatch m = re.match(name);
  EXPECT_TRUE(m.hasMatch()) << name.toStdString();
  QStringList parts;
  for (int i = 1; i <= 6; ++i)
    parts << (i == field + 1 ? value : m.captured(i));
  return parts[0] + parts[1] + QLatin1Char('-') + parts[2] + QLatin1Char('-') + parts[3] + QLatin1Char('-') + parts[4] +
         parts[5];
}

} // namespace

// The next replacement in a folder removes the new files of replacements
// whose program no longer runs (ended, or its number now another process's,
// or from before the machine last started), and nothing else: a running
// program's file, one of another machine, a file of any other name, a link.
TEST(ReplaceFile, TheFilesOfProgramsThatNoLongerRunGoAndNothingElse) {
  QTemporaryDir dir;
  const QString endedName = newFileNameOfAnEndedProgram();
  EXPECT_TRUE(files::newFileNameOf(endedName.section(QLatin1Char('-'), 3, 3).toLongLong()).isEmpty())
      << "an ended program has no new file name";

  const QString running = files::newFileNameOf(::getpid());
  const QString bootHere = running.mid(12, 16);
  const struct {
    QString name;
    bool goes;
  } cases[] = {
      {endedName, true},
      {withField(running, 3, QStringLiteral("1")), true},                              // its number, another process
      {withField(running, 1, bootHere.left(8) + QStringLiteral("00000000")), true},     // an earlier start
      {running, false},                                                                 // this program, running
      {withField(running, 4, QStringLiteral("0badf00d")), false},                       // another of its files
      {withField(endedName, 1, QStringLiteral("00000000") + bootHere.mid(8)), false},   // another machine's
      {QStringLiteral(".~tovu-save-0123456789abcdef.tmp"), false},                      // a name of no process
      {QStringLiteral(".~tovu-save-x.tmp"), false},
      {QStringLiteral("Manual.doc"), false},
  };
  QStringList stays;
  for (const auto &c : cases) {
    writeFile(dir.filePath(c.name), "a save's bytes");
    if (!c.goes)
      stays << c.name;
  }
  // A link under the name of an ended program's file is no file of ours.
  const QString link = withField(endedName, 4, QStringLiteral("11111111"));
  ASSERT_EQ(::symlink("Manual.doc", QFile::encodeName(dir.filePath(link)).constData()), 0);
  stays << link;
  stays.sort();

  EXPECT_EQ(files::removeLeftovers(dir.path()), 3);
  EXPECT_EQ(everythingIn(dir.path()), stays);

  // A replacement does so too, and leaves only the file it replaced.
  writeFile(dir.filePath(endedName), "a save's bytes");
  {
    files::Replacement r(dir.filePath(QStringLiteral("Manual.doc")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(endedName)));
    EXPECT_TRUE(QFileInfo::exists(r.newFile()));
    EXPECT_EQ(QFileInfo(r.newFile()).fileName().left(28), running.left(28)) << "named for this program";
    r.write("the new manual");
    r.commit();
  }
  EXPECT_EQ(readFile(dir.filePath(QStringLiteral("Manual.doc"))), "the new manual");
  EXPECT_EQ(everythingIn(dir.path()), stays);
}

// The umask is read as the octal number it is, and a new file gets the mode
// it gives; the new file is its owner's alone until it is put in place.
TEST(ReplaceFile, ANewFileGetsTheModeTheUmaskGives) {
  QTemporaryDir dir;
  const mode_t before = ::umask(027);
  EXPECT_EQ(files::currentUmask(), mode_t(027));
  {
    files::Replacement r(dir.filePath(QStringLiteral("new.doc")));
    struct stat st {};
    ASSERT_EQ(::fstat(r.fd(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    r.commit();
  }
  ::umask(before);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(QStringLiteral("new.doc"))).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A folder on a read-only file system, which this user owns and may write
// by its mode, is said to be so (a read-only bind mount in a user and mount
// namespace of the test's own, made by an ordinary user).
TEST(ReplaceFile, AFolderOnAReadOnlyFileSystemIsSaidToBeSo) {
  if (qEnvironmentVariableIsSet("TOVU_TEST_IN_NAMESPACE")) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString manual = folder + QStringLiteral("/Manual.doc");
    writeFile(manual, "the earlier manual");
    const QByteArray at = QFile::encodeName(folder);
    ASSERT_EQ(::mount(at.constData(), at.constData(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    const QString says = QStringLiteral("the folder %1 is on a read-only file system").arg(folder);
    EXPECT_EQ(files::whyNotReplaceable(manual), says);
    try {
      files::Replacement r(manual);
      ADD_FAILURE() << "a new file was made on a read-only file system";
    } catch (const files::Failure &f) {
      EXPECT_EQ(f.cause(), says);
    }
    EXPECT_EQ(readFile(manual), "the earlier manual");
    ::umount(at.constData());
    return;
  }
  if (rerunAsOrdinaryUser())
    return;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("TOVU_TEST_IN_NAMESPACE"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QStringLiteral("unshare"), {QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                          QStringLiteral("--mount"), QCoreApplication::applicationFilePath(),
                                          QStringLiteral("--gtest_filter=ReplaceFile.AFolderOnAReadOnlyFileSystemIsSaidToBeSo")});
  if (!child.waitForStarted())
    GTEST_SKIP() << "needs unshare(1) to make a read-only bind mount as an ordinary user";
  ASSERT_TRUE(child.waitForFinished(60000));
  const QByteArray out = child.readAll();
  if (out.startsWith("unshare:"))
    GTEST_SKIP() << "this system gives an ordinary user no namespaces of its own: " << out.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// An earlier file of another user in a world-writable folder where only a
// file's owner may replace it (as /tmp is) is said to be so, before
// anything is written and when the rename is refused; it stays as it was
// and nothing is left beside it.
TEST(ReplaceFile, AnotherUsersFileInASharedFolderIsSaidToBeTheirs) {
  if (rerunAsOrdinaryUser([](const QString &folder, QProcessEnvironment &env) {
        makeOthersFileInSharedFolder(folder, env, QStringLiteral("Manual.doc"), "theirs");
      }))
    return;
  const QString theirs = qEnvironmentVariable("TOVU_TEST_OTHERS_FILE");
  if (theirs.isEmpty())
    GTEST_SKIP() << "needs a file of another user in a shared folder, which only root can make for this test";
  const QString says = QStringLiteral("it belongs to another user, and only its owner may replace it in that folder");
  EXPECT_EQ(files::whyNotReplaceable(theirs), says);
  try {
    files::Replacement r(theirs);
    r.write("mine");
    r.commit();
    ADD_FAILURE() << "another user's file was replaced";
  } catch (const files::Failure &f) {
    EXPECT_EQ(f.step(), files::Failure::Step::Replace);
    EXPECT_EQ(f.cause(), says);
  }
  EXPECT_EQ(readFile(theirs), "theirs");
  EXPECT_EQ(everythingIn(QFileInfo(theirs).absolutePath()), QStringList{QStringLiteral("Manual.doc")});
}

namespace {

// A home whose Documents is a link to a folder on another disk, with a
// Shared folder beside it there; the home has a Shared folder of its own
// too, where the name read as text (Documents/../Shared) would lead.
struct LinkedDocuments {
  QTemporaryDir dir;
  QString home = dir.filePath(QStringLiteral("home")), disk = dir.filePath(QStringLiteral("disk"));
  LinkedDocuments() {
    for (const QString &folder : {home + QStringLiteral("/Shared"), disk + QStringLiteral("/Documents"),
                                  disk + QStringLiteral("/Shared")})
      QDir().mkpath(folder);
    QFile::link(disk + QStringLiteral("/Documents"), home + QStringLiteral("/Documents"));
  }
};

} // namespace

// A relative link in a folder reached through a link leads where the
// kernel leads it: its ".." is taken from the folder it truly lies in. The
// file there is replaced (or made), the link stays, nothing is written
// where the name read as text would lead.
TEST(ReplaceFile, ARelativeLinkInALinkedFolderIsFollowedAsTheKernelDoes) {
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "the file is there" : "a new file");
    LinkedDocuments at;
    const QString name = at.home + QStringLiteral("/Documents/Manual.doc");
    const QString real = at.disk + QStringLiteral("/Shared/Manual.doc");
    ASSERT_TRUE(QFile::link(QStringLiteral("../Shared/Manual.doc"), name));
    if (earlier)
      writeFile(real, "the earlier manual");
    EXPECT_EQ(files::endOfLinks(name), real);
    EXPECT_EQ(files::whyNotReplaceable(name), QString());
    {
      files::Replacement r(name);
      r.write("the new manual");
      r.commit();
    }
    EXPECT_EQ(readFile(real), "the new manual");
    char link[256] = {};
    ASSERT_GT(::readlink(QFile::encodeName(name).constData(), link, sizeof link - 1), 0) << "the link is gone";
    EXPECT_STREQ(link, "../Shared/Manual.doc");
    EXPECT_EQ(everythingIn(at.home + QStringLiteral("/Shared")), QStringList());
    EXPECT_EQ(everythingIn(at.disk + QStringLiteral("/Shared")), QStringList{QStringLiteral("Manual.doc")});
  }
}
