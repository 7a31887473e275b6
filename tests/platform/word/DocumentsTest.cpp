// Documents: made from templates, listed, closed, saved in each format.
#include "tests/platform/word/WordTestSupport.h"

#include "platform/files/ReplaceFile.h"
#include "tests/support/Replacing.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>

using namespace wordtest;

// The manual is made from the template without touching it, the list runs
// newest first, closing takes a document out of it, and saving writes the
// format the name asks for, replacing an older file whole.
TEST(WordDocuments, AddFromTemplateListCloseAndSaveAs) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString dot = convert(app, dir.path(), QStringLiteral("template"),
                              fodt(para(QStringLiteral("Template text")) + paraWithPlace(QString(), QStringLiteral("End"))),
                              QStringLiteral("dot"));
  const QByteArray templateBytes = readFile(dot);
  const int before = app.documents().count();

  auto manual = app.documents().add(dot);
  EXPECT_EQ(manual->text().trimmed(), QStringLiteral("Template text"));
  EXPECT_TRUE(manual->hasBookmark(QStringLiteral("End")));
  EXPECT_NE(manual->fullName(), dot) << "a document made from a template is a new, untitled one";
  auto other = app.documents().add();
  EXPECT_EQ(app.documents().count(), before + 2);
  EXPECT_EQ(app.documents().item(1), other) << "the newest is first";
  EXPECT_EQ(app.documents().item(2), manual);
  EXPECT_EQ(app.activeDocument(), other);
  app.activate(manual);
  EXPECT_EQ(app.activeDocument(), manual);
  EXPECT_THROW(app.documents().item(before + 3), word::Error);
  EXPECT_THROW(app.documents().item(0), word::Error);
  EXPECT_FALSE(manual->isVisible()) << "documents are hidden until shown";

  other->close();
  EXPECT_FALSE(other->isOpen());
  EXPECT_NO_THROW(other->close()) << "closing twice does nothing";
  EXPECT_THROW(other->text(), word::Error);
  EXPECT_EQ(app.documents().count(), before + 1);

  manual->selection().insertAfter(QStringLiteral("Manual text "));
  // Each format by its extension, checked by the file's signature.
  const struct {
    const char *name;
    QByteArray signature;
  } formats[] = {
      {"manual.doc", QByteArray::fromHex("d0cf11e0a1b11ae1")},
      {"manual.docx", "PK"},
      {"manual.odt", "PK"},
      {"manual.rtf", "{\\rtf"},
      {"manual.out", QByteArray::fromHex("d0cf11e0a1b11ae1")}, // any other name: a Word document
  };
  for (const auto &f : formats) {
    const QString path = dir.path() + QLatin1Char('/') + QLatin1String(f.name);
    ASSERT_NO_THROW(manual->saveAs(path)) << f.name;
    EXPECT_TRUE(readFile(path).startsWith(f.signature)) << f.name;
    EXPECT_EQ(manual->fullName(), path);
  }
  EXPECT_EQ(readFile(dot), templateBytes) << "the template is never written";

  // A second save over the first replaces it whole (a new file put in its
  // place), and leaves nothing else but the office's lock of its open file.
  const QString doc = dir.path() + QStringLiteral("/manual.doc");
  const auto inode = [](const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  const ino_t first = inode(doc);
  manual->selection().insertAfter(QStringLiteral("More"));
  manual->saveAs(doc);
  EXPECT_NE(inode(doc), first) << "the old file must be replaced, not written over in place";
  const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  for (const QString &name : left)
    EXPECT_TRUE(!name.startsWith(QLatin1Char('.')) || name == QStringLiteral(".~lock.manual.doc#"))
        << "temporary file left behind: " << name.toStdString();

  // Read back through the office.
  auto back = app.documents().open(doc, true);
  EXPECT_EQ(lines(back->text()), QStringList({QStringLiteral("Manual text MoreTemplate text")}));
  EXPECT_TRUE(back->hasBookmark(QStringLiteral("End")));
  EXPECT_EQ(back->fullName(), doc);
  back->close();

  // A save that cannot happen is an error and writes nothing.
  EXPECT_THROW(manual->saveAs(dir.path() + QStringLiteral("/no such folder/manual.doc")), word::Error);
  EXPECT_THROW(manual->saveAs(QString()), word::Error);
  EXPECT_THROW(manual->saveAs(dir.path()), word::Error);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), left);
  manual->close();
}

