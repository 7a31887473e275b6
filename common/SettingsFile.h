#pragma once
// Writing settings files (.gvs): REGEDIT4 text, UTF-8 without a byte-order
// mark, CR LF after every line. Every writer of the system builds its lines
// here and saves them with save(), which writes the whole file next to the
// target and renames it over the target only when everything was written, so
// a failed write never costs an existing file.

#include <QString>
#include <QStringList>

// Doubles every backslash of a text.
QString regslashes(const QString &text);

// A name or data text as it stands between the quotes of a value line: the
// backslashes doubled, then every double quote preceded by a backslash.
QString escapeSettingsText(const QString &text);

struct WriteResult {
  bool ok = false;
  QString error; // a sentence naming the file and the cause; empty on success
};

class SettingsFileWriter {
public:
  // Starts the file with "REGEDIT4" and one empty line.
  SettingsFileWriter();

  void emptyLine();
  // "[HKEY_LOCAL_MACHINE\Software\Tovu\<treePath>]"; the empty path names the
  // tree itself. Key names are written as they stand.
  void keyHeader(const QString &treePath);
  // "name"="data", both escaped.
  void valueLine(const QString &name, const QString &data);

  // False once a line could not be represented (a CR, LF or NUL in a name,
  // data text or key path); error() then says which.
  bool ok() const { return error_.isEmpty(); }
  QString error() const { return error_; }

  const QStringList &lines() const { return lines_; }
  QByteArray bytes() const;

  // Writes the file atomically. Nothing is written when a line could not be
  // represented.
  WriteResult save(const QString &path) const;

private:
  bool representable(const QString &text, const char *what);

  QStringList lines_;
  QString error_;
};
