/*
 * Builds the text of a settings file line by line and saves it by replacing the target whole.
 * Values arrive as SettingsData, which keeps the stored type, and dataText() picks the written
 * form from it. keyHeader() sets the key that the following value lines belong to, for the filter
 * and for error messages, so it has to come before them. A line that cannot be represented does
 * not stop the building: the first error is kept, and save() refuses to write because of it.
 */
#include "common/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>

#include "platform/files/ReplaceFile.h"
#include "platform/registry/SettingsLine.h"
#include "settings/SettingsTree.h"

QString regslashes(const QString &text) {
  QString out = text;
  out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  return out;
}

QString escapeSettingsText(const QString &text) {
  // Backslashes come first: done the other way round, the backslash put before each quote would
  // itself be doubled. The text C:\a "b" becomes C:\\a \"b\".
  QString out = regslashes(text);
  out.replace(QLatin1Char('"'), QLatin1String("\\\""));
  return out;
}

QString settingsFileFromName(const QString &name) {
  // Trimming serves only this test; blanks around a real name are kept.
  if (name.trimmed().isEmpty())
    return QString();
  // The path is also tidied here, so x/../a.gvs becomes a.gvs in the home folder. An absolute name
  // is returned untouched.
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
  // A multi-string made of nothing but NUL bytes holds no strings, so it counts as empty; with no
  // bytes at all both sides are 0.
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
  // Two digits and a comma for each byte, one comma more than is needed: the bytes 0F A0 become
  // 0f,a0.
  out.reserve(bytes.size() * 3);
  static const char digits[] = "0123456789abcdef";
  for (int i = 0; i < bytes.size(); ++i) {
    if (i > 0)
      out += QLatin1Char(',');
    // Plain char may be signed; without the cast a byte from 80 up could give a negative index
    // into `digits`.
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
    // The terminating NUL is put back, as SettingsData::text does not hold it: the text %A% is
    // written as 25,41,25,00.
    return QStringLiteral("hex(2):") + hexBytes(d.text.toUtf8().append('\0'));
  case reg::TypeBinary:
    return QStringLiteral("hex:") + hexBytes(d.bytes);
  case reg::TypeDword:
    // The stored bytes are least significant first, so the loop starts at the last one: 0A 01 00
    // 00 gives dword:0000010a. Data of any other length is no 32-bit number and leaves the switch
    // for the general form below, which keeps its bytes as they are.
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
  // The type number is written in hexadecimal too, so type 10 gives hex(a):.
  return QStringLiteral("hex(%1):").arg(d.type, 0, 16) + hexBytes(d.bytes);
}

} // namespace

// Only sets the error; lines can still be added afterwards, and callers need not test after each
// one.
void SettingsFileWriter::fail(const QString &reason) {
  if (error_.isEmpty())
    error_ = reason;
}

void SettingsFileWriter::keyHeader(const QString &treePath) {
  // Both forms are kept for the value lines that follow: the tree path for the `keep_` filter, the
  // full key for error messages.
  treePath_ = treePath;
  key_ = tree::kRootHeader + (treePath.isEmpty() ? QString() : QLatin1Char('\\') + treePath);
  if (reg::holdsUnwritableInLine(treePath))
    fail(QStringLiteral("The key \"%1\" %2").arg(reg::shortened(reg::onOneLine(key_), reg::kKeyPathShown), kCannotHold));
  lines_ << QLatin1Char('[') + key_ + QLatin1Char(']');
}

void SettingsFileWriter::valueLine(const QString &name, const QString &data) {
  valueLine(SettingsValue(name, data));
}

void SettingsFileWriter::keepValuesWhere(const ValueFilter &keep) { keep_ = keep; }

