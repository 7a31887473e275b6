#include "common/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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
  QSaveFile file(path);
  // Replace the target even where only the folder, not the file, is writable.
  file.setDirectWriteFallback(false);
  // Unbuffered, so that a write that fails part-way (a full disk, a size
  // limit) is seen here and not lost in a later flush.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    r.error = QStringLiteral("The settings file %1 could not be created: %2.").arg(shown, file.errorString());
    return r;
  }
  const QByteArray data = bytes();
  if (file.write(data) != data.size() || !file.commit()) {
    r.error = QStringLiteral("The settings file %1 could not be written: %2.").arg(shown, file.errorString());
    file.cancelWriting();
    return r;
  }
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
