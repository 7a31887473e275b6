#include "common/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/ReplaceFile.h"
#include "platform/registry/Import.h"
#include "settings/Settings.h"
#include "settings/SettingsTree.h"
#include "tests/support/AsOrdinaryUser.h"
#include "tests/support/Files.h"
#include "tests/support/Replacing.h"
#include "tests/support/TempRegistry.h"

namespace {

// The permission bits of a file, -1 when it does not exist.
int modeOf(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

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

// Each stored type is written as the registry editor writes it, and the
// importer gives back the same type and bytes; a text no line can hold, in
// a plain or an expandable value, fails the file with the same message.
TEST(SettingsFileWriter, EveryTypeIsWrittenInTheRegistryEditorsFormAndComesBack) {
  TempRegistry store;
  const struct {
    const char *name;
    uint32_t type;
    QByteArray stored;
    const char *line;
  } cases[] = {
      {"Plain", reg::TypeSz, QByteArray("a\\b\0", 4), "\"Plain\"=\"a\\\\b\""},
      {"Expandable", reg::TypeExpandSz, QByteArray("%HOME%/\xc3\xa9\0", 10),
       "\"Expandable\"=hex(2):25,48,4f,4d,45,25,2f,c3,a9,00"},
      {"Binary", reg::TypeBinary, QByteArray("AB\0C", 4), "\"Binary\"=hex:41,42,00,43"},
      {"Empty binary", reg::TypeBinary, QByteArray(), "\"Empty binary\"=hex:"},
      {"Number", reg::TypeDword, QByteArray("\x2a\x01\0\x80", 4), "\"Number\"=dword:8000012a"},
      {"Short number", reg::TypeDword, QByteArray("\x2a", 1), "\"Short number\"=hex(4):2a"},
      {"Big endian", reg::TypeDwordBigEndian, QByteArray("\0\0\x01\x02", 4), "\"Big endian\"=hex(5):00,00,01,02"},
      {"Multi", reg::TypeMultiSz, QByteArray("a\0b\0\0", 5), "\"Multi\"=hex(7):61,00,62,00,00"},
      {"Quad", 11, QByteArray("\x01\0\0\0\0\0\0\0", 8), "\"Quad\"=hex(b):01,00,00,00,00,00,00,00"},
  };
  SettingsFileWriter w;
  w.keyHeader(QStringLiteral("Typed"));
  for (const auto &c : cases)
    w.valueLine(SettingsValue(QString::fromUtf8(c.name), SettingsData::stored(c.type, c.stored)));
  ASSERT_TRUE(w.ok()) << w.error().toStdString();
  for (int i = 0; i < int(std::size(cases)); ++i)
    EXPECT_EQ(w.lines()[3 + i], QString::fromUtf8(cases[i].line));

  ASSERT_TRUE(reg::importSettingsBytes(w.bytes()).ok);
  reg::Key k;
  ASSERT_EQ(reg::openKey(reg::Root::LocalMachine, QStringLiteral("Software\\Tovu\\Typed"), k), reg::Status::Ok);
  for (const auto &c : cases) {
    uint32_t type = 0;
    QByteArray data;
    ASSERT_EQ(reg::readValue(k, QString::fromUtf8(c.name), type, data), reg::Status::Ok) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(data, c.stored) << c.name;
  }
  reg::closeKey(k);

  for (uint32_t type : {uint32_t(reg::TypeSz), uint32_t(reg::TypeExpandSz)})
    for (const char *bad : {"two\nlines", "bell\x07"}) {
      SettingsFileWriter refused;
      refused.keyHeader(QStringLiteral("K"));
      refused.valueLine(SettingsValue(QStringLiteral("v"), SettingsData::stored(type, QByteArray(bad) + '\0')));
      EXPECT_FALSE(refused.ok()) << bad;
      EXPECT_TRUE(refused.error().contains(QStringLiteral("which a settings file cannot hold"))) << bad;
    }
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

// A key path or value name that a message quotes is cut short, however
// long: the message stays a sentence.
TEST(SettingsFileWriter, MessagesCutLongKeyPathsAndNames) {
  const QString longPath = QStringLiteral("Deep\\") + QString(10000, QLatin1Char('k'));
  SettingsFileWriter key, name, data;
  key.keyHeader(longPath + QChar(7));
  name.keyHeader(longPath);
  name.valueLine(QString(10000, QLatin1Char('v')) + QStringLiteral("\n"), QStringLiteral("x"));
  data.keyHeader(longPath);
  data.valueLine(QString(10000, QLatin1Char('v')), QStringLiteral("two\nlines"));
  for (const SettingsFileWriter *w : {&key, &name, &data}) {
    EXPECT_FALSE(w->ok());
    EXPECT_LT(w->error().size(), 400) << w->error().left(500).toStdString();
    EXPECT_TRUE(w->error().contains(QStringLiteral("\"HKEY_LOCAL_MACHINE\\Software\\Tovu\\Deep\\kkk")))
        << w->error().left(500).toStdString();
  }
}

TEST(SettingsFileWriter, ReplacesWholeFilesAndKeepsThemOnFailure) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("backup.gvs"));
  {
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(10000, 'x'));
  }
  // Read-only: still replaced whole, by every user, and still read-only.
  QFile::setPermissions(file, QFileDevice::ReadOwner);
  SettingsFileWriter w;
  w.keyHeader(QStringLiteral("Products"));
  const WriteResult replaced = w.save(file);
  ASSERT_TRUE(replaced.ok) << replaced.error.toStdString();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), w.bytes());
  EXPECT_EQ(modeOf(file), 0400);

  // A folder that does not exist: an error naming the file, nothing written.
  const WriteResult missing = w.save(dir.filePath(QStringLiteral("no/such/folder/x.gvs")));
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.error.contains(QStringLiteral("x.gvs")));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no"))));
  // A folder's name is no file name.
  EXPECT_FALSE(w.save(dir.path()).ok);
  // No temporary files are left behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("backup.gvs")});
}

