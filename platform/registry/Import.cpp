#include "platform/registry/Import.h"

#include "platform/registry/Registry.h"
#include "platform/registry/SettingsLine.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringList>

#include <optional>
#include <vector>

namespace reg {

namespace {

const QString kTreeRoot = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Tovu");
const QString kNotASettingsFile =
    QStringLiteral("the file is not a settings file: a settings file begins with the line REGEDIT4");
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

// A settings file saved as UTF-16 text: its first line, with or without a
// byte-order mark, in either byte order, is REGEDIT4 (or the header of the
// registry editor's UTF-16 files). Other bytes with zeros among them (an
// image, random data) are no settings file at all, and say so.
bool looksUtf16SettingsFile(const QByteArray &bytes) {
  QByteArray body = bytes;
  if (body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF"))
    body.remove(0, 2);
  for (const char *header : {"REGEDIT4", "Windows Registry Editor"}) {
    QByteArray little, big;
    for (const char *c = header; *c; ++c) {
      little += *c;
      little += '\0';
      big += '\0';
      big += *c;
    }
    if (body.startsWith(little) || body.startsWith(big))
      return true;
  }
  return false;
}

QString decode(const QByteArray &bytes, bool &asWindows1252) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  asWindows1252 = utf8.hasError();
  return asWindows1252 ? decodeWindows1252(bytes) : text;
}

QString controlProblem(const QString &what, QChar c, int column = 0) {
  const QString code = QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
  const QString where = column > 0 ? QStringLiteral(" at column ") + QString::number(column) : QString();
  return what + QStringLiteral(" holds the control character U+") + code + where +
         QStringLiteral("; only tab may stand there");
}

bool isHexDigits(const QString &s) {
  if (s.isEmpty() || s.size() > 8)
    return false;
  for (QChar c : s)
    if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
          (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
      return false;
  return true;
}

// A stretch of a value's bytes as one line holds it: the registry editor
// wraps a long hex value after a comma with a backslash and goes on in the
// next line after two blanks.
struct BytesPiece {
  int line;   // 1-based line of the file
  int column; // 1-based column of the piece's first character in its line
  QString text;
};

// What is wrong with the bytes, where: a line and a column, and a phrase.
struct BytesProblem {
  int line = 0;
  QString what;
};

QString quotedForMessage(const QString &text) {
  return QLatin1Char('"') + (text.size() > 12 ? text.left(12) + QChar(0x2026) : text) + QLatin1Char('"');
}

// "41,42,00" over one or more pieces: two hexadecimal digits per byte,
// joined by commas; no text is no bytes.
std::optional<QByteArray> hexBytes(const std::vector<BytesPiece> &pieces, BytesProblem &problem) {
  QByteArray out;
  bool any = false, afterComma = false;
  for (const BytesPiece &piece : pieces) {
    int start = 0;
    const QString &t = piece.text;
    while (start <= t.size()) {
      int comma = t.indexOf(QLatin1Char(','), start);
      const bool last = comma < 0;
      if (last)
        comma = t.size();
      const QString part = t.mid(start, comma - start);
      const int column = piece.column + start;
      if (part.isEmpty()) {
        if (!last) {
          problem = {piece.line, QStringLiteral("a comma at column %1 has no byte before it").arg(column)};
          return std::nullopt;
        }
        break; // the end of the piece, right after a comma or the colon
      }
      if (part.size() != 2 || !isHexDigits(part)) {
        problem = {piece.line, QStringLiteral("%1 at column %2 is not a byte of two hexadecimal digits")
                                   .arg(quotedForMessage(part), QString::number(column))};
        return std::nullopt;
      }
      out.append(static_cast<char>(part.toUInt(nullptr, 16)));
      any = true;
      afterComma = !last;
      if (last)
        break;
      start = comma + 1;
    }
  }
  if (any && afterComma) {
    const BytesPiece &end = pieces.back();
    problem = {end.line, QStringLiteral("a comma ends the bytes at column %1 with no byte after it")
                             .arg(end.column + int(end.text.size()) - 1)};
    return std::nullopt;
  }
  return out;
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
  QStringList lines;
  int next = 0;   // index of the next line to read
  int lineNo = 0; // 1-based number of the line read last, or of the fault
  QString error;

  bool fail(const QString &what) {
    error = what;
    return false;
  }
  bool failAt(int line, const QString &what) {
    lineNo = line;
    return fail(what);
  }

  // The next line without its line end and without blanks and tabs at its
  // end, which mean nothing; false at the end of the file.
  bool readLine(QString &line) {
    if (next >= lines.size())
      return false;
    line = lines[next++];
    ++lineNo;
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
    if (lineNo == 1 && line.startsWith(QChar(0xFEFF)))
      line.remove(0, 1);
    while (!line.isEmpty() && (line.back() == QLatin1Char(' ') || line.back() == QLatin1Char('\t')))
      line.chop(1);
    return true;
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
          fail(QStringLiteral("unknown escape \"\\") + e + QStringLiteral("\" at column ") + QString::number(i + 1) +
               QStringLiteral(" in a quoted text (only \\\\ and \\\" are allowed)"));
          return std::nullopt;
        }
        out += e;
        i += 2;
        continue;
      }
      if (isUnwritableInLine(c)) {
        fail(controlProblem(QStringLiteral("a quoted text"), c, i + 1));
        return std::nullopt;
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
      return fail(QStringLiteral("the key \"%1\" lies outside %2").arg(onOneLine(full), kTreeRoot));
    if (const qsizetype at = firstUnwritableInLine(full); at >= 0)
      return fail(controlProblem(QStringLiteral("the key header"), full[at], int(at) + 2));
    const QString relative = full.mid(QStringLiteral("HKEY_LOCAL_MACHINE\\").size());
    for (const QString &part : relative.split(QLatin1Char('\\')))
      if (part.isEmpty())
        return fail(QStringLiteral("the key \"%1\" has an empty name in its path").arg(full));
    if (const QString problem = keyPathProblem(relative); !problem.isEmpty())
      return fail(problem);
    ops.push_back(Op{lineNo, true, relative, {}, TypeNone, {}});
    return true;
  }

  // The bytes of a hex value, from `column` (1-based) of the current line
  // on, with the lines that continue it: a line of bytes that ends with a
  // backslash after a comma (or right after the colon) goes on in the next
  // line, after any blanks.
  bool bytePieces(const QString &line, int column, std::vector<BytesPiece> &pieces) {
    BytesPiece piece{lineNo, column, line.mid(column - 1)};
    while (piece.text.endsWith(QLatin1Char('\\'))) {
      piece.text.chop(1);
      while (piece.text.endsWith(QLatin1Char(' ')) || piece.text.endsWith(QLatin1Char('\t')))
        piece.text.chop(1);
      if (!piece.text.isEmpty() && !piece.text.endsWith(QLatin1Char(',')))
        return failAt(piece.line, QStringLiteral("the bytes go on in the next line only after a comma, but the "
                                                 "backslash at column %1 follows %2")
                                      .arg(QString::number(piece.column + int(piece.text.size())),
                                           quotedForMessage(piece.text.right(2))));
      const int continued = piece.line;
      pieces.push_back(piece);
      QString more;
      if (!readLine(more))
        return failAt(continued, QStringLiteral("the bytes go on after the backslash at the end of the line, but the "
                                                "file ends there"));
      int lead = 0;
      while (lead < more.size() && (more[lead] == QLatin1Char(' ') || more[lead] == QLatin1Char('\t')))
        ++lead;
      if (lead == more.size())
        return failAt(lineNo, QStringLiteral("the bytes of line %1 go on in this line, but it is empty").arg(continued));
      piece = BytesPiece{lineNo, lead + 1, more.mid(lead)};
    }
    pieces.push_back(piece);
    return true;
  }

  // Bytes in the registry editor's form: "hex:" (binary data) or "hex(N):"
  // (a value of type N, its number in hexadecimal), then two-digit
  // hexadecimal bytes joined by commas, wrapped over several lines as the
  // registry editor wraps them. An expandable text, hex(2):, holds its
  // bytes and a NUL at the end; it is kept with its %NAME% references as
  // written, which reads expand.
  bool hexValue(const QString &line, int pos, Op &op) {
    const QString rest = line.mid(pos);
    const int colon = rest.indexOf(QLatin1Char(':'));
    const QString kind = rest.left(colon);
    uint32_t type = TypeBinary;
    if (colon < 0)
      return fail(QStringLiteral("bytes are written after hex: or hex(N):"));
    if (kind.compare(QLatin1String("hex"), Qt::CaseInsensitive) != 0) {
      const QString number = kind.mid(4, kind.size() - 5);
      if (!kind.startsWith(QLatin1String("hex("), Qt::CaseInsensitive) ||
          !kind.endsWith(QLatin1Char(')')) || !isHexDigits(number))
        return fail(QStringLiteral("a value of another type is written hex(N): with its type's number N in "
                                   "hexadecimal"));
      type = number.toUInt(nullptr, 16);
    }
    if (type == TypeSz)
      return fail(QStringLiteral("a plain text is written between quotes, not as hex(1):"));
    std::vector<BytesPiece> pieces;
    if (!bytePieces(line, pos + colon + 2, pieces))
      return false;
    const QString needs = type == TypeExpandSz
                              ? QStringLiteral("an expandable text (hex(2):) needs two-digit hexadecimal bytes joined by commas")
                              : QStringLiteral("a ") + kind.toLower() +
                                    QStringLiteral(" value needs two-digit hexadecimal bytes joined by commas");
    BytesProblem problem;
    const std::optional<QByteArray> bytes = hexBytes(pieces, problem);
    if (!bytes)
      return failAt(problem.line, needs + QStringLiteral(": ") + problem.what);
    if (type != TypeExpandSz) {
      op.type = type;
      op.data = *bytes;
      return true;
    }
    QByteArray text = *bytes;
    if (text.endsWith('\0'))
      text.chop(1);
    if (text.contains('\0'))
      return fail(QStringLiteral("an expandable text (hex(2):) holds a NUL byte before its end (byte %1)")
                      .arg(text.indexOf('\0') + 1));
    bool ansi = false;
    const QString decoded = decode(text, ansi);
    if (const qsizetype at = firstUnwritableInLine(decoded); at >= 0)
      return fail(controlProblem(QStringLiteral("an expandable text"), decoded[at]));
    op.type = TypeExpandSz;
    op.data = decoded.toUtf8();
    op.data.append('\0');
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
      if (const QString problem = valueNameProblem(name); !problem.isEmpty())
        return fail(problem);
    }
    if (pos >= line.size() || line[pos] != QLatin1Char('='))
      return fail(QStringLiteral("\"=\" expected after the value name, at column %1").arg(pos + 1));
    ++pos;
    Op op{lineNo, false, ops.back().path, name, TypeSz, {}};
    const QString rest = line.mid(pos);
    if (rest.startsWith(QLatin1Char('"'))) {
      int p = pos;
      auto d = quoted(line, p);
      if (!d)
        return false;
      if (p != line.size())
        return fail(QStringLiteral("unexpected text after the closing quote, at column %1").arg(p + 1));
      op.data = d->toUtf8();
      op.data.append('\0');
    } else if (rest.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
      // Exactly the digits: no "0x", blank or sign.
      const QString hex = rest.mid(6);
      if (!isHexDigits(hex))
        return fail(QStringLiteral("a dword value needs one to eight hexadecimal digits, not %1")
                        .arg(quotedForMessage(hex)));
      const uint32_t v = hex.toUInt(nullptr, 16);
      op.type = TypeDword;
      op.data = QByteArray(4, '\0');
      for (int b = 0; b < 4; ++b)
        op.data[b] = static_cast<char>((v >> (8 * b)) & 0xFF);
    } else if (rest.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
      if (!hexValue(line, pos, op))
        return false;
    } else {
      return fail(QStringLiteral("a value is a quoted text, dword: with its hexadecimal digits, or hex: or hex(N): "
                                 "with its bytes; this one is none of them"));
    }
    ops.push_back(std::move(op));
    return true;
  }