// After a save the office's document is the saved file; a save the word
// processor would refuse writes nothing; the compile's Word format holds
// whatever the name.
TEST(WordDocuments, SaveMakesTheFileTheDocumentsOwnAndRefusesWhatCannotBeWritten) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  auto manual = app.documents().add();
  manual->selection().insertAfter(QStringLiteral("Manual"));

  const QString odt = dir.filePath(QStringLiteral("manual.odt"));
  manual->saveAs(odt, word::Document::Format::Word97);
  EXPECT_TRUE(readFile(odt).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) << "a Word document, not ODF";
  // The office itself names the document by the saved file (asked of it).
  EXPECT_EQ(manual->fullName(), odt);
  EXPECT_EQ(manual->name(), QStringLiteral("manual.odt"));

  const QByteArray old = QByteArrayLiteral("the user's own file");
  const QString readOnly = dir.filePath(QStringLiteral("read-only.doc"));
  writeFile(readOnly, old);
  QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
  const QString locked = dir.filePath(QStringLiteral("locked.doc"));
  writeFile(locked, old);
  writeFile(dir.filePath(QStringLiteral(".~lock.locked.doc#")), "someone else,host,");
  const struct {
    QString path;
    const char *why;
  } refused[] = {
      {readOnly, "read-only"},
      {locked, "locked"},
      {dir.filePath(QStringLiteral("missing/manual.doc")), "does not exist"},
  };
  for (const auto &r : refused) {
    try {
      manual->saveAs(r.path, word::Document::Format::Word97);
      ADD_FAILURE() << "saved over " << r.path.toStdString();
    } catch (const word::Error &e) {
      EXPECT_TRUE(e.message().contains(QLatin1String(r.why))) << e.message().toStdString();
    }
    if (QFileInfo::exists(r.path)) {
      EXPECT_EQ(readFile(r.path), old) << r.path.toStdString();
    }
  }
  EXPECT_EQ(manual->fullName(), odt) << "a refused save leaves the document where it was";

  // A lock holds its file unless it is left over: this user's, of this
  // machine, naming a profile on which no office runs (ours, our part
  // converter's, the desktop office's usual one, any other). Another
  // user's, another machine's and one of an office that runs hold it, and
  // the refusal names who holds it, the lock file and what to do.
  const QString profile = Office::instance().profilePath();
  const QString host = QSysInfo::machineHostName();
  const auto url = [](const QString &folder) { return QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded); };
  const QString me = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);
  const QString running = dir.filePath(QStringLiteral("running profile"));
  auto other = word::Application::attachOrStart(testOptions(QStringLiteral("running"), running));
  const QuitAtTheEnd quitOther{other.get()};
  // An office of this user's started without a profile of its own (a
  // desktop office) may run on any profile but Tovu's: while one runs, a
  // lock on such a profile is held.
  const bool desktopOfficeRuns = [] {
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      const QByteArray cmdline = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
      QFileInfo process(QStringLiteral("/proc/") + pid);
      if (cmdline.split('\0').value(0).endsWith("soffice.bin") && !cmdline.contains("-env:UserInstallation=") &&
          (process.ownerId() == ::getuid() || process.ownerId() == 0))
        return true;
    }
    return false;
  }();
  const struct {
    const char *what;
    QString lock; // the lock file's text
    bool held;
  } locks[] = {
      {"our office's, the file no longer open there", QStringLiteral(",%1,%2,17.12.2026 09:16,%3;").arg(me, host, url(profile)), false},
      {"our part converter's, which no longer runs",
       QStringLiteral(",%1,%2,17.12.2026 09:16,%3;").arg(me, host, url(profile + QStringLiteral("/part-converter"))), false},
      {"another user's office, its lock in a file of ours",
       QStringLiteral(",someone,%1,17.12.2026 09:16,%2;").arg(host, url(dir.filePath(QStringLiteral("gone-profile")))), true},
      {"another user's desktop office",
       QStringLiteral("Some One,someone,%1,17.12.2026 09:16,file:///home/someone/.config/libreoffice/4;").arg(host), true},
      {"this user's office started from elsewhere, which ended",
       QStringLiteral(",%1,%2,17.12.2026 09:16,%3;").arg(me, host, url(dir.filePath(QStringLiteral("gone-profile")))),
       desktopOfficeRuns},
      {"this user's desktop office, which ended",
       QStringLiteral("Me,%1,%2,17.12.2026 09:16,%3;").arg(me, host, url(dir.filePath(QStringLiteral("home/.config/libreoffice/4")))),
       desktopOfficeRuns},
      {"an office of ours on another profile of ours, which no longer runs",
       QStringLiteral(",%1,%2,17.12.2026 09:16,%3;").arg(me, host, url(dir.filePath(QStringLiteral("our-profile")))), false},
      {"an office of ours on another profile of ours, which runs",
       QStringLiteral(",%1,%2,17.12.2026 09:16,%3;").arg(me, host, url(running)), true},
      {"an office of another machine", QStringLiteral(",%1,elsewhere,17.12.2026 09:16,%2;").arg(me, url(profile)), true},
  };
  word::endPartConverter(); // none runs on our part converter's profile
  // A profile an office of ours once ran on, marked as every start marks it.
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("our-profile"))));
  writeFile(dir.filePath(QStringLiteral("our-profile/tovu-profile")), "");
  for (const auto &l : locks) {
    SCOPED_TRACE(l.what);
    const QString name = QStringLiteral("locked %1.doc").arg(&l - locks);
    const QString file = dir.filePath(name);
    const QString lockFile = dir.filePath(QStringLiteral(".~lock.%1#").arg(name));
    writeFile(file, old);
    writeFile(lockFile, l.lock.toUtf8());
    try {
      manual->saveAs(file, word::Document::Format::Word97);
      EXPECT_FALSE(l.held) << "saved over a file another program holds";
      EXPECT_NE(readFile(file), old);
      EXPECT_FALSE(QFile::exists(lockFile)) << "a left-over lock was kept";
    } catch (const word::Error &e) {
      EXPECT_TRUE(l.held) << e.message().toStdString();
      EXPECT_EQ(readFile(file), old);
      EXPECT_TRUE(QFile::exists(lockFile)) << "another program's lock was removed";
      const QString who = l.lock.section(QLatin1Char(','), 1, 1);
      EXPECT_EQ(e.message(), QStringLiteral("Could not save %1: the file is locked, open in another program by %2 on "
                                            "%3 since 17.12.2026 09:16: close it there, or, once that program has "
                                            "ended, remove its lock file %4")
                                 .arg(file, who, l.lock.section(QLatin1Char(','), 2, 2), lockFile));
    }
    QFile::remove(lockFile);
  }
  // The lock is looked for beside the file the name truly leads to: here
  // through a relative link in a folder reached through a link.
  {
    const QString home = dir.filePath(QStringLiteral("home")), disk = dir.filePath(QStringLiteral("disk"));
    for (const QString &folder : {home + QStringLiteral("/Shared"), disk + QStringLiteral("/Documents"),
                                  disk + QStringLiteral("/Shared")})
      ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(disk + QStringLiteral("/Documents"), home + QStringLiteral("/Documents")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../Shared/Linked.doc"), home + QStringLiteral("/Documents/Linked.doc")));
    writeFile(disk + QStringLiteral("/Shared/Linked.doc"), old);
    writeFile(disk + QStringLiteral("/Shared/.~lock.Linked.doc#"), locks[2].lock.toUtf8());
    EXPECT_THROW(manual->saveAs(home + QStringLiteral("/Documents/Linked.doc"), word::Document::Format::Word97),
                 word::Error);
    EXPECT_EQ(readFile(disk + QStringLiteral("/Shared/Linked.doc")), old);
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/Shared/Linked.doc")));
  }
  manual->close();
}