namespace {

QStringList linesAfterHead(const SettingsFileWriter &w) { return w.lines().mid(2); }

} // namespace

// The shared Product blocks, in the layouts the writers ask for: with the
// Toolkit-topics slot (two empty lines before Options when it is empty, the
// Toolkit keys when it has rows) and without it (one empty line, and rows
// handed in for it are not written).
TEST(ProductBlocks, LayoutsDifferOnlyInTheToolkitTopicsSlot) {
  ProductSettings p;
  p.treePath = QStringLiteral("Toolkit\\K");
  p.creationDate = QStringLiteral("d");
  p.indexTable = {{QStringLiteral("A"), QStringLiteral("0")}};
  p.topics = {{QStringLiteral("A"), QStringLiteral("C:\\a.doc")}};
  p.options = {{QStringLiteral("ShowTOC"), QStringLiteral("1")}};
  p.smartFields = {{QStringLiteral("SmartField1"), QStringLiteral("<!x!>")}};
  const QString h = QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Tovu\\Toolkit\\K");
  const QStringList head = {QString(), h + QLatin1Char(']'), QStringLiteral("\"CreationDate\"=\"d\""),
                            QString(), h + QStringLiteral("\\Dependencies]"),
                            QString(), h + QStringLiteral("\\Dependencies\\IndexTable]"), QStringLiteral("\"A\"=\"0\""),
                            QString(), h + QStringLiteral("\\Dependencies\\Matrix]"),
                            QString(), h + QStringLiteral("\\Topics]"), QStringLiteral("\"A\"=\"C:\\\\a.doc\"")};
  const QStringList tail = {QString(), h + QStringLiteral("\\Options]"), QStringLiteral("\"ShowTOC\"=\"1\""),
                            QString(), h + QStringLiteral("\\SmartFields]"), QStringLiteral("\"SmartField1\"=\"<!x!>\"")};
  const QStringList toolkitPart = {h + QStringLiteral("\\Toolkit]"), QString(), h + QStringLiteral("\\Toolkit\\Topics]"),
                                   QStringLiteral("\"B\"=\"C:\\\\b.doc\"")};

  const struct {
    const char *what;
    bool slot;
    bool toolkitTopics;
    QStringList middle;
  } cases[] = {
      {"no slot", false, false, {}},
      {"no slot, rows left out", false, true, {}},
      {"empty slot", true, false, {QString()}},
      {"slot with Toolkit topics", true, true, QStringList{QString()} + toolkitPart},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ProductSettings q = p;
    if (c.toolkitTopics)
      q.toolkitTopics = {{QStringLiteral("B"), QStringLiteral("C:\\b.doc")}};
    SettingsFileWriter w;
    writeProductBlocks(w, q, ProductLayout{.toolkitTopicsSlot = c.slot});
    EXPECT_EQ(linesAfterHead(w), head + c.middle + tail);
  }
}

