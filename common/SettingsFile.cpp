#include "common/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry/SettingsLine.h"
#include "settings/SettingsTree.h"

QString regslashes(const QString &text) {
  QString out = text;
  out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  return out;
}

QString escapeSettingsText(const QString &text) {
  QString out = regslashes(text);
  out.replace(QLatin1Char('"'), QLatin1String("\\\""));
  return out;
}

QString settingsFileFromName(const QString &name) {
  if (name.trimmed().isEmpty())
    return QString();
  if (QDir::isRelativePath(name))
    return QDir::cleanPath(QDir::home().absoluteFilePath(name));
  return name;
}

SettingsFileWriter::SettingsFileWriter() { lines_ << QStringLiteral("REGEDIT4") << QString(); }

void SettingsFileWriter::emptyLine() { lines_ << QString(); }

void SettingsFileWriter::emptyLines(int count) {
  for (int i = 0; i < count; ++i)
    emptyLine();
}

SettingsData SettingsData::stored(uint32_t type, const QByteArray &data) {
  SettingsData d;
  d.type = type;
  if (d.isText()) {
    // The stored text less its terminator, references unexpanded.
    if (!data.isEmpty())
      d.text = QString::fromUtf8(data.constData(), data.size() - 1);
  } else {
    d.bytes = data;
  }
  return d;
}

SettingsData SettingsData::saved(const QString &treePath, const QString &name, const QString &text) {
  SettingsData d(text);
  d.type = tree::storedTextType(treePath, name, text);
  return d;
}

bool SettingsData::isEmpty() const {
  if (isText())
    return text.isEmpty();
  if (type == reg::TypeMultiSz)
    return bytes.count('\0') == bytes.size();
  return bytes.isEmpty();
}

SettingsValues::SettingsValues(const SettingsTable &rows) {
  reserve(rows.size());
  for (const auto &row : rows)
    append(SettingsValue(row.first, row.second));
}

void SettingsFileWriter::valueLines(const SettingsValues &values) {
  for (const SettingsValue &v : values)
    valueLine(v);
}

namespace {

const QString kCannotHold =
    QStringLiteral("holds a line break, NUL or other control character, which a settings file cannot hold.");

// Bytes as the registry editor writes them: two lower-case hexadecimal digits
// each, joined by commas.
QString hexBytes(const QByteArray &bytes) {
  QString out;
  out.reserve(bytes.size() * 3);
  static const char digits[] = "0123456789abcdef";
  for (int i = 0; i < bytes.size(); ++i) {
    if (i > 0)
      out += QLatin1Char(',');
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += QLatin1Char(digits[b >> 4]);
    out += QLatin1Char(digits[b & 15]);
  }
  return out;
}

// The data of a value line after its "=".
QString dataText(const SettingsData &d) {
  switch (d.type) {
  case reg::TypeSz:
    return QLatin1Char('"') + escapeSettingsText(d.text) + QLatin1Char('"');
  case reg::TypeExpandSz:
    return QStringLiteral("hex(2):") + hexBytes(d.text.toUtf8().append('\0'));
  case reg::TypeBinary:
    return QStringLiteral("hex:") + hexBytes(d.bytes);
  case reg::TypeDword:
    if (d.bytes.size() == 4) {
      uint32_t v = 0;
      for (int b = 3; b >= 0; --b)
        v = (v << 8) | static_cast<unsigned char>(d.bytes[b]);
      return QStringLiteral("dword:%1").arg(v, 8, 16, QLatin1Char('0'));
    }
    break;
  default:
    break;
  }
  return QStringLiteral("hex(%1):").arg(d.type, 0, 16) + hexBytes(d.bytes);
}

} // namespace

void SettingsFileWriter::fail(const QString &reason) {
  if (error_.isEmpty())
    error_ = reason;
}

void SettingsFileWriter::keyHeader(const QString &treePath) {
  treePath_ = treePath;
  key_ = tree::kRootHeader + (treePath.isEmpty() ? QString() : QLatin1Char('\\') + treePath);
  if (reg::holdsUnwritableInLine(treePath))
    fail(QStringLiteral("The key \"%1\" %2").arg(reg::onOneLine(key_), kCannotHold));
  lines_ << QLatin1Char('[') + key_ + QLatin1Char(']');
}

void SettingsFileWriter::valueLine(const QString &name, const QString &data) {
  valueLine(SettingsValue(name, data));
}

void SettingsFileWriter::keepValuesWhere(const ValueFilter &keep) { keep_ = keep; }