// A lock file not in the office's form (4 KB of garbage, binary bytes,
// escape characters in a name, nothing at all) holds its file, is called
// so and is named; a holder's long name is cut. No control character of a
// lock reaches the message.
TEST(WordDocuments, ALockNotInTheOfficesFormIsNamedAndItsHolderCut) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  auto manual = app.documents().add();
  QByteArray garbage;
  for (int i = 0; garbage.size() < 4096; ++i)
    garbage += QByteArray::number(i * 7919 % 1000) + (i % 5 ? "," : ";");
  QByteArray binary;
  for (int i = 0; i < 300; ++i)
    binary += char(i * 37);
  const QString host = QSysInfo::machineHostName();
  const struct {
    const char *what;
    QByteArray lock;
    QString says; // empty: not in the office's form
  } cases[] = {
      {"4 KB of garbage", garbage, QString()},
      {"binary bytes", binary, QString()},
      {"escape characters in the name", ",me\x1b]0;owned\x07\x1b[2J,host,17.12.2026 09:16,file:///p;", QString()},
      {"empty", QByteArray(), QString()},
      {"a long name",
       ("," + QByteArray(300, 'n') + ",elsewhere,17.12.2026 09:16,file:///home/n/.config/libreoffice/4;"),
       QStringLiteral("by %1%2 on elsewhere since").arg(QString(40, QLatin1Char('n')), QChar(0x2026))},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = QStringLiteral("locked %1.doc").arg(&c - cases);
    const QString file = dir.filePath(name);
    const QString lockFile = dir.filePath(QStringLiteral(".~lock.%1#").arg(name));
    writeFile(file, "the user's");
    writeFile(lockFile, c.lock);
    try {
      manual->saveAs(file, word::Document::Format::Word97);
      ADD_FAILURE() << "saved over a locked file";
    } catch (const word::Error &e) {
      const QString m = e.message();
      if (c.says.isEmpty())
        EXPECT_EQ(m, QStringLiteral("Could not save %1: the file is locked: its lock file %2 is not in the office's "
                                    "form, so it does not tell who holds the file; once no program has the file "
                                    "open, remove that lock file")
                         .arg(file, lockFile));
      else
        EXPECT_TRUE(m.contains(c.says) && m.contains(lockFile)) << m.toStdString();
      for (const QChar ch : m)
        EXPECT_NE(ch.category(), QChar::Other_Control) << m.toStdString();
    }
    EXPECT_EQ(readFile(file), "the user's");
    EXPECT_EQ(readFile(lockFile), c.lock);
  }
  manual->close();
}

