#include "common/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

// What no line of a settings file can hold, as the importer refuses it: a
// line break, NUL or any other control character but tab.
bool holdsUnwritable(const QString &text) {
  for (QChar c : text)
    if (c != QLatin1Char('\t') && c.category() == QChar::Other_Control)
      return true;
  return false;
}

// A name as a message can show it, on one line.
QString oneLine(QString text) {
  for (QChar &c : text)
    if (c != QLatin1Char('\t') && c.category() == QChar::Other_Control)
      c = QLatin1Char(' ');
  return text;
}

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
  key_ = tree::kRootHeader + (treePath.isEmpty() ? QString() : QLatin1Char('\\') + treePath);
  if (holdsUnwritable(treePath))
    fail(QStringLiteral("The key \"%1\" %2").arg(oneLine(key_), kCannotHold));
  lines_ << QLatin1Char('[') + key_ + QLatin1Char(']');
}

void SettingsFileWriter::valueLine(const QString &name, const QString &data) {
  valueLine(SettingsValue(name, data));
}

void SettingsFileWriter::valueLine(const SettingsValue &v) {
  // The message names the key and the value, never the data.
  if (holdsUnwritable(v.name))
    fail(QStringLiteral("The name of the value \"%1\" of the key \"%2\" %3").arg(oneLine(v.name), key_, kCannotHold));
  else if (v.data.isText() && holdsUnwritable(v.data.text))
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

FileWriteFunction gWrite = nullptr;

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
    return QStringLiteral("the folder %1 cannot be written by this user").arg(QDir::toNativeSeparators(folder));
  case EROFS:
    return QStringLiteral("the folder %1 lies on a read-only file system").arg(QDir::toNativeSeparators(folder));
  case ENOENT:
  case ENOTDIR:
    return QStringLiteral("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder));
  default:
    return QString::fromLocal8Bit(std::strerror(errnum)).toLower();
  }
}

// A new file of its own beside the target, with the permissions a new file
// gets (the umask applies); -1 with errno when it cannot be made.
int createBeside(const QString &folder, const QString &name, QString &made) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = folder + QStringLiteral("/.") + name + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                                                 QLatin1Char('0'));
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

void setSettingsFileWriteForTests(FileWriteFunction write) { gWrite = write; }

WriteResult SettingsFileWriter::save(const QString &path) const {
  WriteResult r;
  const QString shown = QDir::toNativeSeparators(path);
  if (!ok()) {
    r.error = QStringLiteral("The settings file %1 was not written. %2").arg(shown, error_);
    return r;
  }
  if (path.isEmpty() || QFileInfo(path).isDir()) {
    r.error = QStringLiteral("The settings file \"%1\" is not a file name.").arg(shown);
    return r;
  }
  // A link is followed: the file it names is the one replaced.
  const QFileInfo info(path);
  const QFileInfo target(info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath());
  const QString folder = target.absolutePath();

  // The whole file is written beside the target and renamed over it, so a
  // file already there, read-only or not, is replaced whole wherever the
  // folder can be written, and stays as it was when anything fails.
  QString temporary;
  const int fd = createBeside(folder, target.fileName(), temporary);
  if (fd < 0) {
    r.error = QStringLiteral("The settings file %1 could not be created: %2.").arg(shown, causeOf(errno, folder));
    return r;
  }
  const QByteArray data = bytes();
  qint64 written = 0;
  int failure = 0;
  while (written < data.size()) {
    const size_t rest = static_cast<size_t>(data.size() - written);
    const ssize_t n = gWrite ? gWrite(fd, data.constData() + written, rest) : ::write(fd, data.constData() + written, rest);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      failure = n == 0 ? ENOSPC : errno;
      break;
    }
    written += n;
  }
  if (!failure && ::fsync(fd) != 0)
    failure = errno;
  if (::close(fd) != 0 && !failure)
    failure = errno;
  if (failure) {
    ::unlink(QFile::encodeName(temporary).constData());
    r.error = QStringLiteral("The settings file %1 could not be written: %2 (%3 of %4 bytes written). Nothing was "
                             "changed.")
                  .arg(shown, causeOf(failure, folder))
                  .arg(written)
                  .arg(data.size());
    return r;
  }
  if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
    const int why = errno;
    ::unlink(QFile::encodeName(temporary).constData());
    r.error = QStringLiteral("The settings file %1 could not be replaced: %2. Nothing was changed.")
                  .arg(shown, causeOf(why, folder));
    return r;
  }
  syncFolder(folder);
  r.ok = true;
  return r;
}

namespace {

QString sub(const QString &path, const QString &child) { return path + QLatin1Char('\\') + child; }

} // namespace

void writeProductBlocks(SettingsFileWriter &w, const ProductSettings &p, const ProductLayout &layout) {
  w.emptyLine();
  w.keyHeader(p.treePath);
  w.valueLine(SettingsValue(tree::kCreationDate, p.creationDate));

  w.emptyLine();
  w.keyHeader(sub(p.treePath, tree::kDependencies));

  w.emptyLine();
  w.keyHeader(sub(p.treePath, tree::kIndexTable));
  w.valueLines(p.indexTable);

  w.emptyLine();
  w.keyHeader(sub(p.treePath, tree::kMatrix));
  w.valueLines(p.matrix);

  w.emptyLine();
  w.keyHeader(sub(p.treePath, tree::kTopics));
  w.valueLines(p.topics);

  if (layout.toolkitTopicsSlot) {
    // Without Toolkit topics this leaves two empty lines before the options.
    w.emptyLine();
    if (!p.toolkitTopics.isEmpty()) {
      w.keyHeader(sub(p.treePath, tree::kToolkit));
      w.emptyLine();
      w.keyHeader(sub(p.treePath, tree::kToolkitTopics));
      w.valueLines(p.toolkitTopics);
    }
  }

  w.emptyLine();
  w.keyHeader(sub(p.treePath, tree::kOptions));
  w.valueLines(p.options);

  w.emptyLine();
  w.keyHeader(sub(p.treePath, tree::kSmartFields));
  w.valueLines(p.smartFields);
}

SettingsTable optionsWithPathsLast(const SettingsTable &stored,
                                   const std::function<QString(const QString &name)> &pathValue) {
  SettingsTable out;
  out.reserve(stored.size() + tree::pathOptionNames().size());
  for (const auto &row : stored)
    if (!tree::isPathOption(row.first))
      out.append(row);
  for (const QString &name : tree::pathOptionNames())
    out.append({name, pathValue(name)});
  return out;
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