  bool parse(const QString &text) {
    lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
      lines.removeLast();
    bool sawHeader = false;
    QString line;
    while (readLine(line)) {
      if (!sawHeader) {
        // Whatever else the file is (an image, a document, random bytes), it
        // is not one of ours.
        if (line != QLatin1String("REGEDIT4")) {
          lineNo = 0;
          return fail(kNotASettingsFile);
        }
        sawHeader = true;
        continue;
      }
      if (line.contains(QChar(0)))
        return fail(QStringLiteral("the line holds a NUL character at column %1").arg(line.indexOf(QChar(0)) + 1));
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

// Checks the decoded text whole, then applies it in one transaction.
ImportResult apply(const QString &text, const QString &source) {
  Parser p;
  p.source = source;
  if (!p.parse(text))
    return failure(source, p.lineNo, p.error);

  // A store that is damaged, or that this user cannot write, is not an
  // empty one: nothing is written into it, and the message names the cause.
  const auto storeRefused = [&source](const QString &problem) {
    QString what = problem;
    what.chop(1); // failure() ends the sentence
    what[0] = what[0].toLower();
    return failure(source, 0, what);
  };
  if (const QString problem = storeWriteProblem(Root::LocalMachine); !problem.isEmpty())
    return storeRefused(problem);

  ImportResult result;
  Batch batch(Root::LocalMachine);
  if (batch.status() == Status::Busy)
    return failure(source, 0, QStringLiteral("the settings store is busy: another program is writing to it. Try again in a moment"));
  // A write the store refuses names the line, unless the store as a whole
  // cannot be written, which is said instead.
  const auto refusedAt = [&](int line, const QString &what) {
    if (const QString problem = storeWriteProblem(Root::LocalMachine); !problem.isEmpty())
      return storeRefused(problem);
    return failure(source, line, what);
  };
  if (!batch.ok())
    return refusedAt(0, QStringLiteral("the settings store could not be opened"));
  Key key;
  for (const Op &op : p.ops) {
    if (op.isKey) {
      if (createKey(Root::LocalMachine, op.path, key) != Status::Ok)
        return refusedAt(op.line, QStringLiteral("the key could not be created"));
      ++result.keys;
    } else {
      if (setValue(key, op.name, op.type, op.data) != Status::Ok)
        return refusedAt(op.line, QStringLiteral("the value could not be stored"));
      ++result.values;
    }
  }
  closeKey(key);
  if (!batch.commit())
    return refusedAt(0, QStringLiteral("the settings store could not be written"));
  result.ok = true;
  return result;
}

} // namespace

ImportResult importSettingsBytes(const QByteArray &bytes, const QString &source) {
  if (looksUtf16SettingsFile(bytes))
    return failure(source, 0, QStringLiteral("the file is UTF-16 text; save it as UTF-8 or ANSI and import it again"));
  bool asWindows1252 = false;
  const QString text = decode(bytes, asWindows1252);
  ImportResult result = apply(text, source);
  // Said only of a file that was read as a settings file, not of one refused whole.
  result.readAsWindows1252 = asWindows1252 && (result.ok || result.line > 0);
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
