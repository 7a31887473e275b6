#include "platform/registry/Import.h"

#include "platform/registry/Registry.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringList>

#include <optional>
#include <vector>

namespace reg {

namespace {

const QString kTreeRoot = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Tovu");
constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;

// Windows-1252 for the bytes 0x80 to 0x9F; the other bytes are Latin-1.
// Undefined positions become U+FFFD.
QString decodeWindows1252(const QByteArray &bytes) {
  static const char16_t high[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  QString out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    out += (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
  }
  return out;
}

QString decode(const QByteArray &bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError())
    return text;
  return decodeWindows1252(bytes);
}

struct Op {
  int line;
  bool isKey;
  QString path; // key: path relative to HKLM
  QString name;
  uint32_t type = TypeSz;
  QByteArray data;
};

struct Parser {
  QString source;
  std::vector<Op> ops;
  int lineNo = 0;
  QString error;

  bool fail(const QString &what) {
    error = what;
    return false;
  }

  // A quoted string starting at text[pos] == '"'. On success pos stands
  // after the closing quote.
  std::optional<QString> quoted(const QString &text, int &pos) {
    QString out;
    int i = pos + 1;
    while (i < text.size()) {
      QChar c = text[i];
      if (c == QLatin1Char('"')) {
        pos = i + 1;
        return out;
      }
      if (c == QLatin1Char('\\')) {
        if (i + 1 >= text.size()) {
          fail(QStringLiteral("a backslash ends the line inside a quoted text"));
          return std::nullopt;
        }
        QChar e = text[i + 1];
        if (e != QLatin1Char('\\') && e != QLatin1Char('"')) {
          fail(QStringLiteral("unknown escape \"\\%1\" in a quoted text (only \\\\ and \\\" are allowed)").arg(e));
          return std::nullopt;
        }
        out += e;
        i += 2;
        continue;
      }
      out += c;
      ++i;
    }
    fail(QStringLiteral("a quoted text has no closing quote"));
    return std::nullopt;
  }

  bool keyHeader(const QString &line) {
    if (!line.endsWith(QLatin1Char(']')))
      return fail(QStringLiteral("a key header must end with \"]\""));
    QString full = line.mid(1, line.size() - 2);
    if (full.startsWith(QLatin1Char('-')))
      return fail(QStringLiteral("deleting keys is not supported in settings files"));
    if (!full.startsWith(kTreeRoot, Qt::CaseInsensitive) ||
        (full.size() > kTreeRoot.size() && full[kTreeRoot.size()] != QLatin1Char('\\')))
      return fail(QStringLiteral("the key \"%1\" lies outside %2").arg(full, kTreeRoot));
    const QString relative = full.mid(QStringLiteral("HKEY_LOCAL_MACHINE\\").size());
    for (const QString &part : relative.split(QLatin1Char('\\')))
      if (part.isEmpty())
        return fail(QStringLiteral("the key \"%1\" has an empty name in its path").arg(full));
    ops.push_back(Op{lineNo, true, relative, {}, TypeNone, {}});
    return true;
  }

  bool valueLine(const QString &line) {
    if (ops.empty())
      return fail(QStringLiteral("a value line stands before the first key header"));
    int pos = 0;
    QString name;
    if (line.startsWith(QLatin1Char('@'))) {
      pos = 1;
    } else {
      auto n = quoted(line, pos);
      if (!n)
        return false;
      name = *n;
    }
    if (pos >= line.size() || line[pos] != QLatin1Char('='))
      return fail(QStringLiteral("\"=\" expected after the value name"));
    ++pos;
    Op op{lineNo, false, ops.back().path, name, TypeSz, {}};
    const QString rest = line.mid(pos);
    if (rest.startsWith(QLatin1Char('"'))) {
      int p = pos;
      auto d = quoted(line, p);
      if (!d)
        return false;
      if (p != line.size())
        return fail(QStringLiteral("unexpected text after the closing quote"));
      op.data = d->toUtf8();
      op.data.append('\0');
    } else if (rest.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
      const QString hex = rest.mid(6);
      bool ok = false;
      uint32_t v = hex.size() >= 1 && hex.size() <= 8 ? hex.toUInt(&ok, 16) : 0;
      if (!ok)
        return fail(QStringLiteral("a dword value needs one to eight hexadecimal digits"));
      op.type = TypeDword;
      op.data = QByteArray(4, '\0');
      for (int b = 0; b < 4; ++b)
        op.data[b] = static_cast<char>((v >> (8 * b)) & 0xFF);
    } else {
      return fail(QStringLiteral("only string and dword values are supported"));
    }
    ops.push_back(std::move(op));
    return true;
  }