void SettingsFileWriter::valueLine(const SettingsValue &v) {
  if (keep_ && !keep_(treePath_, v))
    return;
  // The message names the key and the value, never the data.
  if (reg::holdsUnwritableInLine(v.name))
    fail(QStringLiteral("The name of the value \"%1\" of the key \"%2\" %3").arg(reg::onOneLine(v.name), key_, kCannotHold));
  else if (v.data.isText() && reg::holdsUnwritableInLine(v.data.text))
    fail(QStringLiteral("The value \"%1\" of the key \"%2\" %3").arg(v.name, key_, kCannotHold));
  lines_ << QLatin1Char('"') + escapeSettingsText(v.name) + QStringLiteral("\"=") + dataText(v.data);
}

QByteArray SettingsFileWriter::bytes() const {
  QByteArray out;
  for (const QString &line : lines_) {
    out += line.toUtf8();
    out += "\r\n";
  }
  return out;
}

namespace {

SettingsFileCalls gCalls;

ssize_t callWrite(int fd, const void *data, size_t size) {
  return gCalls.write ? gCalls.write(fd, data, size) : ::write(fd, data, size);
}
int callFsync(int fd) { return gCalls.fsync ? gCalls.fsync(fd) : ::fsync(fd); }
int callRename(const char *from, const char *to) { return gCalls.rename ? gCalls.rename(from, to) : ::rename(from, to); }

QString shownPath(const QString &path) { return QDir::toNativeSeparators(path); }

// Why a file operation failed, as the end of a sentence.
QString causeOf(int errnum, const QString &folder) {
  switch (errnum) {
  case ENOSPC:
  case EDQUOT:
    return QStringLiteral("no space is left on the device");
  case EFBIG:
    return QStringLiteral("the file would be larger than this system allows");
  case EACCES:
  case EPERM:
    return QStringLiteral("the folder ") + shownPath(folder) + QStringLiteral(" cannot be written by this user");
  case EROFS:
    return QStringLiteral("the folder ") + shownPath(folder) + QStringLiteral(" lies on a read-only file system");
  case ENOENT:
  case ENOTDIR:
    return QStringLiteral("the folder ") + shownPath(folder) + QStringLiteral(" does not exist");
  case ELOOP:
    return QStringLiteral("its name leads through too many links");
  default:
    return QString::fromLocal8Bit(std::strerror(errnum)).toLower();
  }
}

// Why replacing `file` failed: in a folder where only a file's owner may
// replace it (a sticky folder such as /tmp), a file of another user is named
// as such, since the folder itself can be written.
QString replaceCauseOf(int errnum, const QString &folder, const QString &file) {
  struct stat dir {}, target {};
  if ((errnum == EPERM || errnum == EACCES) && ::stat(QFile::encodeName(folder).constData(), &dir) == 0 &&
      (dir.st_mode & S_ISVTX) && ::lstat(QFile::encodeName(file).constData(), &target) == 0 &&
      target.st_uid != ::geteuid() && dir.st_uid != ::geteuid())
    return QStringLiteral("the file belongs to another user, and the folder ") + shownPath(folder) +
           QStringLiteral(" lets only a file's owner replace it");
  return causeOf(errnum, folder);
}

// The file a name stands for: every link followed, link to link, to the name
// at the chain's end (which need not exist yet: a dangling link names the
// file to create). -1 with errno when the chain does not end.
int followLinks(const QString &path, QString &file) {
  QByteArray at = QFile::encodeName(QFileInfo(path).absoluteFilePath());
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      file = QFile::decodeName(at);
      return 0;
    }
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(at.constData(), target.data(), target.size());
    if (n < 0)
      return -1;
    target.truncate(n);
    if (!target.startsWith('/'))
      target = at.left(at.lastIndexOf('/') + 1) + target;
    at = target;
  }
  errno = ELOOP;
  return -1;
}

// A new file of its own beside the target, under a short name (so that a
// target whose name is as long as the file system allows still gets one),
// with the permissions a new file gets (the umask applies); -1 with errno
// when it cannot be made.
int createBeside(const QString &folder, QString &made) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    QString suffix;
    for (int i = 0; i < 6; ++i)
      suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    made = folder + QStringLiteral("/.tovu-") + suffix;
    const int fd = ::open(QFile::encodeName(made).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1;
}

// Makes a rename in the folder durable; a folder that cannot be synced
// changes nothing about the file itself.
void syncFolder(const QString &folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

} // namespace

void setSettingsFileCallsForTests(const SettingsFileCalls &calls) { gCalls = calls; }