TEST(ProductBlocks, PathOptionsComeLastInTheirFixedOrderEvenWhenMissing) {
  const SettingsValues stored = SettingsTable{{QStringLiteral("TemplatePath"), QStringLiteral("t")},
                                              {QStringLiteral("ShowTOC"), QStringLiteral("1")},
                                              {QStringLiteral("coverpage1"), QStringLiteral("c")},
                                              {QStringLiteral("AllowNoTOC"), QStringLiteral("0")}};
  const SettingsValues out = optionsWithPathsLast(stored);
  ASSERT_EQ(out.size(), 3 + tree::pathOptionNames().size());
  // A name that matches a path option only without letter case stays among
  // the ordinary options, and its data is the path option's too.
  EXPECT_EQ(out.mid(0, 3), SettingsValues(SettingsTable{{QStringLiteral("ShowTOC"), QStringLiteral("1")},
                                                        {QStringLiteral("coverpage1"), QStringLiteral("c")},
                                                        {QStringLiteral("AllowNoTOC"), QStringLiteral("0")}}));
  for (int i = 0; i < tree::pathOptionNames().size(); ++i) {
    const QString &name = tree::pathOptionNames()[i];
    EXPECT_EQ(out[3 + i].name, name);
    const char *data = name == QStringLiteral("TemplatePath") ? "t" : name == QStringLiteral("CoverPage1") ? "c" : "";
    EXPECT_EQ(out[3 + i].data, SettingsData(QString::fromUtf8(data))) << name.toStdString();
  }
}

namespace {

// Writes at most kRoom bytes in all, then fails with gErrno (0: write()
// returns 0, as a device that takes nothing more may).
constexpr qint64 kRoom = 1000;
qint64 gTaken = 0;
int gErrno = ENOSPC;
ssize_t fillingWrite(int fd, const void *data, size_t size) {
  const qint64 room = kRoom - gTaken;
  if (room <= 0) {
    errno = gErrno;
    return gErrno ? -1 : 0;
  }
  const ssize_t n = ::write(fd, data, std::min<size_t>(size, std::min<qint64>(room, 300)));
  if (n > 0)
    gTaken += n;
  return n;
}

} // namespace

// A write that stops part-way (a full disk above all) names its cause and
// how much was written; the file that was there stays, and nothing is left
// beside it.
TEST(SettingsFileWriter, AFullDiskIsNamedAndKeepsTheOldFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("backup.gvs"));
  const QByteArray old("REGEDIT4\r\n\r\nold\r\n");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
  }
  SettingsFileWriter w;
  for (int k = 0; k < 200; ++k)
    w.valueLine(QStringLiteral("Value%1").arg(k), QStringLiteral("data"));
  const QString total = QString::number(w.bytes().size());
  const struct {
    int errnum;
    const char *cause;
  } cases[] = {
      {ENOSPC, "no space is left on the device (1000 of "},
      {0, "no space is left on the device (1000 of "},
      {EDQUOT, "the disk quota of this user is used up (1000 of "},
      {EFBIG, "the file would be larger than this system allows (1000 of "},
      {EIO, "(1000 of "},
  };
  for (const auto &c : cases) {
    gTaken = 0;
    gErrno = c.errnum;
    setSettingsFileCallsForTests({.write = fillingWrite});
    const WriteResult r = w.save(file);
    setSettingsFileCallsForTests({});
    EXPECT_FALSE(r.ok) << c.errnum;
    EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.cause) + total + QStringLiteral(" bytes written)")))
        << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QDir::toNativeSeparators(file))) << r.error.toStdString();
    EXPECT_FALSE(r.error.contains(QStringLiteral("Unknown error"))) << r.error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("backup.gvs")});
  }
  EXPECT_TRUE(w.save(file).ok);
}

