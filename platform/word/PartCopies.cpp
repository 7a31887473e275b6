// Word 97 copies of parts, made by an office of their own.
//
// The compiling office's own insert of a part of any kind but Word 97 is
// where parts go wrong: it may ask its user a question on the screen (and
// wait), it may abort the whole office, and it loses what the part says
// (tracked changes, notes behind the wrong words, sections' own page
// numbering). A Word 97 copy of the part goes in as the part says. The copy
// is made by a second office: always headless, on a pipe and profile of its
// own, so it can show nothing, and whatever becomes of it costs that copy
// alone.
//
// A copy is kept per version of the file (its path, device, inode, size and
// times of change), so a repeated Build does not make it again. Beside it a
// check names that version and the copy's size and digest: a copy is used
// only when it matches its check (not damaged, cut short or swapped for
// another's), else it is made again. Each use renews its file times, and
// what no Build has used for 60 days is removed.
//
// The folder is used only when it is a folder (not a link) of this user's
// that nobody else may read or write: a link to the user's own files, to
// another user's folder or to a shared one, and a folder others may write,
// get no copies (parts go in as they are) and are left as they are. In it
// a Build reads, writes, renews and removes only files of its own forms
// (the copy, its check, a kept reason and their half-written versions,
// named by the version's key), each as the file of this user's it finds
// under that name, never through a link: a check or reason is written under
// a new name and put in place by a rename, which replaces whatever had the
// name rather than writing where it leads.
//
// The reason a version could not be copied is kept too, but only when it
// lies in the file itself: damaged, protected by a password, one the office
// would ask about, one that makes the office close by itself each time it
// reads it. A cause that passes (the office that copies ended or stopped
// from outside, or past its time limit, a full folder for temporary files,
// low memory, a file that could not be read for the moment) costs the part
// this Build only.
#include "platform/word/WordPrivate.h"
#include "platform/word/Containers.h"

#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>