WriteResult SettingsFileWriter::save(const QString &path) const {
  WriteResult r;
  const QString shown = shownPath(path);
  const QString notWritten = QStringLiteral("The settings file ") + shown;
  if (!ok()) {
    r.error = notWritten + QStringLiteral(" was not written. ") + error_;
    return r;
  }
  if (path.isEmpty() || QFileInfo(path).isDir()) {
    r.error = QStringLiteral("The settings file \"") + shown + QStringLiteral("\" is not a file name.");
    return r;
  }
  // A link is followed, link to link: the file at the chain's end is the one
  // replaced (or created, where the chain ends in a name of no file).
  QString file;
  if (followLinks(path, file) != 0) {
    r.error = notWritten + QStringLiteral(" could not be created: ") + causeOf(errno, QFileInfo(path).absolutePath()) +
              QLatin1Char('.');
    return r;
  }
  if (QFileInfo(file).isDir()) {
    r.error = QStringLiteral("The settings file \"") + shown + QStringLiteral("\" is not a file name.");
    return r;
  }
  const QString folder = QFileInfo(file).absolutePath();
  struct stat old {};
  const bool replacing = ::stat(QFile::encodeName(file).constData(), &old) == 0;

  // The whole file is written beside the target and renamed over it, so a
  // file already there, read-only or not, is replaced whole wherever the
  // folder can be written, and stays as it was when anything fails.
  QString temporary;
  const int fd = createBeside(folder, temporary);
  if (fd < 0) {
    r.error = notWritten + QStringLiteral(" could not be created: ") + causeOf(errno, folder) + QLatin1Char('.');
    return r;
  }
  const QByteArray data = bytes();
  qint64 written = 0;
  int failure = 0;
  while (written < data.size()) {
    const size_t rest = static_cast<size_t>(data.size() - written);
    const ssize_t n = callWrite(fd, data.constData() + written, rest);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      failure = n == 0 ? ENOSPC : errno;
      break;
    }
    written += n;
  }
  // The replaced file's owner (where this user may give it) and permission
  // bits stay: a private file stays private, a read-only one read-only.
  if (!failure && replacing) {
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
      (void)::fchown(fd, old.st_uid, old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0)
      failure = errno;
  }
  // On the disk before the rename, so that a crash leaves the old file or the
  // whole new one.
  if (!failure && callFsync(fd) != 0)
    failure = errno;
  if (::close(fd) != 0 && !failure)
    failure = errno;
  if (failure) {
    ::unlink(QFile::encodeName(temporary).constData());
    r.error = notWritten + QStringLiteral(" could not be written: ") + causeOf(failure, folder) + QStringLiteral(" (") +
              QString::number(written) + QStringLiteral(" of ") + QString::number(data.size()) +
              QStringLiteral(" bytes written). Nothing was changed.");
    return r;
  }
  if (callRename(QFile::encodeName(temporary).constData(), QFile::encodeName(file).constData()) != 0) {
    const int why = errno;
    ::unlink(QFile::encodeName(temporary).constData());
    r.error = notWritten + QStringLiteral(" could not be replaced: ") + replaceCauseOf(why, folder, file) +
              QStringLiteral(". Nothing was changed.");
    return r;
  }
  syncFolder(folder);
  r.ok = true;
  return r;
}


void writeProductBlocks(SettingsFileWriter &w, const ProductSettings &p, const ProductLayout &layout) {
  w.emptyLine();
  w.keyHeader(p.treePath);
  w.valueLine(SettingsValue(tree::kCreationDate, p.creationDate));

  w.emptyLine();
  w.keyHeader(tree::subkey(p.treePath, tree::kDependencies));

  w.emptyLine();
  w.keyHeader(tree::subkey(p.treePath, tree::kIndexTable));
  w.valueLines(p.indexTable);

  w.emptyLine();
  w.keyHeader(tree::subkey(p.treePath, tree::kMatrix));
  w.valueLines(p.matrix);

  w.emptyLine();
  w.keyHeader(tree::subkey(p.treePath, tree::kTopics));
  w.valueLines(p.topics);

  if (layout.toolkitTopicsSlot) {
    // Without Toolkit topics this leaves two empty lines before the options.
    w.emptyLine();
    if (!p.toolkitTopics.isEmpty()) {
      w.keyHeader(tree::subkey(p.treePath, tree::kToolkit));
      w.emptyLine();
      w.keyHeader(tree::subkey(p.treePath, tree::kToolkitTopics));
      w.valueLines(p.toolkitTopics);
    }
  }

  w.emptyLine();
  w.keyHeader(tree::subkey(p.treePath, tree::kOptions));
  w.valueLines(p.options);

  w.emptyLine();
  w.keyHeader(tree::subkey(p.treePath, tree::kSmartFields));
  w.valueLines(p.smartFields);
}

SettingsValues optionsWithPathsLast(const SettingsValues &stored) {
  SettingsValues out;
  out.reserve(stored.size() + tree::pathOptionNames().size());
  for (const SettingsValue &v : stored)
    if (!tree::isPathOption(v.name))
      out.append(v);
  for (const QString &name : tree::pathOptionNames()) {
    SettingsData data;
    for (const SettingsValue &v : stored)
      if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
        data = v.data;
        break;
      }
    out.append(SettingsValue(name, data));
  }
  return out;
}
