#include "platform/registry/Import.h"

#include "platform/registry/Registry.h"
#include "platform/registry/SettingsLine.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <optional>
#include <vector>

namespace reg {

namespace {

const QString kTreeRoot = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Tovu");
// The two forms of the registry editor's files, told by their first line.
// In the form of version 5.00 the data of expandable texts and
// multi-strings (hex(2):, hex(7):) are UTF-16LE bytes; in REGEDIT4 they are
// the bytes of the file's own text.
enum class Form { Regedit4, Version5 };
const QString kRegedit4 = QStringLiteral("REGEDIT4");
const QString kVersion5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kNotASettingsFile = QStringLiteral(
    "the file is not a settings file: a settings file begins with the line REGEDIT4 or Windows Registry Editor "
    "Version 5.00");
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

// The index of the first byte from `from` on that starts no well-formed
// UTF-8 character (a stray continuation byte, a character cut short, too
// long a form, half a UTF-16 pair or a code beyond U+10FFFF), or -1.
qsizetype firstNotUtf8(const QByteArray &bytes, qsizetype from = 0) {
  const auto at = [&bytes](qsizetype i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0; };
  const auto follows = [](unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return b >= low && b <= high;
  };
  for (qsizetype i = from; i < bytes.size();) {
    const unsigned char b = at(i);
    int length = 0;
    if (b < 0x80)
      length = 1;
    else if (b >= 0xC2 && b <= 0xDF)
      length = follows(at(i + 1)) ? 2 : 0;
    else if (b >= 0xE0 && b <= 0xEF) {
      const unsigned char low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
      length = follows(at(i + 1), low, high) && follows(at(i + 2)) ? 3 : 0;
    } else if (b >= 0xF0 && b <= 0xF4) {
      const unsigned char low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
      length = follows(at(i + 1), low, high) && follows(at(i + 2)) && follows(at(i + 3)) ? 4 : 0;
    }
    if (length == 0)
      return i;
    i += length;
  }
  return -1;
}

// How a file's text is read, decided once for the whole file: every value
// of it, the texts written in hexadecimal included, follows that decision.
enum class Reading {
  Utf16,       // UTF-16LE
  MarkedUtf8,  // begins with UTF-8's byte-order mark: UTF-8 and nothing else
  Utf8,        // no mark, and every byte of its text is UTF-8
  Windows1252, // no mark, and some byte of its text is not UTF-8
};

// The 1-based column of line[i]: characters, not UTF-16 units, are counted,
// so a character beyond U+FFFF takes one column as the user's editor shows it.
int columnIn(const QString &line, qsizetype i) {
  int column = 1;
  for (qsizetype k = 0; k < i && k < line.size(); ++k)
    if (!(line[k].isLowSurrogate() && k > 0 && line[k - 1].isHighSurrogate()))
      ++column;
  return column;
}

// Lines end at CR LF, at LF, and at a CR alone, as the registry editor
// reads its files: the length of the line end that starts at text[i], 0
// where none does.
int lineEndAt(const QString &text, qsizetype i) {
  if (text[i] == QLatin1Char('\n'))
    return 1;
  if (text[i] != QLatin1Char('\r'))
    return 0;
  return i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? 2 : 1;
}

// The 1-based line and column at which `text` (a file's text from its start)
// ends.
std::pair<int, int> placeAtEnd(const QString &text) {
  int line = 1;
  qsizetype lineStart = 0;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (const int end = lineEndAt(text, i)) {
      i += end - 1;
      ++line;
      lineStart = i + 1;
    }
  return {line, columnIn(text.mid(lineStart), text.size() - lineStart)};
}

// The form that a settings file's first line names, if it names one: the
// line after a byte-order mark and before the blanks and tabs at its end.
// The one rule for what a header is, whether the file is read whole or
// refused before it is.
std::optional<Form> formNamedBy(QString line) {
  if (line.startsWith(QChar(0xFEFF)))
    line.remove(0, 1);
  while (line.endsWith(QLatin1Char(' ')) || line.endsWith(QLatin1Char('\t')))
    line.chop(1);
  if (line == kRegedit4)
    return Form::Regedit4;
  if (line == kVersion5)
    return Form::Version5;
  return std::nullopt;
}

// The numbers of the lines of `text` that end with a CR alone.
QList<int> linesEndingWithLoneCr(const QString &text) {
  QList<int> found;
  int line = 1;
  for (qsizetype i = 0; i < text.size(); ++i)
    if (const int end = lineEndAt(text, i)) {
      if (end == 1 && text[i] == QLatin1Char('\r'))
        found << line;
      i += end - 1;
      ++line;
    }
  return found;
}

// What a refusal adds in a file whose lines end with a CR alone somewhere:
// the registry editor ends a line there, where an editor may show one line.
QString loneCrHint(int faultLine, int loneCrLine, bool faultLineEndsSo) {
  if (faultLine <= 0 || loneCrLine <= 0)
    return QString();
  if (faultLineEndsSo)
    return QStringLiteral("; the line ends with CR alone, which ends a line as the registry editor reads it");
  return QStringLiteral("; lines of this file end with a CR alone (the first of them is line %1), and each such CR "
                        "ends a line as the registry editor reads it, so an editor may show fewer lines than are "
                        "counted here")
      .arg(loneCrLine);
}

// A byte that is not UTF-8 in a file marked as UTF-8, as a refusal says it.
QString notUtf8InMarked(char byte, int column);

// UTF-16LE bytes (an even number of them) as text, unit for unit, so that
// nothing is lost or replaced on the way.
QString decodeUtf16Le(const char *bytes, qsizetype size) {
  QString out(size / 2, Qt::Uninitialized);
  for (qsizetype i = 0; i < size / 2; ++i)
    out[i] = QChar(char16_t(static_cast<unsigned char>(bytes[2 * i]) | static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return out;
}

// Whether the bytes spell the start of a settings file's header in UTF-16
// of one byte order, with no byte-order mark.
bool spellsHeaderInUtf16(const QByteArray &bytes, bool littleEndian) {
  for (const char *header : {"REGEDIT4", "Windows Registry Editor"}) {
    QByteArray spelled;
    for (const char *c = header; *c; ++c)
      spelled += littleEndian ? QByteArray(1, *c) + '\0' : '\0' + QByteArray(1, *c);
    if (bytes.startsWith(spelled))
      return true;
  }
  return false;
}

// The file's text: UTF-16LE (with the registry editor's byte-order mark, or
// without it where the header is spelled so), else UTF-8, else
// Windows-1252. Other bytes with zeros among them (an image, random data)
// are decoded too and then found to be no settings file.
struct Decoded {
  QString text;
  Reading reading = Reading::Utf8;
  qsizetype notUtf8At = -1; // the first byte that is not UTF-8, or -1
  QString problem; // why the bytes cannot be read as text at all
};

Decoded decodeFile(const QByteArray &bytes) {
  Decoded d;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    // A file marked as UTF-8 is read as nothing else: a byte in it that is
    // not UTF-8 is a fault of its line (the text is left empty then).
    d.reading = Reading::MarkedUtf8;
    d.notUtf8At = firstNotUtf8(bytes, 3);
    if (d.notUtf8At < 0)
      d.text = QString::fromUtf8(bytes);
    return d;
  }
  const QByteArray afterMark = bytes.startsWith("\xFE\xFF") ? bytes.mid(2) : bytes;
  if (spellsHeaderInUtf16(afterMark, false)) {
    d.problem = QStringLiteral("the file is UTF-16 text in big-endian byte order; a settings file is UTF-16 in "
                               "little-endian order (as the registry editor writes it), UTF-8 or ANSI text");
    return d;
  }
  const bool littleEndianMark = bytes.startsWith("\xFF\xFE");
  if (littleEndianMark || spellsHeaderInUtf16(bytes, true)) {
    const qsizetype start = littleEndianMark ? 2 : 0;
    if ((bytes.size() - start) % 2 != 0) {
      d.problem = QStringLiteral("the file is UTF-16 text but ends in half a character (it has an odd number of "
                                 "bytes); it was cut short");
      return d;
    }
    d.reading = Reading::Utf16;
    d.text = decodeUtf16Le(bytes.constData() + start, bytes.size() - start);
    return d;
  }
  d.notUtf8At = firstNotUtf8(bytes);
  d.reading = d.notUtf8At >= 0 ? Reading::Windows1252 : Reading::Utf8;
  d.text = d.reading == Reading::Windows1252 ? decodeWindows1252(bytes) : QString::fromUtf8(bytes);
  return d;
}

// The position of the first half of a UTF-16 character pair that stands
// alone, or -1.
qsizetype firstLoneSurrogate(const QString &text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (text[i].isSurrogate())
      return i;
  }
  return -1;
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

QString byteInHex(char byte) {
  return QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')).toUpper();
}

QString quotedForMessage(const QString &text) {
  return QLatin1Char('"') + shortened(text, 12) + QLatin1Char('"');
}

// "41,42,00" over one or more pieces: two hexadecimal digits per byte,
// joined by commas; no text is no bytes. `starts` gets, per piece, the
// index of its first byte, so that a fault found in the bytes later is
// named in the line that holds it.
std::optional<QByteArray> hexBytes(const std::vector<BytesPiece> &pieces, BytesProblem &problem,
                                   std::vector<qsizetype> &starts) {
  QByteArray out;
  bool any = false, afterComma = false;
  starts.clear();
  for (const BytesPiece &piece : pieces) {
    starts.push_back(out.size());
    int start = 0;
    const QString &t = piece.text;
    while (start <= t.size()) {
      int comma = t.indexOf(QLatin1Char(','), start);
      const bool last = comma < 0;
      if (last)
        comma = t.size();
      const QString part = t.mid(start, comma - start);
      // (Counted only for a fault: counting walks the line from its start.)
      const auto column = [&] { return piece.column + columnIn(t, start) - 1; };
      if (part.isEmpty()) {
        if (!last) {
          problem = {piece.line, QStringLiteral("a comma at column %1 has no byte before it").arg(column())};
          return std::nullopt;
        }
        break; // the end of the piece, right after a comma or the colon
      }
      if (part.size() != 2 || !isHexDigits(part)) {
        problem = {piece.line, QStringLiteral("%1 at column %2 is not a byte of two hexadecimal digits")
                                   .arg(quotedForMessage(part), QString::number(column()))};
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
                             .arg(end.column + columnIn(end.text, end.text.size() - 1) - 1)};
    return std::nullopt;
  }
  return out;
}

// Where byte `index` of a value's bytes stands: its line, and its column
// (each byte takes two digits and a comma).
struct BytePlace {
  int line;
  int column;
};
BytePlace placeOfByte(const std::vector<BytesPiece> &pieces, const std::vector<qsizetype> &starts, qsizetype index) {
  size_t at = 0;
  for (size_t i = 0; i < pieces.size(); ++i)
    if (starts[i] <= index)
      at = i;
  return {pieces[at].line, pieces[at].column + int(3 * (index - starts[at]))};
}

enum class OpKind { Key, DeleteKey, Value, DeleteValue };

struct Op {
  int line;
  OpKind kind;
  QString path; // path of the key relative to HKLM
  QString name;
  uint32_t type = TypeSz;
  QByteArray data;
};

struct Parser {
  QString source;
  Form form = Form::Regedit4;
  Reading reading = Reading::Utf8;
  // In a file read as UTF-8 without a mark: the line of the first text
  // written in hexadecimal whose bytes are not UTF-8, which makes the whole
  // file one to read as Windows-1252; 0 while there is none.
  int hexTextNotUtf8Line = 0;
  std::vector<Op> ops;
  bool afterKeyDeletion = false; // the last header deletes its key
  QStringList lines;
  std::vector<bool> endsWithLoneCr; // per line: it ends with a CR alone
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
          fail(QStringLiteral("unknown escape \"\\") + e + QStringLiteral("\" at column ") + QString::number(columnIn(text, i)) +
               QStringLiteral(" in a quoted text (only \\\\ and \\\" are allowed)"));
          return std::nullopt;
        }
        out += e;
        i += 2;
        continue;
      }
      if (isUnwritableInLine(c)) {
        fail(controlProblem(QStringLiteral("a quoted text"), c, columnIn(text, i)));
        return std::nullopt;
      }
      out += c;
      ++i;
    }
    fail(QStringLiteral("a quoted text has no closing quote"));
    return std::nullopt;
  }