  bool parse(const QString &text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
      lines.removeLast();
    bool sawHeader = false;
    for (QString line : lines) {
      ++lineNo;
      if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
      if (line.contains(QChar(0)))
        return fail(QStringLiteral("the line holds a NUL character"));
      if (lineNo == 1 && line.startsWith(QChar(0xFEFF)))
        line.remove(0, 1);
      // Blanks and tabs at the end of a line mean nothing.
      while (!line.isEmpty() && (line.back() == QLatin1Char(' ') || line.back() == QLatin1Char('\t')))
        line.chop(1);
      if (!sawHeader) {
        if (line != QLatin1String("REGEDIT4"))
          return fail(QStringLiteral("the file does not begin with the line REGEDIT4"));
        sawHeader = true;
        continue;
      }
      if (line.isEmpty())
        continue;
      bool ok;
      if (line.startsWith(QLatin1Char('[')))
        ok = keyHeader(line);
      else if (line.startsWith(QLatin1Char('"')) || line.startsWith(QLatin1Char('@')))
        ok = valueLine(line);
      else
        ok = fail(QStringLiteral("this line is neither a key header nor a value"));
      if (!ok)
        return false;
    }
    if (!sawHeader) {
      lineNo = 0;
      return fail(QStringLiteral("the file is empty; a settings file begins with the line REGEDIT4"));
    }
    return true;
  }
};

ImportResult failure(const QString &source, int line, const QString &what) {
  ImportResult r;
  r.line = line;
  QString where = source.isEmpty() ? QString() : source + QStringLiteral(": ");
  if (line > 0)
    where += QStringLiteral("line %1: ").arg(line);
  r.error = where + what + QStringLiteral(". Nothing was imported.");
  return r;
}

} // namespace

ImportResult importSettingsBytes(const QByteArray &bytes, const QString &source) {
  Parser p;
  p.source = source;
  if (!p.parse(decode(bytes)))
    return failure(source, p.lineNo, p.error);

  ImportResult result;
  Batch batch(Root::LocalMachine);
  if (!batch.ok())
    return failure(source, 0, QStringLiteral("the settings store could not be opened"));
  Key key;
  for (const Op &op : p.ops) {
    if (op.isKey) {
      if (createKey(Root::LocalMachine, op.path, key) != Status::Ok)
        return failure(source, op.line, QStringLiteral("the key could not be created"));
      ++result.keys;
    } else {
      if (setValue(key, op.name, op.type, op.data) != Status::Ok)
        return failure(source, op.line, QStringLiteral("the value could not be stored"));
      ++result.values;
    }
  }
  closeKey(key);
  if (!batch.commit())
    return failure(source, 0, QStringLiteral("the settings store could not be written"));
  result.ok = true;
  return result;
}

ImportResult importSettingsFile(const QString &path) {
  QFile f(path);
  const QString name = path;
  if (!QFileInfo(path).isFile())
    return failure(name, 0, QStringLiteral("the file does not exist or is not a regular file"));
  if (QFileInfo(path).size() > kMaxFileSize)
    return failure(name, 0, QStringLiteral("the file is too large to be a settings file"));
  if (!f.open(QIODevice::ReadOnly))
    return failure(name, 0, QStringLiteral("the file cannot be read (%1)").arg(f.errorString()));
  QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError)
    return failure(name, 0, QStringLiteral("the file cannot be read (%1)").arg(f.errorString()));
  return importSettingsBytes(bytes, name);
}

} // namespace reg