namespace word {
namespace detail {

namespace {

// The converter, while it runs, and the profile folder of the compiling
// office it serves. One this program started does not outlive the program:
// it is asked to end, and ended, when the program ends.
struct Converter {
  std::shared_ptr<Session> session;
  QString servesProfile;
  ~Converter() {
    if (!session)
      return;
    // Its handles are not let go: the program's connection to offices may
    // be gone by now.
    const auto kept = new std::shared_ptr<Session>(std::move(session));
    if ((*kept)->pid <= 0 || !(*kept)->connected)
      return;
    const pid_t group = static_cast<pid_t>((*kept)->pid);
    ::kill(-group, SIGTERM);
    for (int waited = 0; waited < 100 && ::kill(-group, 0) == 0; ++waited) {
      ::waitpid(group, nullptr, WNOHANG);
      ::usleep(20000);
    }
    ::kill(-group, SIGKILL);
    ::waitpid(group, nullptr, WNOHANG);
  }
};
Converter &converter() {
  static Converter c;
  return c;
}

QString profileOf(const Session &compiling) {
  return compiling.options.profileFolder();
}

QString copiesFolder(const Session &compiling) { return profileOf(compiling) + QStringLiteral("/part-copies"); }

// The copies folder, opened, while it is used.
struct Folder {
  int fd = -1;
  QString path;
  Folder() = default;
  Folder(const Folder &) = delete;
  Folder &operator=(const Folder &) = delete;
  ~Folder() {
    if (fd >= 0)
      ::close(fd);
  }
  QString pathOf(const QString &name) const { return path + QLatin1Char('/') + name; }
};

// Opens the copies folder when a Build may use it: made when missing, a
// folder and no link, this user's, that no one else may write; one that
// others may read too (as an earlier version made it) is made private.
// False, and why, when it may not be used.
bool openCopies(const QString &path, Folder &folder, QString &why) {
  const QByteArray name = QFile::encodeName(path);
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
    why = QStringLiteral("it cannot be made (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    why = errno == ELOOP || errno == ENOTDIR ? QStringLiteral("it is a link or no folder")
                                             : QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    why = QString::fromLocal8Bit(std::strerror(errno));
  else if (st.st_uid != ::getuid())
    why = QStringLiteral("it is not yours");
  else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    why = QStringLiteral("others may write in it");
  else if ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0)
    why = QStringLiteral("others may read it and it cannot be made private (%1)")
              .arg(QString::fromLocal8Bit(std::strerror(errno)));
  if (!why.isEmpty()) {
    ::close(fd);
    return false;
  }
  folder.fd = fd;
  folder.path = path;
  return true;
}

// Whether `name` in the folder is a plain file of this user's (not a link,
// not another user's): what a Build made there. Its size in `size`.
bool ownFile(const Folder &folder, const QString &name, qint64 *size = nullptr) {
  struct stat st {};
  if (::fstatat(folder.fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
    return false;
  if (size)
    *size = st.st_size;
  return true;
}

// Opens `name` in the folder for reading when it is a plain file of this
// user's; never through a link.
bool openOwn(const Folder &folder, const QString &name, QFile &file) {
  const int fd = ::openat(folder.fd, QFile::encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
      !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  return true;
}

// The forms of the files a Build makes in the folder: a copy, its check
// and a kept reason, named by the version's key, and each of them half
// written, with the process that writes it; and the lock file the office
// that copies leaves beside a copy it was writing when it was ended.
const QRegularExpression &madeHere() {
  static const QRegularExpression form(QStringLiteral(
      "^(?:[0-9a-f]{40}(?:\\.(doc|check|refused)|\\.[0-9]+\\.part\\.(?:doc|check|refused))|"
      "\\.~lock\\.[0-9a-f]{40}\\.[0-9]+\\.part\\.doc#)$"));
  return form;
}

// The room a copy may need in the folder: the office writes it beside a
// temporary file of its own. An office that cannot write there does not
// fail: it tries again and again, at full processor, until its time is up.
qint64 roomNeeded(const QString &part) { return (16ll << 20) + 4 * std::max<qint64>(QFileInfo(part).size(), 0); }

qint64 roomIn(const Folder &folder) {
  struct statvfs st {};
  if (::fstatvfs(folder.fd, &st) != 0)
    return -1;
  if (st.f_files > 0 && (::geteuid() == 0 ? st.f_ffree : st.f_favail) < 16)
    return 0; // no file can be made there
  return qint64(::geteuid() == 0 ? st.f_bfree : st.f_bavail) * qint64(st.f_frsize);
}

// What names one version of a file, or empty when it cannot be told.
QString versionKey(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0)
    return QString();
  const QByteArray id = QFile::encodeName(path) + '\0' + QByteArray::number(qulonglong(st.st_dev)) + ':' +
                        QByteArray::number(qulonglong(st.st_ino)) + ':' + QByteArray::number(qlonglong(st.st_size)) +
                        ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.' +
                        QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':' +
                        QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.' +
                        QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
  return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex());
}

// The converter's office, started when none of ours listens on its pipe.
Session &converterFor(const Session &compiling) {
  Converter &c = converter();
  const QString profile = profileOf(compiling);
  if (c.session && c.session->connected && c.servesProfile != profile)
    endPartConverter(); // one that serves another office is not needed
  if (c.session && !c.session->connected) {
    releaseSession(*c.session);
    c.session.reset();
  }
  if (!c.session) {
    OfficeOptions options = compiling.options;
    options.pipeName = compiling.pipe + QStringLiteral("-parts");
    options.profileDir = partConverterProfile(profile);
    options.display = OfficeOptions::Display::Headless;
    c.session = openSession(options, true);
    c.servesProfile = profile;
  }
  return *c.session;
}

CopyFaults &copyFaults() {
  static CopyFaults f;
  return f;
}

// The memory the machine has left for a new program, in bytes; -1 when it
// cannot be told.
qint64 memoryLeft() {
  if (copyFaults().memoryLeft)
    return copyFaults().memoryLeft();
  QFile f(QStringLiteral("/proc/meminfo"));
  if (!f.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("MemAvailable:"))
      return line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
  return -1;
}

// Less memory than an office needs to read a part.
constexpr qint64 kLowMemory = 256ll << 20;

// The cause, when one that passes is found, of a failure of the office
// `pid` to copy the part at `path` whose version was `key` when the copy
// began; empty when none is.
QString passingCause(const OfficeOptions &options, qint64 pid, const QString &path, const QString &key) {
  if (const QString why = unreadableReason(path); !why.isEmpty())
    return QStringLiteral("the file %1 for the moment").arg(why);
  if (versionKey(path) != key)
    return QStringLiteral("the file changed while it was being read");
  if (const QString full = fullTemporaryFolder(options, pid); !full.isEmpty())
    return QStringLiteral("the folder for the office's temporary files (%1) is full").arg(full);
  if (const qint64 left = memoryLeft(); left >= 0 && left < kLowMemory)
    return QStringLiteral("the machine is low on memory (%1 MB left)").arg(left >> 20);
  return QString();
}

// The check of a copy: the version it is the copy of, its size and digest.
QByteArray checkOf(const QString &key, const uchar *bytes, qint64 size) {
  const QByteArray digest = QCryptographicHash::hash(
                                QByteArrayView(reinterpret_cast<const char *>(bytes), size), QCryptographicHash::Sha256)
                                .toHex();
  return key.toLatin1() + ' ' + QByteArray::number(size) + ' ' + digest + '\n';
}

QByteArray checkOfFile(const QString &key, QFile &f) {
  if (f.size() == 0)
    return checkOf(key, nullptr, 0);
  const uchar *bytes = f.map(0, f.size());
  return bytes ? checkOf(key, bytes, f.size()) : QByteArray();
}

// Whether the copy `copy` is whole and the copy of the version `key`, as
// its check `check` says: the size first, which costs nothing, then the
// digest. Both must be plain files of this user's.
bool matchesCheck(const Folder &folder, const QString &copy, const QString &check, const QString &key) {
  QFile c;
  if (!openOwn(folder, check, c))
    return false;
  const QByteArray said = c.read(256);
  const QList<QByteArray> fields = said.trimmed().split(' ');
  if (fields.size() != 3 || fields[0] != key.toLatin1())
    return false;
  qint64 size = -1;
  if (!ownFile(folder, copy, &size) || size != fields[1].toLongLong())
    return false;
  QFile f;
  return openOwn(folder, copy, f) && checkOfFile(key, f) == said;
}

// Marks a file as used now: its times are what pruning goes by. A link is
// not followed.
void renew(const Folder &folder, const QString &name) {
  ::utimensat(folder.fd, QFile::encodeName(name).constData(), nullptr, AT_SYMLINK_NOFOLLOW);
}

// A reason kept for a version of a file: the end of the sentence that says
// why it was left out.
QString keptReason(const Folder &folder, const QString &name) {
  QFile f;
  return openOwn(folder, name, f) ? QString::fromUtf8(f.read(4096)) : QString();
}

// Writes a small file of the copies folder whole, or not at all: under a
// name of its own, then renamed over `name`, which replaces whatever had
// that name (a link included) rather than writing where it leads. Empty
// when written, else why not.
QString writeWhole(const Folder &folder, const QString &name, const QByteArray &bytes) {
  if (bytes.isEmpty())
    return QStringLiteral("there was nothing to write");
  const QString dot = name.section(QLatin1Char('.'), -1);
  const QByteArray partial =
      QFile::encodeName(QStringLiteral("%1.%2.part.%3").arg(name.section(QLatin1Char('.'), 0, -2)).arg(::getpid()).arg(dot));
  ::unlinkat(folder.fd, partial.constData(), 0); // a half-written one of an earlier process of this number
  const int fd = ::openat(folder.fd, partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return QString::fromLocal8Bit(std::strerror(errno));
  qint64 written = 0;
  errno = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
    if (n <= 0)
      break;
    written += n;
  }
  const int error = written < bytes.size() ? (errno ? errno : ENOSPC) : ::fsync(fd) != 0 ? errno : 0;
  ::close(fd);
  if (error == 0 && ::renameat(folder.fd, partial.constData(), folder.fd, QFile::encodeName(name).constData()) == 0)
    return QString();
  const int cause = error ? error : errno;
  ::unlinkat(folder.fd, partial.constData(), 0);
  return cause == EISDIR ? QStringLiteral("%1 is a folder").arg(folder.pathOf(name))
                         : QStringLiteral("%1 cannot be written (%2)")
                               .arg(folder.pathOf(name), QString::fromLocal8Bit(std::strerror(cause)));
}

void keepReason(const Folder &folder, const QString &name, const QString &reason) {
  writeWhole(folder, name, reason.toUtf8());
}

// The part's cause alone, without the `what` a sentence begins with.
QString causeIn(const QString &message, const QString &what) {
  return message.startsWith(what + QStringLiteral(": ")) ? message.mid(what.size() + 2) : message;
}

// Has the converter write a Word 97 copy of `path` to `copy`. Throws
// NotReadable with the cause when the office cannot read the part,
// NotWritten when it could not write the copy, OfficeGone when the
// converter went, Error for anything else.
void convert(Session &s, const QString &path, const QString &copy, const QString &what) {
  guarded(&s, what, [&] {
    rtl::OUString filter;
    try {
      filter = checkInsertable(s, QFileInfo(path), what);
    } catch (const Error &e) {
      throw NotReadable(causeIn(e.message(), what));
    }
    if (copyFaults().whileCopying)
      copyFaults().whileCopying(s.pid);
    makeWord97Copy(s, path, copy, filter);
  });
}

} // namespace

QString partConverterProfile(const QString &profile) { return profile + QStringLiteral("/part-converter"); }

namespace {

// Removes what no Build has used for 60 days, and what a program that ended
// left half-written a day ago: files of the folder's own forms alone, each
// a plain file of this user's; anything else there is left as it is.
void pruneUnused(const Folder &folder) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  const int fd = ::dup(folder.fd);
  DIR *dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    if (fd >= 0)
      ::close(fd);
    return;
  }
  ::rewinddir(dir);
  QList<QByteArray> names;
  while (const dirent *entry = ::readdir(dir))
    names << QByteArray(entry->d_name);
  ::closedir(dir);
  for (const QByteArray &name : names) {
    const QRegularExpressionMatch form = madeHere().match(QFile::decodeName(name));
    if (!form.hasMatch())
      continue;
    struct stat st {};
    if (::fstatat(folder.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::getuid())
      continue;
    const bool whole = !form.captured(1).isEmpty();
    if (st.st_mtim.tv_sec < now - (whole ? 60 : 1) * 24 * 3600)
      ::unlinkat(folder.fd, name.constData(), 0);
  }
}

// What the Build is told about copies beyond each part's own refusal.
QStringList &copyNotes() {
  static QStringList notes;
  return notes;
}

void note(const QString &text) {
  if (!copyNotes().contains(text))
    copyNotes() << text;
}

} // namespace

void pruneUnusedCopies(const QString &path) {
  Folder folder;
  QString why;
  if (openCopies(path, folder, why))
    pruneUnused(folder);
}

PartCopy word97CopyOf(const Session &compiling, const QString &path, const QString &what) {
  const QString key = versionKey(path);
  if (key.isEmpty())
    return {};
  Folder folder;
  if (QString why; !openCopies(copiesFolder(compiling), folder, why)) {
    note(QStringLiteral("Parts that are not Word 97 documents went in as they are, without a Word 97 copy: the "
                        "folder for part copies, %1, is not used, as %2.")
             .arg(copiesFolder(compiling), why));
    return {};
  }
  // Once per run of the program for each folder.
  static QSet<QString> pruned;
  if (!pruned.contains(folder.path)) {
    pruned.insert(folder.path);
    pruneUnused(folder);
  }
  const QString copy = key + QStringLiteral(".doc");
  const QString check = key + QStringLiteral(".check");
  const QString refused = key + QStringLiteral(".refused");
  if (matchesCheck(folder, copy, check, key)) {
    renew(folder, copy);
    renew(folder, check);
    return {folder.pathOf(copy), QString()};
  }
  if (const QString reason = keptReason(folder, refused); !reason.isEmpty()) {
    renew(folder, refused);
    return {QString(), reason + QStringLiteral(" (found when this version of the file was first read: it is read "
                                               "again once the file changes)")};
  }
  // No room for the copy: the office is not asked to write it there.
  const auto noRoom = [&]() -> QString {
    const qint64 room = roomIn(folder);
    if (room < 0 || room >= roomNeeded(path))
      return QString();
    return QStringLiteral("there is no room for its Word 97 copy in the folder for part copies, %1 (%2 MB free): "
                          "make room there and build again")
        .arg(folder.path)
        .arg(room >> 20);
  };
  if (const QString full = noRoom(); !full.isEmpty())
    return {QString(), full};

  // Written under a name of its own and put in place whole, its check first:
  // a Build that runs meanwhile never reads half a copy, and one that reads
  // a copy and a check of two Builds finds they do not match and makes its
  // own.
  const QString partial = QStringLiteral("%1.%2.part.doc").arg(key).arg(QCoreApplication::applicationPid());
  const QString partialPath = folder.pathOf(partial);
  const auto removePartial = [&] {
    ::unlinkat(folder.fd, QFile::encodeName(partial).constData(), 0);
    // The lock the office that copies leaves when it is ended while it writes.
    ::unlinkat(folder.fd, QFile::encodeName(QLatin1String(kOfficeLockPrefix) + partial + QLatin1String(kOfficeLockSuffix)).constData(), 0);
  };
  removePartial();
  bool crashedBefore = false;
  for (int attempt = 1;; ++attempt) {
    Session *s = nullptr;
    try {
      s = &converterFor(compiling);
    } catch (const OfficeGone &e) {
      if (e.stoppedFromOutside())
        return {QString(), QStringLiteral("the office that copies parts was stopped from outside while it started, "
                                          "so it was ended")};
      return {}; // no converter: the part goes in as it is
    } catch (const Error &) {
      return {}; // no converter: the part goes in as it is
    }
    try {
      convert(*s, path, partialPath, what);
      QFile made;
      const QByteArray checkLine = openOwn(folder, partial, made) ? checkOfFile(key, made) : QByteArray();
      made.close();
      if (checkLine.isEmpty()) {
        removePartial();
        return {}; // the part goes in as it is
      }
      if (const QString why = writeWhole(folder, check, checkLine); !why.isEmpty()) {
        // The copy is whole and goes in; it is not kept, as nothing could
        // tell a later Build that it is: said, so that the cost of making
        // it each time has a cause the user can mend.
        note(QStringLiteral("A Word 97 copy of %1 could not be kept for later Builds, which make it again each "
                            "time: its check %2.")
                 .arg(path, why));
        return {partialPath, QString()};
      }
      if (::renameat(folder.fd, QFile::encodeName(partial).constData(), folder.fd,
                     QFile::encodeName(copy).constData()) != 0) {
        removePartial();
        return {}; // the part goes in as it is
      }
      return {folder.pathOf(copy), QString()};
    } catch (const OfficeGone &e) {
      removePartial();
      const OfficeOptions options = s->options;
      const qint64 pid = s->pid;
      releaseSession(*s);
      converter().session.reset();
      if (e.stoppedFromOutside())
        return {QString(), QStringLiteral("the office that copies parts was stopped from outside while reading it, "
                                          "so it was ended")};
      if (const QString full = noRoom(); !full.isEmpty())
        return {QString(), full};
      if (e.cause() == OfficeGoneCause::StoppedAnswering)
        return {QString(),
                QString::fromUtf8(goneCost(OfficeGoneCause::StoppedAnswering).whileOn).arg(QStringLiteral("reading"))};
      // It closed: by a fault of its own or ended from outside (as the
      // system ends a program when memory runs out). Tried once more with a
      // new one; only a part that makes it close by itself each time is
      // refused for good.
      if (attempt == 1) {
        crashedBefore = e.crashed();
        continue;
      }
      if (!(crashedBefore && e.crashed()))
        return {QString(), QStringLiteral("the office that copies parts was ended from outside while reading it")};
      const QString reason = QStringLiteral("the office closed by itself each time it read it");
      if (const QString passing = passingCause(options, pid, path, key); !passing.isEmpty())
        return {QString(), reason + QStringLiteral(", but ") + passing};
      keepReason(folder, refused, reason);
      return {QString(), reason};
    } catch (const NotWritten &) {
      removePartial();
      if (const QString full = noRoom(); !full.isEmpty())
        return {QString(), full};
      return {}; // the part goes in as it is
    } catch (const NotReadable &e) {
      removePartial();
      if (e.couldNotRead)
        return {QString(), e.message()};
      if (const QString passing = passingCause(s->options, s->pid, path, key); !passing.isEmpty())
        return {QString(), QStringLiteral("the office could not read it: %1").arg(passing)};
      keepReason(folder, refused, e.message());
      return {QString(), e.message()};
    } catch (const Error &e) {
      // Nothing known of the file: this Build only.
      removePartial();
      return {QString(), causeIn(e.message(), what)};
    }
  }
}

} // namespace detail

void setCopyFaults(const CopyFaults &faults) { detail::copyFaults() = faults; }

QStringList takeCopyNotes() { return std::exchange(detail::copyNotes(), QStringList()); }

void endPartConverter() {
  detail::Converter &c = detail::converter();
  if (!c.session)
    return;
  try {
    if (c.session->connected)
      detail::quitSession(*c.session);
  } catch (const Error &) {
  }
  detail::releaseSession(*c.session);
  c.session.reset();
}

} // namespace word
