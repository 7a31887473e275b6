#pragma once
// Settings files as the registry editor writes them, for tests that load
// them: long hexadecimal values wrapped over several lines, and text in each
// encoding such a file comes in.
#include <QByteArray>
#include <QString>

inline QByteArray hexPair(unsigned char b) {
  static const char digits[] = "0123456789abcdef";
  return QByteArray(1, digits[b >> 4]) + digits[b & 15];
}

// A value line in the registry editor's long-line form: the bytes joined by
// commas after `head` ("name"=hex(2):), each line ending with a backslash
// after a comma before it would pass column 76, the next one going on after
// two blanks.
inline QByteArray wrappedHexLine(const QByteArray &head, const QByteArray &bytes, const char *lineEnd = "\r\n") {
  QByteArray out = head;
  int column = int(head.size());
  for (int i = 0; i < bytes.size(); ++i) {
    const QByteArray item = hexPair(static_cast<unsigned char>(bytes[i])) + (i + 1 < bytes.size() ? "," : "");
    if (column + item.size() > 76) {
      out += QByteArray("\\") + lineEnd + "  ";
      column = 2;
    }
    out += item;
    column += int(item.size());
  }
  return out + lineEnd;
}

// The encodings a settings file comes in: the registry editor of today
// writes UTF-16LE with a byte-order mark.
enum class Encoding { Utf16WithMark, Utf16, Utf8, Utf8WithMark };

inline QByteArray encoded(const QString &text, Encoding encoding) {
  switch (encoding) {
  case Encoding::Utf8:
    return text.toUtf8();
  case Encoding::Utf8WithMark:
    return "\xEF\xBB\xBF" + text.toUtf8();
  case Encoding::Utf16WithMark:
  case Encoding::Utf16: {
    QByteArray out = encoding == Encoding::Utf16WithMark ? QByteArray("\xFF\xFE") : QByteArray();
    for (QChar c : text)
      out += QByteArray(1, char(c.unicode() & 0xFF)) + char(c.unicode() >> 8);
    return out;
  }
  }
  return {};
}

// UTF-16LE bytes of a text, as the data of hex(2): and hex(7): values in the
// files of version 5.00.
inline QByteArray utf16Bytes(const QString &text) { return encoded(text, Encoding::Utf16); }
