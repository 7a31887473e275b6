#include "platform/files/ReplaceFile.h"
#include "platform/files/Process.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

Calls gCalls;

ssize_t callWrite(int fd, const void *data, size_t size) {
  return gCalls.write ? gCalls.write(fd, data, size) : ::write(fd, data, size);
}
int callFsync(int fd) { return gCalls.fsync ? gCalls.fsync(fd) : ::fsync(fd); }
int callRename(const char *from, const char *to) { return gCalls.rename ? gCalls.rename(from, to) : ::rename(from, to); }

QByteArray encoded(const QString &path) { return QFile::encodeName(path); }

QString folderOf(const QString &file) { return QFileInfo(file).absolutePath(); }

// A folder where only a file's owner (or the folder's) may replace it, which
// this user may write, holding `file` of another user.
bool isOthersInStickyFolder(const QString &file) {
  const QString folder = folderOf(file);
  struct stat dir {}, st {};
  const uid_t me = ::geteuid();
  return me != 0 && ::stat(encoded(folder).constData(), &dir) == 0 && (dir.st_mode & S_ISVTX) && dir.st_uid != me &&
         ::access(encoded(folder).constData(), W_OK | X_OK) == 0 && ::lstat(encoded(file).constData(), &st) == 0 &&
         st.st_uid != me;
}

// The first 8 hexadecimal digits of the hash of what /proc or /etc holds
// under `path` (or of `otherwise` where it holds nothing).
QString shortHash(const char *path, const QByteArray &otherwise) {
  QFile f(QString::fromLatin1(path));
  QByteArray id = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
  if (id.isEmpty())
    id = otherwise;
  return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex().left(8));
}
// This machine, and this run of it: a program of another machine (a shared
// folder) is never taken for one of ours, and any of ours from before the
// machine last started no longer runs.
const QString &machine() {
  static const QString m = shortHash("/etc/machine-id", QSysInfo::machineHostName().toUtf8());
  return m;
}
const QString &boot() {
  static const QString b = shortHash("/proc/sys/kernel/random/boot_id", QByteArray("no boot id"));
  return b;
}

// When the process `pid` started, which tells it from a later process given
// the same number; nothing when it does not run.
std::optional<quint64> startOf(qint64 pid) {
  const auto stat = processStat(pid);
  return stat ? std::optional<quint64>(stat->start) : std::nullopt;
}

// The new file's hidden name, in its one form:
// ".~tovu-save-<machine><boot>-<pid>-<start>-<random>.tmp".
constexpr char kNewFilePrefix[] = ".~tovu-save-";
constexpr char kNewFileSuffix[] = ".tmp";

QString newFileName(qint64 pid, quint64 start, quint32 random) {
  return QStringLiteral("%1%2%3-%4-%5-%6%7")
      .arg(QLatin1String(kNewFilePrefix), machine(), boot())
      .arg(pid)
      .arg(start)
      .arg(random, 8, 16, QLatin1Char('0'))
      .arg(QLatin1String(kNewFileSuffix));
}

// Whether `name` is a new file's name (the prefix checked first, cheaply),
// and if so whether the program that wrote it may still run.
std::optional<bool> writerMayRun(const char *name) {
  if (std::strncmp(name, kNewFilePrefix, sizeof kNewFilePrefix - 1) != 0)
    return std::nullopt;
  static const QRegularExpression re(QLatin1Char('^') + QRegularExpression::escape(QLatin1String(kNewFilePrefix)) +
                                     QStringLiteral("([0-9a-f]{8})([0-9a-f]{8})-([0-9]+)-([0-9]+)-[0-9a-f]{8}") +
                                     QRegularExpression::escape(QLatin1String(kNewFileSuffix)) + QLatin1Char('$'));
  const QRegularExpressionMatch m = re.match(QString::fromLatin1(name));
  if (!m.hasMatch())
    return std::nullopt;
  if (m.captured(1) != machine())
    return true; // another machine's: not ours to judge
  if (m.captured(2) != boot())
    return false;
  const std::optional<quint64> start = startOf(m.captured(3).toLongLong());
  return start && QString::number(*start) == m.captured(4);
}