// A file that is missing, or there but no file (a folder, a named pipe), is
// an error that names it and says which, for a template, a document, a part
// and a save; nothing is half-opened and the office is never asked to read
// a pipe.
TEST(WordDocuments, MissingOrUnusableFilesAreErrors) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("pipe.dot"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  auto manual = app.documents().add();
  const int before = app.documents().count();
  const struct {
    QString path;
    const char *says;
  } cases[] = {
      {dir.filePath(QStringLiteral("missing.dot")), "does not exist"},
      {dir.path(), "is a folder, not a file"},
      {fifo, "is a named pipe (FIFO), not a file"},
  };
  const std::function<void(const QString &)> uses[] = {
      [&](const QString &p) { app.documents().add(p); },
      [&](const QString &p) { app.documents().open(p); },
      [&](const QString &p) { manual->selection().insertFile(p); },
      [&](const QString &p) { manual->saveAs(p); },
  };
  for (const auto &c : cases)
    for (size_t use = 0; use < std::size(uses); ++use) {
      if (use == 3 && c.path.endsWith(QStringLiteral("missing.dot")))
        continue; // a new file to save: no error
      try {
        uses[use](c.path);
        ADD_FAILURE() << "use " << use << " of " << c.path.toStdString() << " must be an error";
      } catch (const word::Error &e) {
        EXPECT_TRUE(e.message().contains(c.path)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String(use == 3 && c.path == dir.path() ? "is a folder" : c.says)))
            << e.message().toStdString();
      }
    }
  EXPECT_EQ(app.documents().count(), before) << "nothing half-opened stays behind";
  EXPECT_EQ(manual->text(), QString());
  manual->close();
}

