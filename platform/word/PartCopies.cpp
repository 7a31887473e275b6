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
#include <QSaveFile>
#include <QSet>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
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

QByteArray checkOfFile(const QString &key, const QString &file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly))
    return QByteArray();
  if (f.size() == 0)
    return checkOf(key, nullptr, 0);
  const uchar *bytes = f.map(0, f.size());
  return bytes ? checkOf(key, bytes, f.size()) : QByteArray();
}

// Whether `copy` is whole and the copy of the version `key`, as `check`
// says: the size first, which costs nothing, then the digest.
bool matchesCheck(const QString &copy, const QString &check, const QString &key) {
  QFile c(check);
  if (!c.open(QIODevice::ReadOnly))
    return false;
  const QByteArray said = c.read(256);
  const QList<QByteArray> fields = said.trimmed().split(' ');
  if (fields.size() != 3 || fields[0] != key.toLatin1())
    return false;
  if (QFileInfo(copy).size() != fields[1].toLongLong())
    return false;
  return checkOfFile(key, copy) == said;
}

// Marks a file as used now: its times are what pruning goes by.
void renew(const QString &file) { ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), nullptr, 0); }

// A reason kept for a version of a file: the end of the sentence that says
// why it was left out.
QString keptReason(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.read(4096)) : QString();
}

// Writes a small file of the copies folder whole, or not at all.
bool writeWhole(const QString &file, const QByteArray &bytes) {
  QSaveFile f(file);
  return !bytes.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

void keepReason(const QString &file, const QString &reason) { writeWhole(file, reason.toUtf8()); }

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

void pruneUnusedCopies(const QString &folder) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QDateTime unused = now.addDays(-60), abandoned = now.addDays(-1);
  for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
    const bool partial = fi.fileName().contains(QStringLiteral(".part."));
    if (fi.lastModified() < (partial ? abandoned : unused))
      QFile::remove(fi.absoluteFilePath());
  }
}

PartCopy word97CopyOf(const Session &compiling, const QString &path, const QString &what) {
  const QString folder = copiesFolder(compiling);
  const QString key = versionKey(path);
  if (key.isEmpty() || !QDir().mkpath(folder))
    return {};
  // Once per run of the program for each folder.
  static QSet<QString> pruned;
  if (!pruned.contains(folder)) {
    pruned.insert(folder);
    pruneUnusedCopies(folder);
  }
  const QString base = folder + QLatin1Char('/') + key;
  const QString copy = base + QStringLiteral(".doc");
  const QString check = base + QStringLiteral(".check");
  const QString refused = base + QStringLiteral(".refused");
  if (matchesCheck(copy, check, key)) {
    renew(copy);
    renew(check);
    return {copy, QString()};
  }
  if (const QString reason = keptReason(refused); !reason.isEmpty()) {
    renew(refused);
    return {QString(), reason + QStringLiteral(" (found when this version of the file was first read: it is read "
                                               "again once the file changes)")};
  }

  // Written under a name of its own and put in place whole, its check first:
  // a Build that runs meanwhile never reads half a copy, and one that reads
  // a copy and a check of two Builds finds they do not match and makes its
  // own.
  const QString partial = QStringLiteral("%1.%2.part.doc").arg(base).arg(QCoreApplication::applicationPid());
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
      convert(*s, path, partial, what);
      if (!writeWhole(check, checkOfFile(key, partial)) ||
          ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(copy).constData()) != 0) {
        QFile::remove(partial);
        return {}; // the part goes in as it is
      }
      return {copy, QString()};
    } catch (const OfficeGone &e) {
      QFile::remove(partial);
      const OfficeOptions options = s->options;
      const qint64 pid = s->pid;
      releaseSession(*s);
      converter().session.reset();
      if (e.stoppedFromOutside())
        return {QString(), QStringLiteral("the office that copies parts was stopped from outside while reading it, "
                                          "so it was ended")};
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
      keepReason(refused, reason);
      return {QString(), reason};
    } catch (const NotWritten &) {
      QFile::remove(partial);
      return {}; // the part goes in as it is
    } catch (const NotReadable &e) {
      QFile::remove(partial);
      if (e.couldNotRead)
        return {QString(), e.message()};
      if (const QString passing = passingCause(s->options, s->pid, path, key); !passing.isEmpty())
        return {QString(), QStringLiteral("the office could not read it: %1").arg(passing)};
      keepReason(refused, e.message());
      return {QString(), e.message()};
    } catch (const Error &e) {
      // Nothing known of the file: this Build only.
      QFile::remove(partial);
      return {QString(), causeIn(e.message(), what)};
    }
  }
}

} // namespace detail

void setCopyFaults(const CopyFaults &faults) { detail::copyFaults() = faults; }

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
