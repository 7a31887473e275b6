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

void SettingsFileWriter::valueLines(const SettingsTable &rows) {
  for (const auto &row : rows)
    valueLine(row.first, row.second);
}

namespace {

bool holdsLineBreakOrNul(const QString &text) {
  for (QChar c : text)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
      return true;
  return false;
}

// A name as a message can show it, on one line.
QString oneLine(QString text) {
  return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QChar(0), QLatin1Char(' '));
}

const QString kCannotHold = QStringLiteral("holds a line break or NUL character, which a settings file cannot hold.");

} // namespace

void SettingsFileWriter::fail(const QString &reason) {
  if (error_.isEmpty())
    error_ = reason;
}

void SettingsFileWriter::keyHeader(const QString &treePath) {
  key_ = tree::kRootHeader + (treePath.isEmpty() ? QString() : QLatin1Char('\\') + treePath);
  if (holdsLineBreakOrNul(treePath))
    fail(QStringLiteral("The key \"%1\" %2").arg(oneLine(key_), kCannotHold));
  lines_ << QLatin1Char('[') + key_ + QLatin1Char(']');
}

void SettingsFileWriter::valueLine(const QString &name, const QString &data) {
  // The message names the key and the value, never the data.
  if (holdsLineBreakOrNul(name))
    fail(QStringLiteral("The name of the value \"%1\" of the key \"%2\" %3").arg(oneLine(name), key_, kCannotHold));
  else if (holdsLineBreakOrNul(data))
    fail(QStringLiteral("The value \"%1\" of the key \"%2\" %3").arg(name, key_, kCannotHold));
  lines_ << QLatin1Char('"') + escapeSettingsText(name) + QStringLiteral("\"=\"") + escapeSettingsText(data) +
                QLatin1Char('"');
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
  w.valueLine(tree::kCreationDate, p.creationDate);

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