void syncFolder(const QString &folder) {
  const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

} // namespace

Failure::Failure(Step step, int error, const QString &cause)
    : step_(step), error_(error), cause_(cause), what_(cause.toStdString()) {}

QString causeOf(int error, const QString &file) {
  const QString folder = folderOf(file);
  switch (error) {
  case 0: // a write that takes nothing
  case ENOSPC:
    return QStringLiteral("no space is left on the device");
  case EDQUOT:
    return QStringLiteral("the disk quota of this user is used up");
  case EFBIG:
    return QStringLiteral("the file would be larger than this system allows");
  case EROFS:
    return QStringLiteral("the folder %1 is on a read-only file system").arg(folder);
  case EACCES:
  case EPERM:
    if (isOthersInStickyFolder(file))
      return QStringLiteral("it belongs to another user, and only its owner may replace it in that folder");
    return QStringLiteral("there is no right to write in the folder %1").arg(folder);
  case ENOENT:
  case ENOTDIR:
    if (!QFileInfo(folder).isDir())
      return QStringLiteral("the folder %1 does not exist").arg(folder);
    return QStringLiteral("the new file was taken away while it was written");
  case ELOOP:
    return QStringLiteral("its name leads through too many links");
  case ENAMETOOLONG:
    return QStringLiteral("its name is too long for the file system");
  case EISDIR:
    return QStringLiteral("it is a folder, not a file");
  default:
    return QString::fromLocal8Bit(std::strerror(error)).toLower();
  }
}

// `at` with the folder it lies in resolved to where that folder truly is,
// every link and ".." in it taken as the kernel takes them; a part of the
// folder that does not exist is kept as it is written.
static QByteArray inItsTrueFolder(const QByteArray &at) {
  const qsizetype cut = at.lastIndexOf('/');
  if (cut < 0)
    return at;
  QByteArray folder = at.left(cut), rest = at.mid(cut);
  for (;;) {
    if (folder.isEmpty())
      return rest;
    char resolved[PATH_MAX];
    if (::realpath(folder.constData(), resolved)) {
      const QByteArray real(resolved);
      return (real == "/" ? QByteArray() : real) + rest;
    }
    const qsizetype up = folder.lastIndexOf('/');
    if (up < 0)
      return at;
    rest.prepend(folder.mid(up));
    folder.truncate(up);
  }
}

QString endOfLinks(const QString &path) {
  // Each name is read in its folder's true place first: a relative link is
  // read from the folder the link truly lies in, so that a ".." in it leads
  // where the kernel would lead it (out of a folder reached through a link,
  // to that folder's true parent).
  QByteArray at = encoded(QFileInfo(path).absoluteFilePath());
  for (int hop = 0; hop < 40; ++hop) {
    at = inItsTrueFolder(at);
    struct stat st {};
    if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
      return QFile::decodeName(at);
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(at.constData(), target.data(), size_t(target.size()));
    if (n < 0) {
      const int error = errno;
      throw Failure(Failure::Step::Create, error, causeOf(error, QFile::decodeName(at)));
    }
    target.truncate(n);
    if (!target.startsWith('/'))
      target = at.left(at.lastIndexOf('/') + 1) + target;
    at = target;
  }
  throw Failure(Failure::Step::Create, ELOOP, causeOf(ELOOP, path));
}

QString whyNotReplaceable(const QString &path) {
  QString file;
  try {
    file = endOfLinks(path);
  } catch (const Failure &f) {
    return f.cause();
  }
  const QString folder = folderOf(file);
  if (!QFileInfo(folder).isDir())
    return causeOf(ENOENT, file);
  if (::access(encoded(folder).constData(), W_OK | X_OK) != 0)
    return causeOf(errno, file);
  if (isOthersInStickyFolder(file))
    return causeOf(EPERM, file);
  return QString();
}