  // "[key]" names a key to create, "[-key]" one to delete with everything
  // below it. The key's path runs to the line's last "]", so that a key
  // name may hold one.
  bool keyHeader(const QString &line) {
    if (!line.endsWith(QLatin1Char(']')))
      return fail(QStringLiteral("a key header must end with \"]\""));
    QString full = line.mid(1, line.size() - 2);
    const bool deleting = full.startsWith(QLatin1Char('-'));
    if (deleting)
      full.remove(0, 1);
    if (!full.startsWith(kTreeRoot, Qt::CaseInsensitive) ||
        (full.size() > kTreeRoot.size() && full[kTreeRoot.size()] != QLatin1Char('\\')))
      return fail(QStringLiteral("the key \"%1\" lies outside %2").arg(shortened(onOneLine(full), kKeyPathShown), kTreeRoot));
    if (const qsizetype at = firstUnwritableInLine(full); at >= 0)
      return fail(controlProblem(QStringLiteral("the key header"), full[at], columnIn(line, at + (deleting ? 2 : 1))));
    const QString relative = full.mid(QStringLiteral("HKEY_LOCAL_MACHINE\\").size());
    for (const QString &part : relative.split(QLatin1Char('\\')))
      if (part.isEmpty())
        return fail(QStringLiteral("the key \"%1\" has an empty name in its path").arg(shortened(full, kKeyPathShown)));
    if (const QString problem = keyPathProblem(relative); !problem.isEmpty())
      return fail(problem);
    ops.push_back(Op{lineNo, deleting ? OpKind::DeleteKey : OpKind::Key, relative, {}, TypeNone, {}});
    afterKeyDeletion = deleting;
    return true;
  }

