#pragma once
// What a line of a settings file can hold: the one rule that the importer,
// the writers, the carry-over and the messages that quote a name all follow.
// A name, a data text or a key name may hold any character but a control
// character; tab is the one control character allowed.

#include <QChar>
#include <QString>

namespace reg {

inline bool isUnwritableInLine(QChar c) { return c != QLatin1Char('\t') && c.category() == QChar::Other_Control; }

// The position of the first character no line can hold, or -1.
inline qsizetype firstUnwritableInLine(const QString &text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (isUnwritableInLine(text[i]))
      return i;
  return -1;
}

inline bool holdsUnwritableInLine(const QString &text) { return firstUnwritableInLine(text) >= 0; }

// A name as a message shows it, on one line: each character no line can
// hold becomes a blank.
inline QString onOneLine(QString text) {
  for (QChar &c : text)
    if (isUnwritableInLine(c))
      c = QLatin1Char(' ');
  return text;
}

// A long name as a message quotes it: a name of up to `limit` characters
// whole, a longer one cut after its first `limit` characters, with an
// ellipsis. Characters are counted as the user sees them: one beyond U+FFFF
// is one, and never cut in half. A key path, which holds several names, is
// cut later (kKeyPathShown), so that a path of ordinary length shows whole.
inline constexpr int kNameShown = 40;
inline constexpr int kKeyPathShown = 100;
inline QString shortened(const QString &name, int limit = kNameShown) {
  qsizetype end = 0;
  for (int shown = 0; end < name.size() && shown < limit; ++shown)
    end += name[end].isHighSurrogate() && end + 1 < name.size() && name[end + 1].isLowSurrogate() ? 2 : 1;
  return end == name.size() ? name : name.left(end) + QChar(0x2026);
}

} // namespace reg