Replacement::Replacement(const QString &path) : file_(endOfLinks(path)), folder_(folderOf(file_)) {
  if (QFileInfo(file_).isDir())
    throw Failure(Failure::Step::Create, EISDIR, causeOf(EISDIR, file_));
  removeLeftovers(folder_);
  for (int attempt = 0; attempt < 20 && fd_ < 0; ++attempt) {
    const QString name = newFileNameOf(::getpid());
    newFile_ = folder_ + QLatin1Char('/') + name;
    // For the owner alone from the start: the bytes of a private file are
    // never readable by others, not even while they are written.
    fd_ = ::open(encoded(newFile_).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EEXIST) {
      const int error = errno;
      throw Failure(Failure::Step::Create, error, causeOf(error, file_));
    }
  }
  if (fd_ < 0)
    throw Failure(Failure::Step::Create, EEXIST,
                  QStringLiteral("no new file could be made in the folder %1").arg(folder_));
  if (gCalls.created)
    gCalls.created(fd_, newFile_);
}

Replacement::~Replacement() {
  if (fd_ >= 0)
    ::close(fd_);
  if (!placed_ && !newFile_.isEmpty())
    ::unlink(encoded(newFile_).constData());
}

void Replacement::write(const QByteArray &bytes) {
  qint64 done = 0;
  while (done < bytes.size()) {
    const ssize_t n = callWrite(fd_, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      const int error = n == 0 ? ENOSPC : errno;
      throw Failure(Failure::Step::Write, error, causeOf(error, file_));
    }
    done += n;
    written_ += n;
  }
}

void Replacement::commit(const std::function<void(int fd)> &check) {
  const auto fail = [this](Failure::Step step, int error) { throw Failure(step, error, causeOf(error, file_)); };
  // The earlier file's owner, where this user may give it (root may), and
  // its mode; a set-user or set-group bit only with the owner kept.
  struct stat old {};
  mode_t mode = mode_t(0666 & ~currentUmask());
  if (::stat(encoded(file_).constData(), &old) == 0) {
    bool ownerKept = old.st_uid == ::geteuid() && old.st_gid == ::getegid();
    if (!ownerKept) {
      ownerKept = ::fchown(fd_, old.st_uid, old.st_gid) == 0;
      if (!ownerKept)
        (void)::fchown(fd_, uid_t(-1), old.st_gid);
    }
    mode = old.st_mode & (ownerKept ? 07777 : 0777);
  }
  if (::fchmod(fd_, mode) != 0)
    fail(Failure::Step::Write, errno);
  // Every byte on the disk before the file is checked and put in place, so
  // that a crash leaves the earlier file or the whole new one.
  if (callFsync(fd_) != 0)
    fail(Failure::Step::Write, errno);
  if (check)
    check(fd_);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0)
    fail(Failure::Step::Write, errno);
  if (callRename(encoded(newFile_).constData(), encoded(file_).constData()) != 0)
    fail(Failure::Step::Replace, errno);
  placed_ = true;
  syncFolder(folder_);
}

QString newFileNameOf(qint64 pid) {
  const std::optional<quint64> start = startOf(pid);
  if (!start)
    return QString();
  return newFileName(pid, *start, QRandomGenerator::system()->generate());
}

int removeLeftovers(const QString &folder) {
  // Without the process table nothing can be told: everything stays.
  if (!startOf(::getpid()))
    return 0;
  int removed = 0;
  DIR *d = ::opendir(encoded(folder).constData());
  if (!d)
    return 0;
  while (const dirent *e = ::readdir(d)) {
    if (writerMayRun(e->d_name).value_or(true))
      continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        ::unlinkat(::dirfd(d), e->d_name, 0) == 0)
      ++removed;
  }
  ::closedir(d);
  return removed;
}

mode_t currentUmask() {
  // Read, not set and set back: umask() would change it for every thread
  // for a moment. The line holds it in octal ("Umask:\t0022").
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly))
    for (const QByteArray &line : status.readAll().split('\n'))
      if (line.startsWith("Umask:")) {
        bool ok = false;
        const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
        if (ok)
          return mode_t(mask & 0777);
      }
  return 022;
}

void setCallsForTests(const Calls &calls) { gCalls = calls; }

} // namespace files