namespace {

QStringList gCalls;
int gRenameErrno = 0;

int recordingFsync(int fd) {
  const QString file = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
  gCalls << QStringLiteral("fsync ") + QFileInfo(file).fileName();
  return ::fsync(fd);
}

int recordingRename(const char *from, const char *to) {
  gCalls << QStringLiteral("rename ") + QFileInfo(QFile::decodeName(from)).fileName() + QStringLiteral(" to ") +
                QFileInfo(QFile::decodeName(to)).fileName();
  if (gRenameErrno) {
    errno = gRenameErrno;
    return -1;
  }
  return ::rename(from, to);
}

QStringList filesIn(const QString &folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A replaced file keeps its permission bits; a link is followed, link to
// link, to the file at the chain's end, and a dangling link names the file
// to create; a name as long as the file system allows is saved.
TEST(SettingsFileWriter, AReplacedFileKeepsWhatItWasAndLinksEndAtTheRightFile) {
  QTemporaryDir dir;
  SettingsFileWriter w;
  w.keyHeader(QStringLiteral("Products"));
  const QByteArray old("old\r\n");
  const auto at = [&dir](const char *name) { return dir.filePath(QString::fromUtf8(name)); };

  for (const int mode : {0600, 0640, 0604, 0444}) {
    SCOPED_TRACE(mode);
    const QString file = at("private.gvs");
    QFile::remove(file);
    writeFile(file, old);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
    const WriteResult r = w.save(file);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(readFile(file), w.bytes());
    EXPECT_EQ(modeOf(file), mode);
  }

  // link -> file; chain1 -> chain2 -> sub/file (relative links); dangling -> new file.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
  writeFile(at("target.gvs"), old);
  writeFile(at("sub/end.gvs"), old);
  ASSERT_EQ(::symlink("target.gvs", QFile::encodeName(at("link.gvs")).constData()), 0);
  ASSERT_EQ(::symlink("sub/end.gvs", QFile::encodeName(at("chain2.gvs")).constData()), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(at("chain2.gvs")).constData(), QFile::encodeName(at("chain1.gvs")).constData()), 0);
  ASSERT_EQ(::symlink("sub/made.gvs", QFile::encodeName(at("dangling.gvs")).constData()), 0);
  const struct {
    const char *saved, *lands;
    QStringList links;
  } links[] = {
      {"link.gvs", "target.gvs", {QStringLiteral("link.gvs")}},
      {"chain1.gvs", "sub/end.gvs", {QStringLiteral("chain1.gvs"), QStringLiteral("chain2.gvs")}},
      {"dangling.gvs", "sub/made.gvs", {QStringLiteral("dangling.gvs")}},
  };
  for (const auto &c : links) {
    SCOPED_TRACE(c.saved);
    const WriteResult r = w.save(at(c.saved));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(readFile(at(c.lands)), w.bytes());
    EXPECT_TRUE(QFileInfo(at(c.lands)).isFile() && !QFileInfo(at(c.lands)).isSymLink());
    for (const QString &link : c.links)
      EXPECT_TRUE(QFileInfo(dir.filePath(link)).isSymLink()) << link.toStdString();
  }

  // 255 bytes (83 three-byte characters and "ab.gvs"), the most a name may
  // have, saves; one byte more is refused with the reason and leaves nothing.
  const QString longest = QString(83, QChar(0x6F22)) + QStringLiteral("ab.gvs");
  ASSERT_EQ(QFile::encodeName(longest).size(), 255);
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("long")));
  const WriteResult saved = w.save(at("long/") + longest);
  ASSERT_TRUE(saved.ok) << saved.error.toStdString();
  EXPECT_EQ(readFile(at("long/") + longest), w.bytes());
  const WriteResult tooLong = w.save(at("long/") + longest + QLatin1Char('x'));
  EXPECT_FALSE(tooLong.ok);
  EXPECT_TRUE(tooLong.error.contains(QStringLiteral("too long"))) << tooLong.error.toStdString();
  EXPECT_EQ(filesIn(at("long")), QStringList{longest});
}