void SettingsFileWriter::valueLine(const SettingsValue &v) {
  // The filter comes before the checks, so a value that is left out cannot fail the file, whatever
  // it holds.
  if (keep_ && !keep_(treePath_, v))
    return;
  // The message names the key and the value, never the data.
  if (reg::holdsUnwritableInLine(v.name))
    fail(QStringLiteral("The name of the value \"%1\" of the key \"%2\" %3")
             .arg(reg::shortened(reg::onOneLine(v.name)), reg::shortened(key_, reg::kKeyPathShown), kCannotHold));
  else if (v.data.isText() && reg::holdsUnwritableInLine(v.data.text))
    fail(QStringLiteral("The value \"%1\" of the key \"%2\" %3")
             .arg(reg::shortened(v.name), reg::shortened(key_, reg::kKeyPathShown), kCannotHold));
  // Added even when a check above failed; the error already set keeps these lines from reaching
  // the disk through save().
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

QString shownPath(const QString &path) { return QDir::toNativeSeparators(path); }

} // namespace

void setSettingsFileCallsForTests(const SettingsFileCalls &calls) {
  files::setCallsForTests({.write = calls.write, .fsync = calls.fsync, .rename = calls.rename, .created = {}});
}

WriteResult SettingsFileWriter::save(const QString &path) const {
  WriteResult r;
  const QString shown = shownPath(path);
  const QString notWritten = QStringLiteral("The settings file ") + shown;
  const QString notAFileName = QStringLiteral("The settings file \"") + shown + QStringLiteral("\" is not a file name.");
  // Tested before the path is touched, so a failed writer leaves the target as it is.
  if (!ok()) {
    r.error = notWritten + QStringLiteral(" was not written. ") + error_;
    return r;
  }
  // QFileInfo::isDir() follows links, so a link to a folder is turned down as well.
  if (path.isEmpty() || QFileInfo(path).isDir()) {
    r.error = notAFileName;
    return r;
  }
  // The whole file is written beside the file at the end of the name's links
  // and renamed over it, so a file already there, read-only or not, is
  // replaced whole wherever the folder can be written, and stays as it was
  // when anything fails.
  const QByteArray data = bytes();
  // Declared outside the try block so that the handler can ask how much was written. If the
  // constructor itself throws, the pointer is still null and the count is 0.
  std::unique_ptr<files::Replacement> file;
  try {
    file = std::make_unique<files::Replacement>(path);
    file->write(data);
    // Nothing takes the target's place before this call, so a failure in write() above leaves the
    // old file standing.
    file->commit();
  } catch (const files::Failure &f) {
    const qint64 written = file ? file->written() : 0;
    switch (f.step()) {
    case files::Failure::Step::Create:
      // A target found to be a folder only at this step gets the same sentence as the test above
      // gives.
      r.error = f.error() == EISDIR ? notAFileName
                                    : notWritten + QStringLiteral(" could not be created: ") + f.cause() +
                                          QLatin1Char('.');
      break;
    case files::Failure::Step::Write:
      // Gives the bytes written against the whole size, for example "(4096 of 10000 bytes
      // written)", which helps to tell a full disk from a write that never started.
      r.error = notWritten + QStringLiteral(" could not be written: ") + f.cause() + QStringLiteral(" (") +
                QString::number(written) + QStringLiteral(" of ") + QString::number(data.size()) +
                QStringLiteral(" bytes written). Nothing was changed.");
      break;
    case files::Failure::Step::Replace:
      r.error = notWritten + QStringLiteral(" could not be replaced: ") + f.cause() +
                QStringLiteral(". Nothing was changed.");
      break;
    }
    return r;
  }
  r.ok = true;
  return r;
}

// Each block brings its own empty line in front and none behind, so blocks of several Products can
// follow one another directly and the caller decides how the file ends. Key headers are written
// even when a table is empty; only the Toolkit topics depend on having rows.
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
    // The Toolkit key gets a header with no values, followed by its topics. The empty line before
    // the test is written in either case.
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
  // Room for the largest result: all stored options kept, plus every path option.
  out.reserve(stored.size() + tree::pathOptionNames().size());
  for (const SettingsValue &v : stored)
    if (!tree::isPathOption(v.name))
      out.append(v);
  // The outer loop runs over the fixed names, so the order and spelling of the path options do not
  // depend on the store. The first stored match gives the data with its type; without a match
  // `data` stays a plain empty text and the line reads "name"="".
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