// Every name in a folder as the file system holds it (a name that is not
// UTF-8 too, which Qt does not list), as hex.
static QStringList everythingIn(const QString &folder) {
  QStringList names;
  if (DIR *d = ::opendir(QFile::encodeName(folder).constData())) {
    while (const dirent *e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names << QString::fromLatin1(QByteArray(e->d_name).toHex());
    ::closedir(d);
  }
  names.sort();
  return names;
}
static QString hexName(const QByteArray &name) { return QString::fromLatin1(name.toHex()); }

// Writes a file under a name given as bytes (one that need not be UTF-8).
static void writeRawName(const QString &folder, const QByteArray &name, const QByteArray &bytes) {
  const QByteArray path = QFile::encodeName(folder) + '/' + name;
  FILE *f = std::fopen(path.constData(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
  std::fclose(f);
}

static QByteArray readRawName(const QString &folder, const QByteArray &name) {
  QByteArray bytes;
  if (FILE *f = std::fopen((QFile::encodeName(folder) + '/' + name).constData(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      bytes.append(buffer, qsizetype(n));
    std::fclose(f);
  }
  return bytes;
}

static int modeOf(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Sets save faults for the life of a test step.
struct FaultsAs {
  explicit FaultsAs(const word::SaveFaults &f) { word::setSaveFaults(f); }
  ~FaultsAs() { word::setSaveFaults({}); }
};

// An office whose locale cannot write a name (one left running from before,
// under the POSIX locale) still saves under that name: the document's bytes
// are written here. Files of other programs in the folder (under names that
// are not UTF-8, made before the save or while it runs) are never touched,
// by a save that works or one that fails.
TEST(WordDocuments, ANameTheOfficesLocaleCannotWriteIsSavedAndOtherFilesStay) {
  REQUIRE_OFFICE();
  QTemporaryDir dir, profile, out;
  const QString standIn = dir.filePath(QStringLiteral("soffice-posix"));
  writeFile(standIn, QStringLiteral("#!/bin/sh\nLC_ALL=C; export LC_ALL\nexec '%1' \"$@\"\n")
                         .arg(word::OfficeOptions::findProgram())
                         .toUtf8());
  QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  word::OfficeOptions options = testOptions(QStringLiteral("posix"), profile.path());
  options.program = standIn;
  auto app = word::Application::attachOrStart(options);
  const QuitAtTheEnd quitAtTheEnd{app.get()};
  auto manual = app->documents().add();
  manual->selection().insertAfter(QStringLiteral("Manual"));

  // What the office would write for the name under its locale (Latin-1),
  // there before the save; and one another program writes during it.
  const QByteArray before = "Kaffeer\xf6ster O'Brien.doc", during = "Download \xe9t\xe9.part";
  writeRawName(out.path(), before, "another program's file");
  const QString latin = out.filePath(QStringLiteral("Kaffeeröster O'Brien.doc"));
  const QString greek = out.filePath(QStringLiteral("Ωμέγα.doc"));
  {
    const FaultsAs faults({-1, 0, [&](const QString &) { writeRawName(out.path(), during, "being downloaded"); }});
    for (const QString &path : {latin, greek}) {
      ASSERT_NO_THROW(manual->saveAs(path, word::Document::Format::Word97)) << path.toStdString();
      EXPECT_TRUE(readFile(path).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) << path.toStdString();
    }
  }
  QStringList expected = {hexName(before), hexName(during), hexName(latin.section('/', -1).toUtf8()),
                          hexName(greek.section('/', -1).toUtf8())};
  expected.sort();
  EXPECT_EQ(everythingIn(out.path()), expected);

  // A save that fails meanwhile takes away its own file alone.
  ::unlink((QFile::encodeName(out.path()) + '/' + during).constData());
  {
    const FaultsAs faults({0, ENOSPC, [&](const QString &) {}});
    writeRawName(out.path(), during, "being downloaded");
    EXPECT_THROW(manual->saveAs(out.filePath(QStringLiteral("Ωμέγα 2.doc")), word::Document::Format::Word97),
                 word::Error);
  }
  EXPECT_EQ(everythingIn(out.path()), expected);
  EXPECT_EQ(readRawName(out.path(), before), "another program's file");
  manual->close();
  // Names that are not UTF-8 are beyond the temporary folder's own removal.
  for (const QByteArray &raw : {before, during})
    ::unlink((QFile::encodeName(out.path()) + '/' + raw).constData());
}

// A save that cannot be completed (the disk fills up while it is written;
// the file written has parts never written or is not whole) is an error that
// says why, leaves no file behind, and keeps an earlier manual byte for byte
// with its permissions; with no earlier manual, no file is there afterwards.
// A save that works keeps the permissions of the file it replaces.
TEST(WordDocuments, ASaveThatCannotBeCompletedKeepsTheEarlierManual) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir out;
  auto manual = app.documents().add();
  for (int i = 0; i < 40; ++i)
    manual->selection().insertAfter(QStringLiteral("A paragraph of the manual, number %1.\n").arg(i));
  const QByteArray earlier = QByteArrayLiteral("the earlier manual, 25 KB in real life");

  // Parts never written: the file keeps its length with nothing in it.
  const auto punchHoles = [](const QString &path) {
    const qint64 size = QFileInfo(path).size();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(0);
    f.resize(size);
  };
  // Its structure damaged: the compound file's directory sector zeroed.
  const auto damage = [](const QString &path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray head = f.read(512);
    const int shift = uchar(head[30]) | uchar(head[31]) << 8;
    const quint32 dir = quint32(uchar(head[48]) | uchar(head[49]) << 8 | uchar(head[50]) << 16 | uchar(head[51]) << 24);
    f.seek((qint64(dir) + 1) << shift);
    f.write(QByteArray(1 << shift, '\0'));
  };
  const struct {
    const char *name;
    word::SaveFaults faults;
    const char *says;
  } cases[] = {
      {"the disk fills up", {4096, ENOSPC, {}}, "no space is left on the device"},
      {"the quota is used up", {0, EDQUOT, {}}, "the disk quota of this user is used up"},
      {"parts never written", {-1, 0, punchHoles}, "parts of it were never written"},
      {"its structure damaged", {-1, 0, damage}, "parts of it were never written"},
  };
  for (const bool withEarlier : {true, false}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withEarlier ? ", with an earlier manual" : ", with none"));
      const QString path = out.filePath(QStringLiteral("Manual.doc"));
      QFile::remove(path);
      if (withEarlier) {
        writeFile(path, earlier);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
      }
      const QStringList before = everythingIn(out.path());
      {
        const FaultsAs faults(c.faults);
        try {
          manual->saveAs(path, word::Document::Format::Word97);
          ADD_FAILURE() << "the save went through";
        } catch (const word::Error &e) {
          EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
          EXPECT_TRUE(e.message().startsWith(QStringLiteral("Could not save %1: ").arg(path)))
              << e.message().toStdString();
        }
      }
      EXPECT_EQ(everythingIn(out.path()), before) << "a file was left behind or taken away";
      if (withEarlier) {
        EXPECT_EQ(readFile(path), earlier);
        EXPECT_EQ(modeOf(path), 0640);
      }
    }
  }
  // Done right, the new manual takes the earlier one's place and permissions.
  const QString path = out.filePath(QStringLiteral("Manual.doc"));
  writeFile(path, earlier);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  ASSERT_NO_THROW(manual->saveAs(path, word::Document::Format::Word97));
  EXPECT_TRUE(readFile(path).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
  EXPECT_EQ(modeOf(path), 0640);
  EXPECT_EQ(everythingIn(out.path()), QStringList{hexName("Manual.doc")}) << "no lock file, no other file";
  EXPECT_EQ(manual->fullName(), path);
  manual->close();
}

// A manual saved onto a link, a chain of links or a dangling link is written
// at the chain's end, as a new file with the earlier one's mode, and every
// link stays; the new file is its owner's alone from before its first byte.
TEST(WordDocuments, AManualSavedOntoALinkReplacesTheFileAtTheLinksEnd) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  auto manual = app.documents().add();
  manual->selection().insertAfter(QStringLiteral("The new manual"));
  const auto at = [&dir](const char *name) { return dir.filePath(QString::fromUtf8(name)); };
  const auto link = [&](const char *to, const char *name) {
    ASSERT_EQ(::symlink(to, QFile::encodeName(at(name)).constData()), 0);
  };
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shared")));
  const QByteArray earlier = "the earlier manual";
  writeFile(at("shared/Manual.doc"), earlier);
  ASSERT_EQ(::chmod(QFile::encodeName(at("shared/Manual.doc")).constData(), 0640), 0);
  writeFile(at("shared/Chained.doc"), earlier);
  ASSERT_EQ(::chmod(QFile::encodeName(at("shared/Chained.doc")).constData(), 0640), 0);
  link("shared/Manual.doc", "link.doc");
  link("shared/Chained.doc", "chain2.doc");
  link(QFile::encodeName(at("chain2.doc")).constData(), "chain1.doc");
  link("shared/Made.doc", "dangling.doc");
  const struct {
    const char *saved, *lands;
    QStringList links;
    int mode;
  } cases[] = {
      {"link.doc", "shared/Manual.doc", {QStringLiteral("link.doc")}, 0640},
      {"chain1.doc", "shared/Chained.doc", {QStringLiteral("chain1.doc"), QStringLiteral("chain2.doc")}, 0640},
      {"dangling.doc", "shared/Made.doc", {QStringLiteral("dangling.doc")}, int(0666 & ~files::currentUmask())},
  };
  QList<int> modesWhenMade;
  files::setCallsForTests({.created = [&](int fd, const QString &) {
    struct stat st {};
    modesWhenMade << (::fstat(fd, &st) == 0 ? int(st.st_mode & 07777) : -1);
  }});
  for (const auto &c : cases) {
    SCOPED_TRACE(c.saved);
    struct stat before {};
    ::stat(QFile::encodeName(at(c.lands)).constData(), &before);
    ASSERT_NO_THROW(manual->saveAs(at(c.saved), word::Document::Format::Word97));
    EXPECT_TRUE(readFile(at(c.lands)).startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")));
    const QFileInfo end(at(c.lands));
    EXPECT_TRUE(end.isFile() && !end.isSymLink());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(at(c.lands)).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the earlier file must be replaced by a new one";
    EXPECT_EQ(int(after.st_mode & 07777), c.mode);
    for (const QString &name : c.links)
      EXPECT_TRUE(QFileInfo(dir.filePath(name)).isSymLink()) << name.toStdString();
  }
  files::setCallsForTests({});
  EXPECT_EQ(modesWhenMade, QList<int>({0600, 0600, 0600}));

  // The file at the end is open in the office with changes the user has not
  // saved, by the link's name or its own: a save onto the link is refused
  // and the file stays as it was.
  for (const char *opened : {"link.doc", "shared/Manual.doc"}) {
    SCOPED_TRACE(opened);
    auto viewed = app.documents().open(at(opened));
    viewed->selection().insertAfter(QStringLiteral("The user's own words. "));
    const QByteArray before = readFile(at("shared/Manual.doc"));
    try {
      manual->saveAs(at("link.doc"), word::Document::Format::Word97);
      ADD_FAILURE() << "saved over a file open with changes";
    } catch (const word::Error &e) {
      EXPECT_TRUE(e.message().contains(QStringLiteral("changes that are not saved"))) << e.message().toStdString();
    }
    EXPECT_EQ(readFile(at("shared/Manual.doc")), before);
    viewed->close();
  }
  manual->close();
}

// A new manual gets the mode the umask gives (read as the octal number it
// is), not the new file's private one; the next save into a folder removes
// the file a save that was killed left there, and leaves a running
// program's alone.
TEST(WordDocuments, ANewManualTakesTheUmasksModeAndAKilledSavesFileGoes) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  auto manual = app.documents().add();
  manual->selection().insertAfter(QStringLiteral("The new manual"));

  const QString killedName = newFileNameOfAnEndedProgram();
  const QString runningName = files::newFileNameOf(QCoreApplication::applicationPid());
  writeFile(dir.filePath(killedName), QByteArray(100000, 'x'));
  writeFile(dir.filePath(runningName), "being written");

  const mode_t umaskBefore = ::umask(027);
  const QString path = dir.filePath(QStringLiteral("Manual.doc"));
  EXPECT_NO_THROW(manual->saveAs(path, word::Document::Format::Word97));
  ::umask(umaskBefore);
  EXPECT_EQ(modeOf(path), 0640);
  QStringList expected = {QStringLiteral("Manual.doc"), runningName};
  expected.sort();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
  manual->close();
}

// The whole-file check finds the damage of each format that the disk or a
// file system that fails may leave: a Word document whose first allocation
// sector was never written, a zip archive (.docx, .odt) whose directory runs
// past the file's end, an RTF document cut before its closing brace or in
// the middle. Each is an error that says so, and the earlier manual stays.
TEST(WordDocuments, TheWholeFileCheckFindsTheDamageOfEachFormat) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir out;
  auto manual = app.documents().add();
  for (int i = 0; i < 20; ++i)
    manual->selection().insertAfter(QStringLiteral("{A paragraph} of the manual, number %1.\n").arg(i));
  const auto u32 = [](const QByteArray &b, qsizetype at) {
    return quint32(uchar(b[at]) | uchar(b[at + 1]) << 8 | uchar(b[at + 2]) << 16 | quint32(uchar(b[at + 3])) << 24);
  };
  const auto edit = [](const QString &path, const std::function<void(QByteArray &)> &change) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    change(bytes);
    f.resize(0);
    f.seek(0);
    f.write(bytes);
  };
  const auto firstFatSectorZeroed = [&](const QString &path) {
    edit(path, [&](QByteArray &b) {
      const int shift = uchar(b[30]) | uchar(b[31]) << 8;
      const qsizetype at = (qsizetype(u32(b, 76)) + 1) << shift;
      b.replace(at, qsizetype(1) << shift, QByteArray(qsizetype(1) << shift, '\0'));
    });
  };
  const auto directoryPastTheEnd = [&](const QString &path) {
    edit(path, [&](QByteArray &b) {
      const qsizetype end = b.lastIndexOf("PK\x05\x06");
      const quint32 size = quint32(b.size());
      for (int i = 0; i < 4; ++i)
        b[end + 12 + i] = char(size >> (8 * i));
    });
  };
  const auto cutBeforeTheClosingBrace = [&](const QString &path) {
    edit(path, [](QByteArray &b) { b.truncate(b.lastIndexOf('}')); });
  };
  const auto cutInTheMiddle = [&](const QString &path) {
    edit(path, [](QByteArray &b) { b.truncate(b.indexOf('}', b.size() / 2) + 1); });
  };
  const struct {
    const char *name;
    std::function<void(const QString &)> damage;
    const char *says;
  } cases[] = {
      {"Manual.doc", firstFatSectorZeroed, "parts of it were never written"},
      {"Manual.docx", directoryPastTheEnd, "its table of contents is damaged"},
      {"Manual.odt", directoryPastTheEnd, "its table of contents is damaged"},
      {"Manual.rtf", cutBeforeTheClosingBrace, "it is not a whole RTF document"},
      {"Manual.rtf", cutInTheMiddle, "it is not a whole RTF document"},
  };
  const QByteArray earlier = "the earlier manual";
  for (const auto &c : cases) {
    const QString path = out.filePath(QString::fromUtf8(c.name));
    SCOPED_TRACE(std::string(c.name) + ": " + c.says);
    // Undamaged, the same save goes through.
    ASSERT_NO_THROW(manual->saveAs(path));
    writeFile(path, earlier);
    {
      const FaultsAs faults({-1, 0, c.damage});
      try {
        manual->saveAs(path);
        ADD_FAILURE() << "the damaged file was taken for whole";
      } catch (const word::Error &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
      }
    }
    EXPECT_EQ(readFile(path), earlier);
  }
  manual->close();
}