// The new file is on the disk before it takes the old one's place; a rename
// that fails leaves the old file and no temporary file; a path holding %1
// and %2 is said as it is.
TEST(SettingsFileWriter, FlushesBeforeTheRenameAndLeavesNothingWhenTheRenameFails) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("a%1b%2"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + QStringLiteral("/backup.gvs");
  const QByteArray old("old\r\n");
  writeFile(file, old);
  SettingsFileWriter w;
  w.keyHeader(QStringLiteral("Products"));

  gCalls.clear();
  gRenameErrno = 0;
  setSettingsFileCallsForTests({.fsync = recordingFsync, .rename = recordingRename});
  WriteResult r = w.save(file);
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_EQ(gCalls.size(), 2) << gCalls.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(gCalls[0].startsWith(QStringLiteral("fsync .~tovu-save-"))) << gCalls[0].toStdString();
  EXPECT_EQ(gCalls[1], QStringLiteral("rename ") + gCalls[0].mid(6) + QStringLiteral(" to backup.gvs"));
  EXPECT_EQ(readFile(file), w.bytes());

  writeFile(file, old);
  gRenameErrno = EIO;
  r = w.save(file);
  setSettingsFileCallsForTests({});
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains(QStringLiteral("The settings file ") + QDir::toNativeSeparators(file) +
                               QStringLiteral(" could not be replaced")))
      << r.error.toStdString();
  EXPECT_EQ(readFile(file), old);
  EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("backup.gvs")});
}

// A file of another user in a folder where only a file's owner may replace
// it (as /tmp is): the message names that, not the folder, which this user
// can write; the file stays and nothing is left beside it.
TEST(SettingsFileWriter, AFileOfAnotherUserInASharedFolderIsNamed) {
  if (rerunAsOrdinaryUser([](const QString &folder, QProcessEnvironment &env) {
        makeOthersFileInSharedFolder(folder, env, QStringLiteral("theirs.gvs"), "theirs\r\n");
      }))
    return;
  const QString theirs = qEnvironmentVariable("TOVU_TEST_OTHERS_FILE");
  if (theirs.isEmpty())
    GTEST_SKIP() << "needs a file of another user in a shared folder, which only root can make for this test";
  SettingsFileWriter w;
  w.keyHeader(QStringLiteral("Products"));
  const WriteResult r = w.save(theirs);
  EXPECT_FALSE(r.ok);
  const QString folder = QFileInfo(theirs).absolutePath();
  EXPECT_TRUE(r.error.contains(QStringLiteral("could not be replaced: it belongs to another user, and only its owner "
                                              "may replace it in that folder.")))
      << r.error.toStdString();
  EXPECT_EQ(readFile(theirs), QByteArray("theirs\r\n"));
  EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("theirs.gvs")});
}

namespace {

// The permission bits of the new file at each step of a save: when it is
// made (before its first byte), at each write and when it is flushed.
QList<int> gModesSeen;
int modeOfOpen(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? int(st.st_mode & 07777) : -1;
}
ssize_t modeRecordingWrite(int fd, const void *data, size_t size) {
  gModesSeen << modeOfOpen(fd);
  return ::write(fd, data, std::min<size_t>(size, 64));
}
int modeRecordingFsync(int fd) {
  gModesSeen << modeOfOpen(fd);
  return ::fsync(fd);
}

} // namespace

// A private file being replaced is never readable by others, at no moment:
// the new file is its owner's alone from before its first byte to the
// rename. A file the administrator replaces for a user stays the user's.
TEST(SettingsFileWriter, APrivateFileIsNeverReadableByOthersAndStaysItsOwnersFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("private.gvs"));
  writeFile(file, "old\r\n");
  ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
  // Root replaces the file of another user (65534): the owner stays.
  const bool asRoot = ::geteuid() == 0;
  if (asRoot)
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kOrdinaryUser, kOrdinaryUser), 0);
  SettingsFileWriter w;
  for (int k = 0; k < 20; ++k)
    w.valueLine(QStringLiteral("Value%1").arg(k), QStringLiteral("secret data"));

  gModesSeen.clear();
  files::setCallsForTests({.write = modeRecordingWrite,
                           .fsync = modeRecordingFsync,
                           .rename = nullptr,
                           .created = [](int fd, const QString &) { gModesSeen << modeOfOpen(fd); }});
  const WriteResult r = w.save(file);
  files::setCallsForTests({});
  ASSERT_TRUE(r.ok) << r.error.toStdString();
  ASSERT_GT(gModesSeen.size(), 3);
  for (const int mode : gModesSeen)
    EXPECT_EQ(mode, 0600) << "the new file was open to others at some moment";
  EXPECT_EQ(readFile(file), w.bytes());
  EXPECT_EQ(modeOf(file), 0600);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
  EXPECT_EQ(st.st_uid, asRoot ? kOrdinaryUser : ::geteuid());
  EXPECT_EQ(st.st_gid, asRoot ? kOrdinaryUser : ::getegid());
}