  // The bytes of a hex value, from `column` (1-based) of the current line
  // on, with the lines that continue it: a line of bytes that ends with a
  // backslash after a comma (or right after the colon) goes on in the next
  // line, after any blanks.
  bool bytePieces(const QString &line, int start, std::vector<BytesPiece> &pieces) {
    BytesPiece piece{lineNo, columnIn(line, start), line.mid(start)};
    while (piece.text.endsWith(QLatin1Char('\\'))) {
      piece.text.chop(1);
      while (piece.text.endsWith(QLatin1Char(' ')) || piece.text.endsWith(QLatin1Char('\t')))
        piece.text.chop(1);
      if (!piece.text.isEmpty() && !piece.text.endsWith(QLatin1Char(',')))
        return failAt(piece.line, QStringLiteral("the bytes go on in the next line only after a comma, but the "
                                                 "backslash at column %1 follows %2")
                                      .arg(QString::number(piece.column + columnIn(piece.text, piece.text.size()) - 1),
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

  // The text of an expandable text or multi-string as this file's form
  // writes it: UTF-16LE bytes in the form of version 5.00, in REGEDIT4 the
  // bytes of the file's own text, read as the rest of the file is read
  // (`ansi` says when that is Windows-1252). In a file marked as UTF-8 a
  // byte that is not UTF-8 is refused where it stands, as in a quoted text;
  // in a file without the mark it makes the whole file one read as
  // Windows-1252 (the caller reads it again so).
  std::optional<QString> textOfBytes(const QByteArray &bytes, const QString &what,
                                     const std::vector<BytesPiece> &pieces, const std::vector<qsizetype> &starts,
                                     bool &ansi) {
    ansi = false;
    if (form == Form::Regedit4) {
      if (reading == Reading::Windows1252) {
        ansi = true;
        return decodeWindows1252(bytes);
      }
      if (const qsizetype bad = firstNotUtf8(bytes); bad >= 0) {
        const BytePlace place = placeOfByte(pieces, starts, bad);
        if (reading == Reading::Utf8) {
          if (hexTextNotUtf8Line == 0)
            hexTextNotUtf8Line = place.line;
          return QString(); // the file is read again, as Windows-1252
        }
        failAt(place.line, reading == Reading::MarkedUtf8
                               ? notUtf8InMarked(bytes[bad], place.column)
                               : what + QStringLiteral(" holds the byte %1 at column %2, which is not UTF-8, as the "
                                                       "texts of a REGEDIT4 file in UTF-16 are written")
                                            .arg(byteInHex(bytes[bad]), QString::number(place.column)));
        return std::nullopt;
      }
      return QString::fromUtf8(bytes);
    }
    if (bytes.size() % 2 != 0) {
      const BytePlace end = placeOfByte(pieces, starts, bytes.size() - 1);
      failAt(end.line, what + QStringLiteral(" is UTF-16 text in this file's form, two bytes a character, but it "
                                             "has an odd number of bytes (%1)")
                           .arg(bytes.size()));
      return std::nullopt;
    }
    const QString text = decodeUtf16Le(bytes.constData(), bytes.size());
    if (const qsizetype at = firstLoneSurrogate(text); at >= 0) {
      const BytePlace place = placeOfByte(pieces, starts, 2 * at);
      failAt(place.line, what + QStringLiteral(" holds half of a UTF-16 character pair at column %1").arg(place.column));
      return std::nullopt;
    }
    return text;
  }

  // The place of character `at` of a text that textOfBytes() made of `bytes`.
  BytePlace placeOfCharacter(const QString &text, qsizetype at, const std::vector<BytesPiece> &pieces,
                             const std::vector<qsizetype> &starts, bool ansi) const {
    qsizetype index = at;
    if (form == Form::Version5)
      index = 2 * at;
    else if (!ansi)
      index = text.left(at).toUtf8().size();
    return placeOfByte(pieces, starts, index);
  }

  // Bytes in the registry editor's form: "hex:" (binary data) or "hex(N):"
  // (a value of type N, its number in hexadecimal), then two-digit
  // hexadecimal bytes joined by commas, wrapped over several lines as the
  // registry editor wraps them. An expandable text, hex(2):, holds its
  // text and a NUL at the end; it is kept with its %NAME% references as
  // written, which reads expand. The texts of expandable texts and
  // multi-strings are stored as UTF-8, whichever form the file has.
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
    if (!bytePieces(line, pos + colon + 1, pieces))
      return false;
    const QString what = type == TypeExpandSz ? QStringLiteral("an expandable text (hex(2):)")
                                              : QStringLiteral("a ") + kind.toLower() + QStringLiteral(" value");
    BytesProblem problem;
    std::vector<qsizetype> starts;
    const std::optional<QByteArray> bytes = hexBytes(pieces, problem, starts);
    if (!bytes)
      return failAt(problem.line, what + QStringLiteral(" needs two-digit hexadecimal bytes joined by commas: ") +
                                      problem.what);
    op.type = type;
    if (type != TypeExpandSz && type != TypeMultiSz) {
      op.data = *bytes;
      return true;
    }
    bool ansi = false;
    std::optional<QString> text = textOfBytes(*bytes, what, pieces, starts, ansi);
    if (!text)
      return false;
    if (type == TypeMultiSz) {
      op.data = text->toUtf8();
      return true;
    }
    if (text->endsWith(QChar(0)))
      text->chop(1);
    if (const qsizetype at = text->indexOf(QChar(0)); at >= 0) {
      const BytePlace place = placeOfCharacter(*text, at, pieces, starts, ansi);
      return failAt(place.line, what + QStringLiteral(" holds a NUL at column %1, before its end (character %2)")
                                           .arg(place.column)
                                           .arg(columnIn(*text, at)));
    }
    if (const qsizetype at = firstUnwritableInLine(*text); at >= 0) {
      const BytePlace place = placeOfCharacter(*text, at, pieces, starts, ansi);
      return failAt(place.line, controlProblem(QStringLiteral("an expandable text"), (*text)[at], place.column));
    }
    op.data = text->toUtf8();
    op.data.append('\0');
    return true;
  }

  // "name"=data sets a value of the key above it, "name"=- deletes it; @
  // stands for the key's default value.
  bool valueLine(const QString &line) {
    if (ops.empty())
      return fail(QStringLiteral("a value line stands before the first key header"));
    if (afterKeyDeletion)
      return fail(QStringLiteral("a value line stands below a key deletion ([-...]), which leaves it no key"));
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
      return fail(QStringLiteral("\"=\" expected after the value name, at column %1").arg(columnIn(line, pos)));
    ++pos;
    Op op{lineNo, OpKind::Value, ops.back().path, name, TypeSz, {}};
    const QString rest = line.mid(pos);
    if (rest == QLatin1String("-")) {
      op.kind = OpKind::DeleteValue;
    } else if (rest.startsWith(QLatin1Char('"'))) {
      int p = pos;
      auto d = quoted(line, p);
      if (!d)
        return false;
      if (p != line.size())
        return fail(QStringLiteral("unexpected text after the closing quote, at column %1").arg(columnIn(line, p)));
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
      return fail(QStringLiteral("a value is a quoted text, dword: with its hexadecimal digits, hex: or hex(N): "
                                 "with its bytes, or - to delete it; this one is none of them"));
    }
    ops.push_back(std::move(op));
    return true;
  }

  // The first line, which says the form.
  bool header(const QString &line) {
    const std::optional<Form> named = formNamedBy(line);
    if (!named)
      return failAt(0, kNotASettingsFile);
    form = *named;
    return true;
  }

  // The file's lines without their line ends; a CR alone ends a line as
  // CR LF and LF do, wherever it stands, so that no line runs on into the
  // next one (a comment would take it along).
  void splitLines(const QString &text) {
    lines.clear();
    endsWithLoneCr.clear();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (const int end = lineEndAt(text, i)) {
        lines << text.mid(start, i - start);
        endsWithLoneCr.push_back(end == 1 && text[i] == QLatin1Char('\r'));
        i += end - 1;
        start = i + 1;
      }
    }
    if (start < text.size()) {
      lines << text.mid(start);
      endsWithLoneCr.push_back(false);
    }
  }

  // The fault as the user reads it: where the line it names ends with a CR
  // alone, that is said too, for an editor may show the two lines as one.
  QString errorAsSaid() const {
    int loneCrLine = 0;
    for (size_t i = 0; i < endsWithLoneCr.size() && loneCrLine == 0; ++i)
      if (endsWithLoneCr[i])
        loneCrLine = int(i) + 1;
    const bool faultLineEndsSo =
        lineNo > 0 && size_t(lineNo) <= endsWithLoneCr.size() && endsWithLoneCr[size_t(lineNo) - 1];
    return error + loneCrHint(lineNo, loneCrLine, faultLineEndsSo);
  }

  bool parse(const QString &text) {
    splitLines(text);
    bool sawHeader = false;
    QString line;
    while (readLine(line)) {
      if (!sawHeader) {
        // Whatever else the file is (an image, a document, random bytes), it
        // is not one of ours.
        if (!header(line))
          return false;
        sawHeader = true;
        continue;
      }
      if (line.contains(QChar(0)))
        return fail(QStringLiteral("the line holds a NUL character at column %1").arg(columnIn(line, line.indexOf(QChar(0)))));
      if (const qsizetype at = firstLoneSurrogate(line); at >= 0)
        return fail(QStringLiteral("the line holds half of a UTF-16 character pair at column %1").arg(columnIn(line, at)));
      if (line.isEmpty())
        continue;
      qsizetype first = 0;
      while (first < line.size() && (line[first] == QLatin1Char(' ') || line[first] == QLatin1Char('\t')))
        ++first;
      if (line[first] == QLatin1Char(';'))
        continue; // a comment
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
      return fail(QStringLiteral("the file is empty; a settings file begins with the line REGEDIT4 or Windows "
                                 "Registry Editor Version 5.00"));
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
// A text written in hexadecimal that is not UTF-8 in a file otherwise read
// as UTF-8 stops it before anything is written: `hexTextNotUtf8Line` gets
// its line, for the file to be read again as Windows-1252.
ImportResult apply(const QString &text, Reading reading, const QString &source, int &hexTextNotUtf8Line) {
  Parser p;
  p.source = source;
  p.reading = reading;
  const bool parsed = p.parse(text);
  hexTextNotUtf8Line = p.hexTextNotUtf8Line;
  if (hexTextNotUtf8Line > 0)
    return ImportResult();
  if (!parsed)
    return failure(source, p.lineNo, p.errorAsSaid());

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
    if (const QString problem = storeWriteFailure(Root::LocalMachine); !problem.isEmpty())
      return storeRefused(problem);
    return failure(source, line, what);
  };
  if (!batch.ok())
    return refusedAt(0, QStringLiteral("the settings store could not be opened"));
  // In file order: a key deleted and named again afterwards is created anew,
  // a value deleted and set again is set. Deleting what is not there
  // changes nothing and is no fault.
  Key key;
  for (const Op &op : p.ops) {
    switch (op.kind) {
    case OpKind::Key:
      if (createKey(Root::LocalMachine, op.path, key) != Status::Ok)
        return refusedAt(op.line, QStringLiteral("the key could not be created"));
      ++result.keys;
      break;
    case OpKind::DeleteKey:
      closeKey(key);
      if (const Status st = deleteKeyTree(Root::LocalMachine, op.path); st != Status::Ok && st != Status::NotFound)
        return refusedAt(op.line, QStringLiteral("the key could not be deleted"));
      ++result.deletions;
      break;
    case OpKind::Value:
      if (setValue(key, op.name, op.type, op.data) != Status::Ok)
        return refusedAt(op.line, QStringLiteral("the value could not be stored"));
      ++result.values;
      break;
    case OpKind::DeleteValue:
      if (const Status st = deleteValue(key, op.name); st != Status::Ok && st != Status::NotFound)
        return refusedAt(op.line, QStringLiteral("the value could not be deleted"));
      ++result.deletions;
      break;
    }
  }
  closeKey(key);
  if (!batch.commit())
    return refusedAt(0, QStringLiteral("the settings store could not be written"));
  result.ok = true;
  return result;
}

QString notUtf8InMarked(char byte, int column) {
  return QStringLiteral("the byte %1 at column %2 is not UTF-8, but the file is marked as UTF-8 (it begins with "
                        "UTF-8's byte-order mark)")
      .arg(byteInHex(byte), QString::number(column));
}

// The byte at `at` of a file marked as UTF-8 is not UTF-8: the file is
// refused naming its line and column, unless its first line says it is no
// settings file at all.
ImportResult notUtf8InMarkedFile(const QByteArray &bytes, qsizetype at, const QString &source) {
  const QString before = QString::fromUtf8(bytes.constData() + 3, at - 3);
  const auto [line, column] = placeAtEnd(before);
  qsizetype end = 0;
  while (end < before.size() && !lineEndAt(before, end))
    ++end;
  if (line == 1 || !formNamedBy(before.left(end)))
    return failure(source, 0, kNotASettingsFile);
  // Whether a line ends with a CR alone is seen in the bytes as in the text.
  const QList<int> loneCr = linesEndingWithLoneCr(QString::fromUtf8(bytes));
  return failure(source, line,
                 notUtf8InMarked(bytes[at], column) + loneCrHint(line, loneCr.value(0), loneCr.contains(line)));
}

// What is said of a file read as Windows-1252: `line` holds its first byte
// that is not UTF-8.
QString windows1252Notice(const QString &source, int line) {
  const QString file = source.isEmpty() ? QStringLiteral("The file") : source;
  return QStringLiteral("%1 is not UTF-8 text (the first byte that is not UTF-8 stands in line %2); it was read "
                        "as Windows-1252 (ANSI).")
      .arg(file, QString::number(line));
}

} // namespace

ImportResult importSettingsBytes(const QByteArray &bytes, const QString &source) {
  Decoded decoded = decodeFile(bytes);
  if (!decoded.problem.isEmpty())
    return failure(source, 0, decoded.problem);
  if (decoded.reading == Reading::MarkedUtf8 && decoded.notUtf8At >= 0)
    return notUtf8InMarkedFile(bytes, decoded.notUtf8At, source);
  // The line of the file's first byte that is not UTF-8.
  int notUtf8Line = 0;
  if (decoded.reading == Reading::Windows1252)
    notUtf8Line = placeAtEnd(QString::fromUtf8(bytes.left(decoded.notUtf8At))).first;
  int hexTextNotUtf8Line = 0;
  ImportResult result = apply(decoded.text, decoded.reading, source, hexTextNotUtf8Line);
  if (decoded.reading == Reading::Utf8 && hexTextNotUtf8Line > 0) {
    // The text is UTF-8 but a text written in hexadecimal is not: the file
    // is one of Windows-1252, every value of it.
    decoded.reading = Reading::Windows1252;
    decoded.text = decodeWindows1252(bytes);
    notUtf8Line = hexTextNotUtf8Line;
    result = apply(decoded.text, decoded.reading, source, hexTextNotUtf8Line);
  }
  // Said only of a file that was read as a settings file, not of one refused whole.
  result.readAsWindows1252 = decoded.reading == Reading::Windows1252 && (result.ok || result.line > 0);
  if (result.readAsWindows1252)
    result.notice = windows1252Notice(source, notUtf8Line);
  return result;
}

QString importReport(const ImportResult &result, const QString &done, const QString &refused) {
  QString said;
  if (!result.ok)
    said = refused + QStringLiteral("\r\n\r\n") + result.error;
  else if (!result.notice.isEmpty())
    said = done;
  if (!result.notice.isEmpty())
    said += QStringLiteral("\r\n\r\n") + result.notice;
  return said;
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
